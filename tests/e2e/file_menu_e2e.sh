#!/usr/bin/env bash
# File, Open through the real chooser with the preview flag set, File, Print answered through the
# real message boxes with no printer, and the main window's close taking the thumbnail window along.
source "$E2E_LIB" || exit 1
e2e_setup
# No print service: Qt finds no printer.
export CUPS_SERVER=$E2E_WORK/no-cups.sock

pics=$E2E_WORK/pics
mkdir -p "$pics"
convert -size 80x60 'xc:rgb(255,0,0)' -type TrueColor "BMP3:$pics/a.bmp"
convert -size 80x60 'xc:rgb(0,255,0)' -type TrueColor "BMP3:$pics/b.bmp"
conf=$(e2e_settings_file)
mkdir -p "$(dirname "$conf")"
printf '[Setting]\nPreview=On\nFolder=%s/\n' "$pics" > "$conf"
shot=$E2E_WORK/shot.png

e2e_start_app
visible_titles() { for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool getwindowname "$w"; done; }

# 開く: the chooser opens in the remembered folder; a click on the first file and 決定.
e2e_click_menu "$MAIN_WID" 1
e2e_click_menu_item 1
chooser=$(e2e_wait_window '^フォルダ選択$')
e2e_wait_painted "$chooser"
sleep 0.5
e2e_shot "$E2E_WORK/chooser.png"
e2e_geometry "$chooser"
[ "$WIN_W" = 256 ] && [ "$WIN_H" = 169 ] || e2e_fail "the chooser is ${WIN_W}x${WIN_H}, not 3840 x 2535 twips"
# File1 starts at 1920,120 twips (128,8 pixels): its first line.
e2e_click $((WIN_X + 128 + 30)) $((WIN_Y + 8 + 8))
for _ in $(seq 30); do [ "$(xdotool getwindowname "$chooser")" = "$pics/a.bmp" ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$chooser")" = "$pics/a.bmp" ] || e2e_fail "the caption is '$(xdotool getwindowname "$chooser")'"
e2e_click $((WIN_X + 152 + 48)) $((WIN_Y + 144 + 8))
e2e_wait_no_window 'フォルダ選択'

# The thumbnail window is loaded for the new folder; the picture is in the main window.
for _ in $(seq 50); do visible_titles | grep -qxF "$pics/" && break; sleep 0.1; done
visible_titles | grep -qxF "$pics/" || e2e_fail "no thumbnail window for $pics/: $(visible_titles | tr '\n' '|')"
# Without a window manager it may lie over the main window: move it aside.
for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    [ "$(xdotool getwindowname "$w")" = "$pics/" ] && xdotool windowmove "$w" 600 420
done
[ "$(e2e_setting Folder)" = "$pics/" ] || e2e_fail "Folder is '$(e2e_setting Folder)'"
sleep 0.5
e2e_geometry "$MAIN_WID"
e2e_shot "$shot"
[ "$(e2e_pixel "$shot" $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H / 2 + 10)))" = 255,0,0 ] || e2e_fail "the opened picture is not shown"

# 印刷, answered No with Esc: nothing follows. Then Yes with Enter: there is no printer, which is said.
e2e_focus "$MAIN_WID"
e2e_click_menu "$MAIN_WID" 1
e2e_click_menu_item 2
for _ in $(seq 50); do [ "$(e2e_window_count '^ピコミル$')" -gt 1 ] && break; sleep 0.1; done
box=$(e2e_windows '^ピコミル$' | grep -vx "$MAIN_WID" | tail -n1)
[ -n "$box" ] || e2e_fail "no print question"
e2e_focus "$box"
xdotool key Escape
sleep 1
[ "$(e2e_window_count '^ピコミル$')" = 1 ] || e2e_fail "something followed No"

e2e_click_menu "$MAIN_WID" 1
e2e_click_menu_item 2
[ "$(e2e_close_messages '^ピコミル$' 5)" = 2 ] || e2e_fail "Yes without a printer did not give the question and one message"
kill -0 "$APP_PID" || e2e_fail "the program ended after printing"

# The main window's close takes the thumbnail window with it, and the program ends with 0.
e2e_close_window "$MAIN_WID"
e2e_wait_exit > "$E2E_WORK/exit"
[ "$(cat "$E2E_WORK/exit")" = 0 ] || e2e_fail "the program ended with $(cat "$E2E_WORK/exit")"
echo "e2e: open, print and close from the File menu"
