#!/usr/bin/env bash
# Every game is kept across runs: two games, 終了, a new start and one more
# game leave three games and 150 answers in the history, read with sqlite3.
# Nothing of SQL is in the program before its first game has ended.
set -euo pipefail
program=$1
here=$(dirname "$0")
source "$here/xsession.sh"

sql_mapped() {
    grep -q -e 'libQt6Sql' -e 'pekarun-history' "/proc/$GAME_PID/maps"
}

# Answers count questions with a key that is never the ink: no score to register.
answer_wrong() {
    local question key
    for question in $(seq "$1"); do
        key=$(ink_key)
        [ -n "$key" ] || { echo "no ink found at question $question" >&2; return 1; }
        xdotool key $((key % 5 + 1))
        sleep 0.12
    done
}

start_game "$(dirname "$program")"
history="$XDG_DATA_HOME/pekarun/history.sqlite"
sql_mapped && { echo "SQL is loaded before the first game" >&2; exit 1; }

click_start
answer_wrong 49
sql_mapped && { echo "SQL is loaded during the first game" >&2; exit 1; }
[ -e "$history" ] && { echo "the history was opened during the first game" >&2; exit 1; }
answer_wrong 1
for _ in $(seq 100); do
    [ -e "$history" ] && break
    sleep 0.05
done
sql_mapped || { echo "the first game ended, and the history module is not loaded" >&2; exit 1; }
[ "$(sqlite3 "$history" 'select count(*) from answers')" = 50 ] || { echo "the first game is not in the history" >&2; exit 1; }

click_start
answer_wrong 50
quit_game

launch_game
click_start
answer_wrong 50
sleep 0.3
quit_game

games=$(sqlite3 "$history" 'select count(*) from games')
answers=$(sqlite3 "$history" 'select count(*) from answers')
integrity=$(sqlite3 "$history" 'pragma integrity_check')
runs=$(sqlite3 "$history" "select group_concat(run_game || ' ' || outcome || ' ' || style, ', ') from games order by id")
wrong=$(sqlite3 "$history" 'select count(*) from answers where correct = 0 and answer <> ink')
echo "history: $games games, $answers answers ($wrong wrong), integrity $integrity; games: $runs"
[ "$games" = 3 ] && [ "$answers" = 150 ] && [ "$wrong" = 150 ] && [ "$integrity" = ok ] || exit 1
[ "$runs" = "1 finished words, 2 finished words, 1 finished words" ] || { echo "unexpected games" >&2; exit 1; }
