#!/usr/bin/env bash
# The program on Wayland (weston, drawn into the private X server): the fixed-size windows survive
# being maximised, by their decoration's maximise button and by the compositor's own key, and keep
# their size.
source "$E2E_LIB"
e2e_setup 800x600

WESTON_PID=""
wayland_cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null || true
    e2e_cleanup
}
trap wayland_cleanup EXIT

# Weston's output fills the X screen, so screen and output coordinates are the same. No panel (its
# launcher would start a terminal where the test clicks), a plain background, no animations.
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff000080\nlocking=false\nanimation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n' \
    > "$E2E_WORK/weston.ini"
weston --config="$E2E_WORK/weston.ini" --backend=x11-backend.so --socket=pikomiru-e2e --use-pixman \
    --width=800 --height=600 > "$E2E_WORK/weston.log" 2>&1 &
WESTON_PID=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pikomiru-e2e" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/pikomiru-e2e" ] || e2e_fail "weston did not start: $(cat "$E2E_WORK/weston.log")"
# Keys reach weston through its X window, which nothing else focuses.
for _ in $(seq 50); do
    WESTON_WID=$(xwininfo -root -children | awk '/"Weston Compositor/ { print $1; exit }')
    [ -n "$WESTON_WID" ] && break
    sleep 0.1
done
[ -n "$WESTON_WID" ] || e2e_fail "no weston window"
e2e_focus "$WESTON_WID"
# Weston follows the pointer only once it has seen it move.
xdotool mousemove --sync 0 0
xdotool mousemove --sync 400 300

# The largest window weston shows, as "WxH+X+Y": the largest connected area of Qt's window colour
# (decoration included) of at least 3000 pixels; nothing when there is none.
window_on_screen() {
    local shot=$E2E_WORK/wayland.png
    e2e_shot "$shot"
    convert "$shot" -fill black +opaque '#efefef' -fill white -opaque '#efefef' \
        -define connected-components:verbose=true -define connected-components:area-threshold=3000 \
        -connected-components 8 null: 2>/dev/null |
        awk '$NF == "srgb(255,255,255)" { print $4, $2 }' | sort -rn | head -n1 | cut -d' ' -f2
}

# Waits up to 3 s for a window on the screen that stays as it is for a moment; prints it.
wait_window() {
    local found last=""
    for _ in $(seq 20); do
        found=$(window_on_screen)
        [ -n "$found" ] && [ "$found" = "$last" ] && { echo "$found"; return 0; }
        last=$found
        sleep 0.1
    done
    return 1
}

wait_no_window() {
    for _ in $(seq 30); do
        [ -z "$(window_on_screen)" ] && return 0
        sleep 0.1
    done
    e2e_fail "$1 did not close"
}

# Opens a window through a menu's access keys; the menu may not take keys yet when it has just
# been asked for, so the keys are tried again.
open_through_menu() {
    local menu=$1 item=$2
    for _ in 1 2 3; do
        xdotool key "$menu"
        sleep 0.8
        xdotool key "$item"
        wait_window > /dev/null && return 0
        xdotool key Escape
        sleep 0.3
    done
    e2e_fail "no window after $menu $item"
}

# Sets WIN_X, WIN_Y, WIN_W, WIN_H from "WxH+X+Y".
parse_geometry() {
    IFS='x+' read -r WIN_W WIN_H WIN_X WIN_Y <<< "$1"
}

alive() {
    kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended after $1: $(cat "$E2E_WORK/app.log")"
    ! grep -q 'fatal error' "$E2E_WORK/app.log" || e2e_fail "$1: $(cat "$E2E_WORK/app.log")"
}

# A repaint, which is when the compositor checks the window's size against the state it gave.
repaint() {
    xdotool key Tab
    xdotool mousemove $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H - 20))
    sleep 0.3
    xdotool key shift+Tab
    sleep 0.2
}

# The window opened last is maximised twice, by its decoration's button (Qt draws one on every
# window) and by weston's key, and is still there with its own size after each.
try_to_maximise() {
    local name=$1 window before
    window=$(wait_window)
    before=$window
    parse_geometry "$window"
    e2e_log "$name at $window"
    # Qt's decoration: the maximise button is 40 pixels left of the right edge, 15 below the top.
    e2e_click $((WIN_X + WIN_W - 40)) $((WIN_Y + 15))
    repaint
    alive "the maximise button of $name"
    window=$(window_on_screen)
    [ "$window" = "$before" ] || e2e_fail "$name became $window after its maximise button, not $before"

    xdotool key super+shift+m
    sleep 0.3
    repaint
    alive "the maximise key on $name"
    window=$(window_on_screen)
    [ "$window" = "$before" ] || e2e_fail "$name became $window after the maximise key, not $before"
}

QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=pikomiru-e2e "$E2E_BIN/pikomiru" > "$E2E_WORK/app.log" 2>&1 &
APP_PID=$!
parse_geometry "$(wait_window)"
# Weston places windows at random: the main window goes almost wholly off the screen (dragged by
# its title bar to the bottom right corner), so that no dialog ever joins it on the screenshot.
xdotool mousemove --sync $((WIN_X + 10)) $((WIN_Y + 10))
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((WIN_X + 10 + (799 - WIN_X - 10) * step / 8)) $((WIN_Y + 10 + (599 - WIN_Y - 10) * step / 8))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.3
[ -z "$(window_on_screen)" ] || e2e_fail "the main window is still on the screen"

# ヘルプ(H) > バージョン(V)
open_through_menu alt+h v
try_to_maximise "the About dialog"
xdotool key Escape
wait_no_window "the About dialog"

# ファイル(F) > 開く(O)
open_through_menu alt+f o
try_to_maximise "the chooser"
# Its close box, 17 pixels left of the right edge.
e2e_click $((WIN_X + WIN_W - 17)) $((WIN_Y + 15))
wait_no_window "the chooser"
alive "closing the chooser"

echo "e2e: fixed-size windows survive maximising on Wayland"
