#!/usr/bin/env bash
# Plays one whole game of the real program as a player would, under Xvfb: real
# key presses read off the screen, a name typed into the name dialog, the
# ranking window closed by key, and the score file checked byte by byte.
set -euo pipefail
program=$1
here=$(dirname "$0")
source "$here/xsession.sh"

start_game "$(dirname "$program")"

# The window icon comes after the first paint, but it comes. grep reads all of xprop's
# output: with -q it would stop early, and pipefail would count xprop's broken pipe.
# It holds the title bar's sizes at single and double scale.
for _ in $(seq 100); do
    xprop -id "$main" _NET_WM_ICON 2>/dev/null | grep "Icon (32 x 32)" >/dev/null && break
    sleep 0.05
done
icon_sizes=$(xprop -id "$main" _NET_WM_ICON | grep -o "Icon ([0-9]* x [0-9]*)" | tr '\n' ' ')
[ "$icon_sizes" = "Icon (16 x 16) Icon (32 x 32) " ] || { echo "the main window's icon has sizes: $icon_sizes" >&2; exit 1; }
# Neither the icon nor the menu bar's hidden overflow button needs an image
# format plugin: Qt's own reader reads their PNGs.
if grep "/imageformats/" "/proc/$GAME_PID/maps" >&2; then
    echo "the first screen loaded the image format plugins above" >&2
    exit 1
fi

# Focus starts in the style box; Tab goes to the start button (the advanced
# box is hidden), and Space presses it.
xdotool key Tab space
sleep 0.3
answer_questions 10
# A key whose symbol changes between press and release must still let go, or
# it answers every later question: the ink's key released under Shift (as "!"
# and the like), then the pad's keys, around which xdotool toggles NumLock so
# that every other one is pressed with NumLock on and released with it off
# (the release comes as End, Down, PageDown...).
for _ in $(seq 5); do
    key=$(ink_key)
    xdotool keydown "$key" keydown Shift_L keyup "$key" keyup Shift_L
    sleep 0.12
done
for _ in $(seq 5); do
    xdotool key "KP_$(ink_key)"
    sleep 0.12
done
answer_questions 30

dialog=$(wait_window "名前入力")
focus_window "$dialog"
xdotool type --delay 30 "Player 1"
# Enter in the name box does nothing; Tab moves to OK, and Enter presses it.
xdotool key Return
sleep 0.3
xdotool search --onlyvisible --name "^ランキング\$" >/dev/null 2>&1 && { echo "Enter in the name box registered" >&2; exit 1; }
xdotool key Tab Return

ranking=$(wait_window "ランキング")
focus_window "$ranking"
xdotool key Return
for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^ランキング\$" >/dev/null 2>&1 || break
    sleep 0.05
done

data="$WORK_DIR/Data.dat"
[ -f "$data" ] || { echo "no Data.dat beside the program" >&2; exit 1; }
printf '%s\n' "Data.dat:" && cat -A "$data"

empty=$'name=---\r\nrank=---\r\nscore=0\r\ntime=0\r\n'
expected_head="[mode15]"$'\r\n'"$empty[mode14]"$'\r\n'"$empty[mode13]"$'\r\n'"$empty[mode12]"$'\r\n'"$empty[mode11]"$'\r\n'"name=Player 1"$'\r\n'
printf '%s' "$expected_head" > "$WORK_DIR/expected"
head_length=$(stat -c %s "$WORK_DIR/expected")
cmp -n "$head_length" "$WORK_DIR/expected" "$data" || { echo "unexpected file start" >&2; exit 1; }
entry=$(tail -c +$((head_length + 1)) "$data"; echo .)
if ! [[ "$entry" =~ ^rank=(AA|A|B|C|D|E)$'\r\n'score=([0-9]+)$'\r\n'time=([0-9]+)$'\r\n'.$ ]]; then
    echo "unexpected entry lines" >&2
    exit 1
fi
score=${BASH_REMATCH[2]}
(( score > 2000 )) || { echo "score $score: the keys did not answer the ink" >&2; exit 1; }

quit_game
echo "played a whole game: score $score, time ${BASH_REMATCH[3]} s"
