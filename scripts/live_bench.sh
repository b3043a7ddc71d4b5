#!/usr/bin/env bash
# The live benchmark: the built program at its default 1440x920 window under
# Xvfb, on a private PulseAudio null sink (through ALSA's default device),
# driven through XTest. Prints per-thread CPU for each case against its
# budget, ticks per second, paint-time percentiles and the start-up times.
#   scripts/live_bench.sh [build folder] [seconds per case]
set -euo pipefail
build="${1:-build}"
seconds="${2:-10}"
cmake --build "$build" -j"${JOBS:-5}" --target corandel corandel_live >/dev/null
# A screen larger than the window, so that the window keeps its default size.
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/corandel_live" "$seconds"
