#!/usr/bin/env bash
# A decade of play on the real program under a private Xvfb: the end of a run's first game,
# key to end screen, with histories of 0, 365, 3,650 and 36,500 games, and the history page's
# CSV export of them; each a ratio to its anchor in the same run.
#   bash bench/bench_decade.sh [runs [name=program folder …]]
# A program folder holds pekarun-traced, its modules and bench_scale (a build's app/ with
# PEKARUN_BENCH); by default the bench preset's build. Several are compared in the same
# runs; the CSV export is timed with the last, whose folder holds bench_csv too. Each
# folder's histories are made by its own bench_scale, through its own store, and kept in
# /dev/shm for the next time.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-5}
shift || true
if [ $# -eq 0 ]; then
    bash scripts/setup.sh bench
    cmake --preset bench >/dev/null
    cmake --build --preset bench --target pekarun-traced bench_scale bench_csv >/dev/null
    set -- now=build-bench/app
fi
source tests/e2e/xsession.sh
# On disk, not in memory: the history's writes pay their sync as a player's do.
WORK_DIR=$(mktemp -d -p "${TMPDIR:-/var/tmp}")
HISTORIES=/dev/shm/pekarun-decade
[ -w /dev/shm ] || HISTORIES=$PWD/build-bench/decade

programs=()
for named in "$@"; do
    name=${named%%=*}
    folder=${named#*=}
    mkdir -p "$WORK_DIR/$name"
    cp "$folder/pekarun-traced" "$folder"/pekarun-*.so "$WORK_DIR/$name/"
    [ ! -e "$folder/bench_csv" ] || cp "$folder/bench_csv" "$WORK_DIR/$name/"
    # The score file a player has: a full table in code page 932, below the advanced mode.
    for place in 1 2 3 4 5; do
        printf '[mode1%d]\r\nname=ペカルン%d\r\nrank=A\r\nscore=%d\r\ntime=%d\r\n' "$place" "$place" $((2500 - 100 * place)) $((60 + place))
    done | iconv -f UTF-8 -t CP932 >"$WORK_DIR/$name/Data.dat"
    histories=$HISTORIES/$(cat "$folder/bench_scale" "$folder/pekarun-history.so" | sha1sum | cut -c1-12)
    if [ ! -e "$histories/history-36500.sqlite" ]; then
        mkdir -p "$histories"
        echo "making the histories of $name in $histories (bench_scale, a few minutes)" >&2
        "$folder/bench_scale" history "$histories" >"$histories/bench_scale.txt"
    fi
    programs+=("$WORK_DIR/$name=$histories")
done
export XDG_CONFIG_HOME="$WORK_DIR/config"
start_xvfb
python3 bench/end_of_game.py "$WORK_DIR" "$RUNS" "${programs[@]}"
echo
last=${programs[-1]}
python3 bench/history_csv.py "$WORK_DIR" "$RUNS" "${last%%=*}" "${last#*=}"
