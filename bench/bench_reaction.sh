#!/usr/bin/env bash
# Measures how exactly the game records reaction times: answers sent through a
# private Xvfb at known moments after each question's paint, against the times
# the game's CSV export holds. Not part of the tests.
#   bash scripts/bench_reaction.sh [answers, default 150] [seed, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench-reaction -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEKARUN_BENCH=ON >/dev/null
cmake --build build-bench-reaction --target pekarun-traced
source tests/e2e/xsession.sh

WORK_DIR=$(mktemp -d)
cp build-bench-reaction/app/pekarun-traced build-bench-reaction/app/pekarun-*.so "$WORK_DIR/"
start_xvfb
python3 bench/reaction_bench.py "$WORK_DIR/pekarun-traced" "${1:-150}" "${2:-1}"
