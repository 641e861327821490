#!/usr/bin/env bash
# A key held while its answer ends the game and opens the name dialog lets go
# when the player lets go of it: the next game, answered by the numeric pad,
# and the one after, by the main row, are judged by the keys pressed.
set -euo pipefail
program=$1
here=$(dirname "$0")
source "$here/xsession.sh"

# Types a name into the name dialog, registers it and closes the ranking window.
register_if_asked() {
    local dialog
    dialog=$(wait_window "名前入力") || return 0
    focus_window "$dialog"
    xdotool type --delay 30 "keys"
    xdotool key Tab Return
    focus_window "$(wait_window "ランキング")"
    xdotool key Return
    sleep 0.3
}

# Answers the questions of one game with pad keys (prefix KP_) or main-row keys.
answer_game() {
    local prefix=$1 question key
    click_start
    for question in $(seq 50); do
        key=$(ink_key)
        [ -n "$key" ] || { echo "no ink found at question $question" >&2; return 1; }
        xdotool key "$prefix$key"
        sleep 0.12
    done
}

right_answers() {
    sqlite3 "$history" "select count(*) from answers where game_id = $1 and answer = ink"
}

start_game "$(dirname "$program")"
history="$XDG_DATA_HOME/pekarun/history.sqlite"

click_start
answer_questions 49
key=$(ink_key)
xdotool keydown "$key"
wait_window "名前入力" >/dev/null
sleep 0.3
xdotool keyup "$key"
register_if_asked

answer_game KP_
register_if_asked
answer_game ""
register_if_asked
quit_game

pad=$(right_answers 2)
main_row=$(right_answers 3)
echo "right answers after a game ended by a held $key: pad $pad of 50, main row $main_row of 50"
(( pad >= 45 && main_row >= 45 )) || { echo "a key stayed down across the name dialog" >&2; exit 1; }
