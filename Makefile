# Corandel: set-up, build, run and test on Debian.
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_NOHASHDIR := true
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: setup configure build run test bench clean fuzz program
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

clean:
	rm -rf $(BUILD) $(BUILD).configure.log

fuzz:
	bash tests/fuzz/build.sh $(BUILD)-fuzz
