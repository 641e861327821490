#!/usr/bin/env bash
# The growth with a decade of play: the history page's day figures, the end of
# a game and the score file, each a ratio to its anchor in the same run; peak
# memory of the "all days" figures, one process per way and size.
#   bash bench/bench_scale.sh [folder for the histories, default /dev/shm or build-scale-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build-bench
bash scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target bench_scale >/dev/null
DIR=${1:-}
if [ -z "$DIR" ]; then
    if [ -w /dev/shm ]; then DIR=/dev/shm/pekarun-scale; else DIR=$PWD/$BUILD/scale; fi
fi
mkdir -p "$DIR"
"$BUILD"/app/bench_scale history "$DIR"
for games in 0 365 3650 36500; do
    for way in new old; do
        echo -n "$games games, "
        "$BUILD"/app/bench_scale memory "$DIR/history-$games.sqlite" "$way"
    done
done
"$BUILD"/app/bench_scale scores "$DIR"
