# Corandel: set-up, build, run and test on Debian.
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_NOHASHDIR := true
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: setup configure build run test bench clean fuzz sanitize program monkey live
# `make` alone builds the program, not every test and benchmark.
.DEFAULT_GOAL := program

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

program: configure
	cmake --build $(BUILD) -j$(JOBS) --target corandel

run: program
	./$(BUILD)/bin/corandel

test: build
	cd $(BUILD) && xvfb-run -a ctest --output-on-failure --timeout 600 -j$(JOBS)

bench: configure
	cmake --build $(BUILD) -j$(JOBS) --target corandel_bench
	./$(BUILD)/bin/corandel_bench

# The whole suite built with -fsanitize=address,undefined (JUCE too).
SANITIZE_BUILD ?= $(BUILD)-sanitize
sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORANDEL_SANITIZE=ON > $(SANITIZE_BUILD).configure.log 2>&1 || (cat $(SANITIZE_BUILD).configure.log; exit 1)
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:suppressions=$(CURDIR)/tests/sanitize/asan.supp \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/tests/sanitize/ubsan.supp \
	  xvfb-run -a ctest --output-on-failure --timeout 900 -j$(JOBS)

# The program under the sanitizers, driven with random input inside its window
# for MONKEY_MINUTES (MONKEY_SEED replays a run); not part of the tests.
MONKEY_MINUTES ?= 30
monkey: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORANDEL_SANITIZE=ON > $(SANITIZE_BUILD).configure.log 2>&1 || (cat $(SANITIZE_BUILD).configure.log; exit 1)
	cmake --build $(SANITIZE_BUILD) -j$(JOBS) --target corandel corandel_monkey
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:suppressions=$(CURDIR)/tests/sanitize/asan.supp \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/tests/sanitize/ubsan.supp \
	  xvfb-run -a -s "-screen 0 1920x1080x24" $(SANITIZE_BUILD)/corandel_monkey $(MONKEY_MINUTES) $(MONKEY_SEED)

# What the running program costs per thread, its tick rate, paint times and start-up.
live: program
	@bash scripts/live_bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD).configure.log $(SANITIZE_BUILD) $(SANITIZE_BUILD).configure.log

# libFuzzer targets for the file readers (clang); any compile error fails it.
# Run one with its seeds, new inputs going to a scratch folder first, e.g.
#   mkdir -p build-fuzz/new && build-fuzz/fuzz_id3 -max_total_time=600 build-fuzz/new tests/fuzz/corpus/fuzz_id3
FUZZ_BUILD ?= $(BUILD)-fuzz
fuzz:
	@bash scripts/setup.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORANDEL_FUZZ=ON > $(FUZZ_BUILD).configure.log 2>&1 || (cat $(FUZZ_BUILD).configure.log; exit 1)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
