# Shared helpers for end-to-end tests: the real program in a private Xvfb, driven by xdotool.
# Source it, call e2e_setup, then e2e_start_app. Everything is cleaned up on exit.
set -euo pipefail

E2E_BIN=${PIKOMIRU_BIN_DIR:?PIKOMIRU_BIN_DIR not set}
APP_PID=""

e2e_log() { echo "e2e: $*" >&2; }
# The viewer's own output goes with a failure: a crash or an abort says why only there.
e2e_fail() {
    echo "e2e FAIL: $*" >&2
    if [ -s "${E2E_WORK:-}/app.log" ]; then
        echo "-- the viewer's output:" >&2
        tail -n 40 "$E2E_WORK/app.log" >&2
    fi
    exit 1
}

e2e_cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "${E2E_WM_PID:-}" ] && kill "$E2E_WM_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "${E2E_WORK:-}" ] && rm -rf "$E2E_WORK"
}

# A private work folder, home and configuration (no settings of the user's), and an X server.
e2e_setup() {
    local screen=${1:-1024x768}
    E2E_WORK=$(mktemp -d)
    trap e2e_cleanup EXIT
    export HOME=$E2E_WORK/home XDG_CONFIG_HOME=$E2E_WORK/config XDG_RUNTIME_DIR=$E2E_WORK/run
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # X11 whatever the session around: with Qt's Wayland plugin installed, a WAYLAND_DISPLAY or an
    # XDG_SESSION_TYPE of wayland would take the program to the user's compositor instead.
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE
    export QT_QPA_PLATFORM=xcb
    local fifo=$E2E_WORK/display
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3> "$fifo" > "$E2E_WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 200); do [ -s "$fifo" ] && break; sleep 0.05; done
    [ -s "$fifo" ] || e2e_fail "Xvfb did not start: $(cat "$E2E_WORK/xvfb.log")"
    export DISPLAY=:$(head -n1 "$fifo")
}

# A window manager (openbox, its stock configuration) on the X server, ready once it has announced
# itself on the root window. Windows get frames then, and a window's geometry is no longer its frame's.
e2e_start_wm() {
    openbox --sm-disable > "$E2E_WORK/openbox.log" 2>&1 &
    E2E_WM_PID=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    e2e_fail "openbox did not start: $(cat "$E2E_WORK/openbox.log")"
}

# Sets WIN_X, WIN_Y, WIN_W, WIN_H of a window's client area on the screen, and FRAME_X, FRAME_Y,
# FRAME_W, FRAME_H of its frame (the same without a window manager). xdotool's geometry counts the
# frame's offset twice under a window manager.
e2e_framed_geometry() {
    local info left right top bottom
    info=$(xwininfo -id "$1")
    WIN_X=$(awk '/Absolute upper-left X/ { print $NF }' <<< "$info")
    WIN_Y=$(awk '/Absolute upper-left Y/ { print $NF }' <<< "$info")
    WIN_W=$(awk '/^ *Width:/ { print $NF }' <<< "$info")
    WIN_H=$(awk '/^ *Height:/ { print $NF }' <<< "$info")
    read -r left right top bottom <<< "$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)"
    FRAME_X=$((WIN_X - ${left:-0})) FRAME_Y=$((WIN_Y - ${top:-0}))
    FRAME_W=$((WIN_W + ${left:-0} + ${right:-0})) FRAME_H=$((WIN_H + ${top:-0} + ${bottom:-0}))
}

# Path of the settings file the program writes.
e2e_settings_file() { echo "$XDG_CONFIG_HOME/Pikomiru/Pikomiru.conf"; }

# Stored text of a setting under [Setting], or nothing.
e2e_setting() {
    local file; file=$(e2e_settings_file)
    [ -f "$file" ] || return 0
    awk -v key="$1" -F= '/^\[/{s=($0=="[Setting]")} s && $1==key {sub(/^[^=]*=/,""); print}' "$file"
}

# Ids of the visible windows whose title matches the extended regex, in xdotool's order; fails when
# there is none. Titles come from _NET_WM_NAME: xdotool's own --name reads WM_NAME, which Qt labels
# Latin-1 when the program starts without a UTF-8 locale, and then no Japanese title matches.
e2e_windows() {
    local w title ids=""
    for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        title=$(xdotool getwindowname "$w" 2>/dev/null) || continue
        # C.UTF-8 is in every Debian glibc; with it '.' is one character, not one byte.
        LC_ALL=C.UTF-8 grep -Eq -- "$1" <<< "$title" && ids+="$w"$'\n'
    done
    # One write, as xdotool does: a reader such as head that stops early must not break the pipe.
    printf '%s' "$ids"
    [ -n "$ids" ]
}

# The caption the window system shows for a window: its _NET_WM_NAME, or its WM_NAME when it has none.
e2e_shown_title() {
    local net
    net=$(xprop -id "$1" _NET_WM_NAME)
    if ! grep -q 'not found' <<< "$net"; then
        sed -n 's/^[^=]*= *//p' <<< "$net"
        return 0
    fi
    xprop -id "$1" WM_NAME | sed -n 's/^[^=]*= *//p'
}

# Starts the viewer (arguments passed on) and waits for its main window; sets MAIN_WID.
e2e_start_app() {
    "$E2E_BIN/pikomiru" "$@" > "$E2E_WORK/app.log" 2>&1 &
    APP_PID=$!
    e2e_wait_window '^ピコミル$' > /dev/null
    # A message box at start-up has the same title; the main window is the one below it.
    MAIN_WID=$(e2e_windows '^ピコミル$' | head -n1)
    e2e_wait_painted "$MAIN_WID"
}

# Waits (up to 20 s) for a visible window whose title matches the pattern; prints its id.
e2e_wait_window() {
    local pattern=$1 wid=""
    for _ in $(seq 200); do
        wid=$(e2e_windows "$pattern" 2>/dev/null | tail -n1 || true)
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        sleep 0.1
    done
    e2e_fail "no window named '$pattern'"
}

# Waits until no visible window matches the pattern.
e2e_wait_no_window() {
    for _ in $(seq 100); do
        e2e_windows "$1" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    e2e_fail "window '$1' is still there"
}

# Sets WIN_X, WIN_Y, WIN_W, WIN_H of a window (there is no window manager: no frames).
e2e_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/G_/')"
    WIN_X=$G_X WIN_Y=$G_Y WIN_W=$G_WIDTH WIN_H=$G_HEIGHT
}

e2e_shot() { import -window root "$1"; }

# Colour of one pixel of a screenshot as "r,g,b" (0-255).
e2e_pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -n1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# A window is black right after it is mapped: wait until its centre is no longer black.
e2e_wait_painted() {
    e2e_geometry "$1"
    local shot=$E2E_WORK/painted.png
    for _ in $(seq 50); do
        e2e_shot "$shot"
        [ "$(e2e_pixel "$shot" $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H / 2)))" != "0,0,0" ] && return 0
        sleep 0.1
    done
    e2e_fail "window $1 was never painted"
}

e2e_click() { xdotool mousemove --sync "$1" "$2" click 1; sleep 0.3; }

e2e_focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.2; }

# Text blocks of a screenshot region along one axis: prints "start end" for each run of rows (axis y)
# or columns (axis x) that hold dark pixels, runs closer than gap pixels merged.
# Usage: e2e_text_runs SHOT X Y W H AXIS [GAP]
e2e_text_runs() {
    local shot=$1 x=$2 y=$3 w=$4 h=$5 axis=$6 gap=${7:-6} scale
    [ "$axis" = x ] && scale="${w}x1!" || scale="1x${h}!"
    convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -negate -threshold 45% \
        -filter Box -resize "$scale" -depth 8 txt:- |
        awk -v axis="$axis" -v gap="$gap" '
            NR == 1 { next }
            {
                split($1, p, /[,:]/); i = (axis == "x") ? p[1] : p[2]
                v = $2; gsub(/[()]/, "", v); split(v, c, ","); dark = (c[1] + 0 > 0)
                if (dark) { if (start == "" ) start = i; else if (i - last > gap) { print start, last; start = i } last = i }
            }
            END { if (start != "") print start, last }'
}

# Centre of the n-th (1-based) text run: prints its coordinate in screen space.
e2e_run_centre() {
    local offset=$1 n=$2
    awk -v n="$n" -v o="$offset" 'NR == n { print o + int(($1 + $2) / 2); found = 1 } END { exit !found }'
}

# Clicks the n-th caption of the main window's menu bar (1 = ファイル, 2 = 表示, 3 = ヘルプ).
e2e_click_menu() {
    local wid=$1 n=$2 shot=$E2E_WORK/menubar.png bar
    e2e_geometry "$wid"
    e2e_shot "$shot"
    # The menu bar is the first band of text at the top of the window.
    bar=$(e2e_text_runs "$shot" "$WIN_X" "$WIN_Y" "$WIN_W" 40 y 2 | head -n1)
    [ -n "$bar" ] || e2e_fail "no menu bar found"
    local top bottom
    read -r top bottom <<< "$bar"
    local cy=$((WIN_Y + (top + bottom) / 2)) cx
    cx=$(e2e_text_runs "$shot" "$WIN_X" "$((WIN_Y + top))" "$WIN_W" "$((bottom - top + 1))" x 8 |
        e2e_run_centre "$WIN_X" "$n") || e2e_fail "menu bar caption $n not found"
    e2e_click "$cx" "$cy"
}

# Finds the open popup menu: sets POPUP_WID and the geometry in WIN_*, and takes POPUP_SHOT.
e2e_find_popup() {
    local screen_w screen_h
    read -r screen_w screen_h <<< "$(xdotool getdisplaygeometry)"
    POPUP_WID=""
    for _ in $(seq 50); do
        for w in $(xdotool search --onlyvisible --pid "$APP_PID" '' 2>/dev/null); do
            [ "$w" = "$MAIN_WID" ] && continue
            e2e_geometry "$w"
            # Qt's own helper windows span the whole screen; a menu does not.
            [ "$WIN_W" -lt "$screen_w" ] && [ "$WIN_H" -lt "$screen_h" ] && POPUP_WID=$w
        done
        [ -n "$POPUP_WID" ] && break
        sleep 0.1
    done
    [ -n "$POPUP_WID" ] || e2e_fail "no popup menu"
    e2e_geometry "$POPUP_WID"
    sleep 0.3
    POPUP_SHOT=$E2E_WORK/popup.png
    e2e_shot "$POPUP_SHOT"
}

# Screen y of the n-th item (1-based; separators do not count) of the open popup menu.
e2e_popup_item_y() {
    e2e_text_runs "$POPUP_SHOT" "$WIN_X" "$WIN_Y" "$WIN_W" "$WIN_H" y 2 | e2e_run_centre "$WIN_Y" "$1" ||
        e2e_fail "menu item $1 not found"
}

# Clicks the n-th item of the open popup menu.
e2e_click_menu_item() {
    e2e_find_popup
    local y; y=$(e2e_popup_item_y "$1")
    e2e_click $((WIN_X + WIN_W / 2)) "$y"
}

# Succeeds when the n-th item of the open popup menu carries a check mark: its indicator, left of
# the caption, holds more dark pixels than an empty box.
e2e_menu_item_checked() {
    e2e_find_popup
    local y dark; y=$(e2e_popup_item_y "$1")
    dark=$(convert "$POPUP_SHOT" -crop "14x10+$((WIN_X + 7))+$((y - 5))" +repage -colorspace Gray \
        -threshold 50% -negate -format '%[fx:mean*140]' info: | cut -d. -f1)
    [ "${dark:-0}" -ge 10 ]
}

# Ends the program through ファイル(F) > 終了(X). (xdotool windowclose destroys the X window, which
# Qt outlives.)
e2e_quit() {
    e2e_focus "$MAIN_WID"
    e2e_click_menu "$MAIN_WID" 1
    e2e_click_menu_item 3
}

# Waits up to 5 s for a stored setting to hold the value; fails the test otherwise.
e2e_expect_setting() {
    local key=$1 value=$2
    for _ in $(seq 50); do [ "$(e2e_setting "$key")" = "$value" ] && return 0; sleep 0.1; done
    e2e_fail "$key is '$(e2e_setting "$key")', not $value"
}

# Waits up to 3 s for a pixel of the screen to take a colour, taking screenshots into SHOT; fails
# the test with MESSAGE (followed by the colour seen) otherwise. Usage: e2e_expect_pixel SHOT X Y RGB MESSAGE
e2e_expect_pixel() {
    local shot=$1 x=$2 y=$3 colour=$4 message=$5
    for _ in $(seq 30); do
        e2e_shot "$shot"
        [ "$(e2e_pixel "$shot" "$x" "$y")" = "$colour" ] && return 0
        sleep 0.1
    done
    e2e_fail "$message $(e2e_pixel "$shot" "$x" "$y"), not $colour"
}

# Waits for the program to end; prints its exit code.
e2e_wait_exit() {
    local code=0
    for _ in $(seq 100); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && e2e_fail "the program did not end"
    wait "$APP_PID" || code=$?
    APP_PID=""
    echo "$code"
}

# Drags with the real pointer: presses at the first point, moves there in steps, releases at the second.
# Usage: e2e_drag FROM_X FROM_Y TO_X TO_Y [STEPS]
e2e_drag() {
    local x0=$1 y0=$2 x1=$3 y1=$4 steps=${5:-12} i
    xdotool mousemove --sync "$x0" "$y0"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.3
    for i in $(seq 1 "$steps"); do
        xdotool mousemove "$((x0 + (x1 - x0) * i / steps))" "$((y0 + (y1 - y0) * i / steps))"
        sleep 0.05
    done
    # A last wiggle on the target, so that it has answered the drag before the release.
    xdotool mousemove "$((x1 + 1))" "$y1"
    sleep 0.2
    xdotool mousemove "$x1" "$y1"
    sleep 0.3
    xdotool mouseup 1
    sleep 0.3
}

# Number of visible windows whose title matches the pattern.
e2e_window_count() { e2e_windows "$1" 2>/dev/null | wc -l; }

# Closes every message box of the program, titled like its main window, with a real key press;
# prints how many there were. Waits up to WAIT seconds (default 2) for the first.
# Usage: e2e_close_messages TITLE_PATTERN [WAIT]
e2e_close_messages() {
    local pattern=$1 wait=${2:-2} count=0 box
    for _ in $(seq $((wait * 10))); do
        [ "$(e2e_window_count "$pattern")" -gt 1 ] && break
        sleep 0.1
    done
    while [ "$(e2e_window_count "$pattern")" -gt 1 ]; do
        box=$(e2e_windows "$pattern" | grep -vx "$MAIN_WID" | tail -n1)
        e2e_focus "$box"
        xdotool key Return
        count=$((count + 1))
        for _ in $(seq 30); do
            e2e_windows "$pattern" 2>/dev/null | grep -qx "$box" || break
            sleep 0.1
        done
        [ "$count" -gt 10 ] && e2e_fail "message boxes keep coming"
        sleep 0.3
    done
    echo "$count"
}

# Closes a window as its close box would (there is no window manager to do it).
e2e_close_window() { "$E2E_BIN/pikomiru_wmclose" "$1"; }
