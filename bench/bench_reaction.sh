#!/usr/bin/env bash
# Measures how exactly the game records reaction times: answers sent through a
# private Xvfb at known moments after each question's paint, against the times
# the game's CSV export holds. Not part of the tests.
#   bash bench/bench_reaction.sh [answers, default 150] [seed, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target pekarun-traced
source tests/e2e/xsession.sh
read_window_size build-bench/app

WORK_DIR=$(mktemp -d)
cp build-bench/app/pekarun-traced build-bench/app/pekarun-*.so "$WORK_DIR/"
start_xvfb
python3 bench/reaction_bench.py "$WORK_DIR/pekarun-traced" "${1:-150}" "${2:-1}"
