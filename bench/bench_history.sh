#!/usr/bin/env bash
# Builds and runs the history benchmark: the first open, writing games of 50
# answers (each one transaction, synced to the disk) and reading them back, on
# the disk of the build folder and, where there is one, in memory (/dev/shm).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target bench_history >/dev/null
build-bench/app/bench_history "$PWD/build-bench" "${1:-200}"
[ -w /dev/shm ] && build-bench/app/bench_history /dev/shm "${1:-200}"
exit 0
