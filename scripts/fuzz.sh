#!/usr/bin/env bash
# Builds the score file's fuzz target (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs it for the given number of
# seconds, 60 by default, from the score file fixtures and what earlier runs found.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh
cmake --preset fuzz
cmake --build --preset fuzz
mkdir -p build-fuzz/corpus
# Every input is written as a file: memory is faster than the disk.
if [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Recording where every block was allocated, and recycling a large quarantine of freed
# blocks, slow every input down (docs/benchmarks.md); a freed block is still held back
# for 1 MB of later frees, far longer than one input's use of it. To see allocation
# stacks in the report of a crash, run the target on the crash file with ASAN_OPTIONS= .
export ASAN_OPTIONS=${ASAN_OPTIONS-malloc_context_size=0:quarantine_size_mb=1}
# -reload=0: the corpus folder is this run's alone, and reading it again every second
# to pick up other runs' finds ran this run's newest inputs twice.
build-fuzz/tests/fuzz/fuzz_scorefile build-fuzz/corpus tests/scores/fixtures -dict=tests/fuzz/scorefile.dict \
    -max_total_time="$seconds" -timeout=10 -reload=0 -print_final_stats=1 -artifact_prefix=build-fuzz/
