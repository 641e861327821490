#!/usr/bin/env bash
# A measurement from the command line: the help, a mistake and a refused protocol
# end before any window; a small protocol run with real key presses, each chosen
# by the ink on the screen, writes its trials file and one summary row.
# With MEASURE_SCREENSHOTS set to a folder, the screens are saved there as well.
set -euo pipefail
program=$(realpath "$1")
here=$(dirname "$0")
source "$here/xsession.sh"

WORK_DIR=$(mktemp -d)
export XDG_CONFIG_HOME="$WORK_DIR/config" XDG_DATA_HOME="$WORK_DIR/data"
cd "$WORK_DIR"

fail() {
    echo "$*" >&2
    [ -n "${left:-}" ] && shot failed
    exit 1
}

# Status and output of a run without a display: it cannot open a window.
run_headless() {
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" >stdout.txt 2>stderr.txt
    status=$?
    set -e
}

run_headless --help
[ "$status" -eq 0 ] && grep -q -- "--measure" stdout.txt || fail "--help: status $status"
run_headless --bogus
[ "$status" -eq 2 ] && grep -q -- "bogus" stderr.txt && grep -q -- "--participant" stderr.txt ||
    fail "--bogus: status $status, $(cat stderr.txt)"
printf '[protocol]\ntrials = 0\n' >zero.ini
run_headless --measure zero.ini --participant s01
[ "$status" -eq 2 ] && grep -q "trials" stderr.txt || fail "trials = 0: status $status, $(cat stderr.txt)"

cat >class.ini <<'EOF'
[protocol]
name = e2e
words = hiragana
trials = 12
blocks = 2
congruent = 0.5
neutral = 0.25
practice = 2
fixation_ms = 300
blank_ms = 200
deadline_ms = 3000
output = out
EOF

start_xvfb
"$program" --measure class.ini --participant e2e01 --session 2 &
GAME_PID=$!
window=$(wait_window "ペカルン 測定")
focus_window "$window"
read -r left top < <(window_origin "$window")
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h}')

# Counts of the pure inks in an area given as WIDTHxHEIGHT+X+Y from the window's corner.
ink_counts() {
    local size=${1%%+*} offset=${1#*+}
    import -window root -crop "$size+$((left + ${offset%%+*}))+$((top + ${offset#*+}))" -depth 8 -format %c \
        histogram:info:- 2>/dev/null
}

# The key of the word's ink in the middle of the window; nothing while the
# grey cross, a grey mark or the empty panel is up.
word_key() {
    ink_counts "600x140+150+250" |
        awk '/#000000/ {k=1} /#FF0000/ {k=2} /#0000FF/ {k=3} /#008000/ {k=4} /#FFFF00/ {k=5}
             k {n=$1+0; if (n > 40 && n > best) {best=n; key=k}; k=0} END {print key}'
}

# Whether a text screen is up: its first line is at the top left, where no word
# goes; its smoothed text has hardly a pure black pixel, so any ink but white counts.
text_up() {
    [ "$(ink_counts "400x40+32+20" | awk '/#FFFFFF/ {white=$1+0} END {print white+0}')" -lt 15800 ]
}

shot() {
    [ -n "${MEASURE_SCREENSHOTS:-}" ] || return 0
    mkdir -p "$MEASURE_SCREENSHOTS"
    import -window root -crop "$size+$left+$top" "$MEASURE_SCREENSHOTS/measure-$1.png"
}

wait_for() {
    local _
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

go_on_from_text() {
    wait_for text_up || fail "no $1 screen came"
    shot "$1"
    xdotool key space
    wait_for eval '! text_up' || fail "Space did not go on from the $1 screen"
}

answer_words() {
    local count=$1 key
    for _ in $(seq "$count"); do
        wait_for eval '[ -n "$(word_key)" ]' || fail "no word came"
        key=$(word_key)
        [ "${shots_taken:-}" ] || { shot trial; shots_taken=1; }
        xdotool key "$key"
        wait_for eval '[ -z "$(word_key)" ] || text_up' || fail "the word stayed after its answer"
    done
}

go_on_from_text instructions
answer_words 2
go_on_from_text practice-over
answer_words 6
go_on_from_text pause
answer_words 6
wait_for text_up || fail "no end screen"
sleep 0.3
shot end
xdotool key Escape
for _ in $(seq 100); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.05
done
wait "$GAME_PID" || fail "the program ended with status $?"
GAME_PID=

trials=$(ls out/e2e01_2_*_trials.csv)
summary=out/summary.csv
expected_columns="participant,session,session_id,protocol,words,seed,block,trial,practice,condition,word,ink,response,correct,rt_ms,timed_out,excluded,palette,started_local,program_version"
header=$(head -1 "$trials" | sed 's/^\xEF\xBB\xBF//' | tr -d '\r')
[ "$header" = "$expected_columns" ] || fail "trials header: $header"
read -r analysed practice right timed congruent neutral < <(tail -n +2 "$trials" | tr -d '\r' | awk -F, '
    $9 == 0 {a++; if ($14 == 1) r++; if ($15 != "") t++; if ($10 == "congruent") c++; if ($10 == "neutral") n++}
    $9 == 1 {p++}
    NF != 20 {print "row with " NF " fields" > "/dev/stderr"; bad = 1}
    $1 != "e2e01" || $2 != 2 || $4 != "e2e" || $5 != "hiragana" || $18 != "design" {bad = 1}
    END {if (bad) exit 1; print a+0, p+0, r+0, t+0, c+0, n+0}') || fail "a trials row is not as written"
echo "trials file: $analysed analysed ($congruent congruent, $neutral neutral), $practice practice, $right right, $timed timed"
[ "$analysed" -eq 12 ] && [ "$practice" -eq 2 ] && [ "$congruent" -eq 6 ] && [ "$neutral" -eq 3 ] ||
    fail "the trials file does not hold the protocol's trials"
((right >= 11 && timed >= 11)) || fail "keys chosen by the ink were not judged right and timed"

[ "$(tr -d '\r' <"$summary" | wc -l)" -eq 2 ] || fail "summary.csv holds $(wc -l <"$summary") lines"
tr -d '\r' <"$summary" | sed 's/^\xEF\xBB\xBF//' | awk -F, '
    NR == 1 {for (i = 1; i <= NF; i++) col[$i] = i; next}
    {if ($col["participant"] != "e2e01" || $col["stopped"] != 0) exit 1
     if ($col["n_congruent"] + $col["n_incongruent"] + $col["n_neutral"] != 12) exit 1}' ||
    fail "summary row: $(tail -1 "$summary")"
echo "summary.csv: one row of 12 trials, not stopped"

history="$XDG_DATA_HOME/pekarun/history.sqlite"
kept=$(sqlite3 "$history" "select s.participant || ' ' || s.session || ' ' || s.stopped || ' ' || count(t.position)
    || ' ' || total(t.response is null) from sessions s join trials t on t.session_ref = s.id group by s.id")
timeouts=$(tail -n +2 "$trials" | tr -d '\r' | awk -F, '$16 == 1 {n++} END {print n+0}')
[ "$kept" = "e2e01 2 0 14 $timeouts.0" ] || fail "the history holds: $kept"
echo "history: the session with its 14 trials ($timeouts timed out)"
