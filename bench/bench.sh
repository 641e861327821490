#!/usr/bin/env bash
# Builds release binaries with the trace lines, runs them under a private Xvfb
# and prints the benchmark table: start-up and memory beside a bare Qt window,
# key to screen, the game clock and registration.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target pekarun-traced bare_window first_pixels registration_bench
source tests/e2e/xsession.sh
read_window_size build-bench/app

WORK_DIR=$(mktemp -d)
cp build-bench/app/pekarun-traced build-bench/bench/bare_window build-bench/bench/first_pixels build-bench/bench/registration_bench "$WORK_DIR/"
# The game's own modules, loaded beside it when first needed.
shopt -s nullglob
for module in build-bench/app/*.so; do
    cp "$module" "$WORK_DIR/"
done
# The first screen reads the score file, as a player's copy does: a full table
# in code page 932, below the score that unlocks the advanced mode.
for place in 1 2 3 4 5; do
    printf '[mode1%d]\r\nname=ペカルン%d\r\nrank=A\r\nscore=%d\r\ntime=%d\r\n' "$place" "$place" $((2500 - 100 * place)) $((60 + place))
done | iconv -f UTF-8 -t CP932 >"$WORK_DIR/Data.dat"
# The player's own settings and history stay out of it.
export XDG_CONFIG_HOME="$WORK_DIR/config" XDG_DATA_HOME="$WORK_DIR/data"
start_xvfb
python3 bench/bench.py "$WORK_DIR" 200 600 60 20
