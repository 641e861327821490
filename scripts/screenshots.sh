#!/usr/bin/env bash
# Takes screenshots of the game's windows under Xvfb:
#   bash scripts/screenshots.sh [output folder]   (default: docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshots}")
mkdir -p "$out"
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target pekarun
source tests/e2e/xsession.sh

start_game build/app

shoot() {
    sleep 0.3
    import -window "$1" "$out/$2.png"
    echo "$out/$2.png"
}

shoot "$main" main-idle
xdotool key Tab space
sleep 0.3
answer_questions 5
shoot "$main" main-playing

# The ranking window from the menu during the game.
choose_menu_item 0 0
ranking=$(wait_window "ランキング")
focus_window "$ranking"
xdotool key Return
sleep 0.3
focus_window "$main"
answer_questions 45

dialog=$(wait_window "名前入力")
focus_window "$dialog"
xdotool type --delay 30 "ペカルン"
shoot "$dialog" name-entry
xdotool key Tab Return
ranking=$(wait_window "ランキング")
shoot "$ranking" ranking
focus_window "$ranking"
xdotool key Return
sleep 0.3
shoot "$main" main-end

# The results window of the game just played.
choose_menu_item 0 1
results=$(wait_window "成績")
sleep 0.5
shoot "$results" results

# The history page, over two weeks of made-up earlier games: the effect
# shrinking from about 120 ms to 50 ms, one day with a single short game.
python3 - <<'PY' | sqlite3 "$XDG_DATA_HOME/pekarun/history.sqlite"
import datetime, random
random.seed(7)
words = ["くろ", "あか", "あお", "みどり", "きいろ"]
today = datetime.datetime.now(datetime.timezone.utc).replace(hour=9, minute=0, second=0, microsecond=0)
print("BEGIN;")
for back in range(14, 0, -1):
    if back in (5, 9):
        continue
    games = 1 if back == 11 else 3
    for game in range(games):
        start = (today - datetime.timedelta(days=back, minutes=-7 * game)).strftime("%Y-%m-%dT%H:%M:%S.000Z")
        print(f"INSERT INTO games (started_utc, style, run_game, outcome, advanced) VALUES ('{start}', 'words', {game + 1}, 'finished', 0);")
        for question in range(1, 51 if back != 11 else 21):
            word, ink = random.randrange(5), random.randrange(5)
            right = random.random() > 0.06
            answer = ink if right else (ink + 1) % 5
            effect = 0 if word == ink else 50 + 5 * back
            ms = random.gauss(600, 70) + random.expovariate(1 / 140) + effect
            print("INSERT INTO answers (game_id, question, word, ink, answer, correct, ticks, reward, reaction_ms, congruent)"
                  f" VALUES ((SELECT max(id) FROM games), {question}, '{words[word]}', '{words[ink]}', '{words[answer]}',"
                  f" {int(right)}, 0, {60 if right else -100}, {ms:.1f}, {int(word == ink)});")
print("COMMIT;")
PY
# The fourth tab, これまでの履歴.
focus_window "$results"
read -r rx ry < <(window_origin "$results")
xdotool mousemove $((rx + 398)) $((ry + 22)) click 1
shoot "$results" results-history
xdotool key Return
sleep 0.3

choose_menu_item 1 0
about=$(wait_window "バージョン情報")
shoot "$about" about
focus_window "$about"
xdotool key Return
sleep 0.3

# The colour-vision palette, in an advanced game with squares: a second run of
# the program over a score file that unlocks the advanced mode.
kill "$GAME_PID"
wait "$GAME_PID" 2>/dev/null || true
printf '[mode11]\r\nscore=3000\r\n[mode21]\r\nscore=3000\r\n' > "$WORK_DIR/Data.dat"
"$WORK_DIR/pekarun" &
GAME_PID=$!
main=$(wait_window "ペカルン")
focus_window "$main"
measure_main_window "$main"
choose_menu_item 0 3
sleep 0.3
focus_window "$main"
# Down in the style box chooses "色"; Tab then reaches the advanced box and the start button.
xdotool key Down Tab space Tab space
sleep 0.3
for key in 2 4 1 5 3 2 4; do
    xdotool key "$key"
    sleep 0.15
done
shoot "$main" main-colour-vision
