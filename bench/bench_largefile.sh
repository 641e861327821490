#!/usr/bin/env bash
# Builds and runs the large score file benchmark: the ranking window reading files
# of 1, 10 and 50 MB of unknown sections, median of three runs each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target bench_largefile >/dev/null
build-bench/bench/bench_largefile
