#!/usr/bin/env bash
# Builds release binaries with the trace lines, runs them under a private Xvfb
# and prints the benchmark table: start-up and memory beside a bare Qt window,
# key to screen, the game clock and registration.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEKARUN_BENCH=ON >/dev/null
cmake --build build-bench --target pekarun-traced bare_window registration_bench
source tests/e2e/xsession.sh

WORK_DIR=$(mktemp -d)
cp build-bench/app/pekarun-traced build-bench/app/pekarun-history.so build-bench/bench/bare_window build-bench/bench/registration_bench "$WORK_DIR/"
# The games the benchmark plays go to a history of its own, as a player's would.
export XDG_DATA_HOME="$WORK_DIR/data"
start_xvfb
python3 bench/bench.py "$WORK_DIR" 20 120 60 20
