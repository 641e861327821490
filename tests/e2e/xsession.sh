# Shared by the end-to-end scripts: a private Xvfb display and the helpers to
# find, look at and drive the game's windows there. Source it; it cleans up on exit.

start_xvfb() {
    local display
    for display in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
        # shellcheck disable=SC2086 # XVFB_SCREENS holds several arguments
        Xvfb ":$display" ${XVFB_SCREENS:--screen 0 1024x768x24} -noreset -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$display"
        for _ in $(seq 100); do
            xdpyinfo >/dev/null 2>&1 && return 0
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.05
        done
    done
    echo "could not start Xvfb" >&2
    return 1
}

# The height of the main window's client area, which the build writes beside the program.
read_window_size() {
    # shellcheck disable=SC1091
    source "$1/window-size.env"
    export MAIN_CLIENT_HEIGHT
}

stop_session() {
    local status=$?
    set +e
    [ -n "${GAME_PID:-}" ] && kill "$GAME_PID" 2>/dev/null
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    [ -n "${WORK_DIR:-}" ] && rm -rf "$WORK_DIR"
    exit "$status"
}
trap stop_session EXIT

# The id of the visible window with exactly this title, waiting for it to appear.
wait_window() {
    local title=$1 id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    echo "window '$title' did not appear" >&2
    return 1
}

# Focuses a window (there is no window manager to do it).
focus_window() {
    xdotool windowfocus --sync "$1"
}

# Prints "X Y" of a window's client area on the screen.
window_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

# Copies the program and its modules from folder to a folder of their own,
# starts it on a private display with a data folder of its own (the history)
# and sets main to its main window.
start_game() {
    read_window_size "$1"
    WORK_DIR=$(mktemp -d)
    cp "$1/pekarun" "$1"/pekarun-*.so "$WORK_DIR/"
    # The player's own settings (the colour-vision palette) and history stay out of it.
    export XDG_CONFIG_HOME="$WORK_DIR/config"
    export XDG_DATA_HOME="$WORK_DIR/data"
    start_xvfb
    launch_game
}

# Starts the copied program again on the same display.
launch_game() {
    "$WORK_DIR/pekarun" &
    GAME_PID=$!
    main=$(wait_window "ペカルン")
    focus_window "$main"
    measure_main_window "$main"
}

# Chooses item (counted from 0) of the main window's menu (0 ファイル, 1 ヘルプ):
# opens the menu with a click and walks to the item with the arrow keys.
choose_menu_item() {
    local menu_left=$((left + 25 + 55 * $1))
    xdotool mousemove "$menu_left" $((top + menu_height / 2)) click 1
    sleep 0.3
    local _
    for _ in $(seq 0 "$2"); do
        xdotool key Down
    done
    xdotool key Return
}

# Chooses "終了", the fifth item of the first menu, and waits for the program to end.
quit_game() {
    focus_window "$main"
    choose_menu_item 0 4
    for _ in $(seq 100); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$GAME_PID" 2>/dev/null; then
        echo "終了 did not end the program" >&2
        exit 1
    fi
    wait "$GAME_PID" || true
}

# Sets left, top and menu_height of the main window, and the area of the
# question word on the screen.
measure_main_window() {
    read -r left top < <(window_origin "$1")
    menu_height=$(( $(xwininfo -id "$1" | awk '/Height:/ {print $NF}') - MAIN_CLIENT_HEIGHT ))
    crop_x=$((left + 8 + 72 + 20))
    crop_y=$((top + menu_height + 16 + 33 + 10))
}

# The answer key of the word's ink on screen: the commonest of the five quiz
# colours in the word's area.
ink_key() {
    import -window root -crop "240x76+$crop_x+$crop_y" -depth 8 -format %c histogram:info:- 2>/dev/null |
        awk '/#000000/ {k=1} /#FF0000/ {k=2} /#0000FF/ {k=3} /#008000/ {k=4} /#FFFF00/ {k=5}
             k {n=$1+0; if (n > best) {best=n; key=k}; k=0} END {print key}'
}

# Clicks the start/stop button.
click_start() {
    focus_window "$main"
    xdotool mousemove $((left + 272 + 80)) $((top + menu_height + 232 + 24)) click 1
    sleep 0.3
}

# Answers count questions with the main-row key of the ink on screen.
answer_questions() {
    local question key
    for question in $(seq "$1"); do
        key=$(ink_key)
        [ -n "$key" ] || { echo "no ink found at question $question" >&2; return 1; }
        xdotool key "$key"
        sleep 0.12
    done
}
