#!/usr/bin/env bash
# A click on the picture in actual-size mode opens the scroll view modally: half the screen in size
# at its layout place, with an empty caption when no file is chosen, also after 取消. Esc leaves it
# open, and the main window takes no input while it is.
source "$E2E_LIB"
e2e_setup

mkdir -p "$(dirname "$(e2e_settings_file)")"
printf '[Setting]\nTarget=Picture\n' > "$(e2e_settings_file)"
e2e_start_app
e2e_geometry "$MAIN_WID"
main_x=$WIN_X main_y=$WIN_Y main_w=$WIN_W main_h=$WIN_H

# The app's windows other than the main window and Qt's screen-sized helpers.
other_windows() {
    for w in $(xdotool search --onlyvisible --pid "$APP_PID" '' 2>/dev/null); do
        [ "$w" = "$MAIN_WID" ] && continue
        e2e_geometry "$w"
        [ "$WIN_W" -lt 1024 ] && echo "$w"
    done
    return 0
}

# Clicks the picture and waits (up to 5 s) for the scroll view; sets view, empty when none came.
open_view() {
    e2e_click $((main_x + main_w / 2)) $((main_y + main_h / 2))
    view=""
    for _ in $(seq 50); do
        view=$(other_windows | head -n1)
        [ -n "$view" ] && break
        sleep 0.1
    done
}

open_view
[ -n "$view" ] || e2e_fail "no scroll view after a click on the picture"
e2e_geometry "$view"
[ "$WIN_W,$WIN_H" = "512,384" ] || e2e_fail "the view is ${WIN_W}x$WIN_H, not half of 1024x768"
[ "$WIN_X,$WIN_Y" = "98,101" ] || e2e_fail "the view is at $WIN_X,$WIN_Y, not at its layout place"

# No file chosen: the caption is empty on the screen too, not the program's name in its place.
title=$(e2e_shown_title "$view")
[ -z "$title" ] || [ "$title" = '""' ] || e2e_fail "the view's caption reads $title with no file chosen"
wm_name=$(xprop -id "$view" WM_NAME | sed -n 's/^[^=]*= *//p')
[ -z "$wm_name" ] || [ "$wm_name" = '""' ] || e2e_fail "the view's WM_NAME reads $wm_name with no file chosen"

e2e_focus "$view"
xdotool key Escape
sleep 0.5
other_windows | grep -qx "$view" || e2e_fail "Esc closed the view"

# Modal: a click on the main window's File menu opens nothing.
e2e_click $((main_x + 20)) $((main_y + 10))
sleep 0.5
[ "$(other_windows | grep -vx "$view" | grep -c .)" -eq 0 ] || e2e_fail "the main window took input"
e2e_close_window "$view"
for _ in $(seq 50); do other_windows | grep -qx "$view" || break; sleep 0.1; done

# 取消 in the chooser: no file is chosen, and the view opens with an empty caption again.
e2e_focus "$MAIN_WID"
e2e_click_menu "$MAIN_WID" 1
e2e_click_menu_item 1
chooser=$(e2e_wait_window '^フォルダ選択$')
e2e_focus "$chooser"
xdotool key Return
e2e_wait_no_window '^フォルダ選択$'
open_view
[ -n "$view" ] || e2e_fail "no scroll view after 取消"
title=$(e2e_shown_title "$view")
[ -z "$title" ] || [ "$title" = '""' ] || e2e_fail "the view's caption reads $title after 取消"
echo "e2e: scroll view opens modally at half the screen, its caption empty"
