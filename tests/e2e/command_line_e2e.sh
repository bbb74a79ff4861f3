#!/usr/bin/env bash
# A path on the command line is shown as a dropped file would be: in both surfaces, with the
# not-a-bitmap message for a file that is not one, and no setting changed.
source "$E2E_LIB"
e2e_setup

pics=$E2E_WORK/pics
mkdir -p "$pics"
convert -size 64x48 xc:'rgb(255,0,0)' -type TrueColor "BMP3:$pics/red.bmp"
echo "not a picture" > "$pics/x.bmp"

# Fit-to-window mode (the default): the stretched surface fills the client area with the picture.
e2e_start_app "$pics/red.bmp"
sleep 1
e2e_geometry "$MAIN_WID"
shot=$E2E_WORK/shot.png
e2e_shot "$shot"
colour=$(e2e_pixel "$shot" $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H - 10)))
[ "$colour" = "255,0,0" ] || e2e_fail "fit mode shows $colour, not the red picture"
[ "$(e2e_windows '^ピコミル$' | wc -l)" -eq 1 ] || e2e_fail "a message appeared for a bitmap"
# Actual-size mode shows the same picture without loading it again: top-left 64 x 48.
e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 2
sleep 0.5
e2e_shot "$shot"
colour=$(e2e_pixel "$shot" $((WIN_X + WIN_W - 10)) $((WIN_Y + WIN_H - 10)))
[ "$colour" != "255,0,0" ] || e2e_fail "actual-size mode still fills the window"
e2e_geometry "$MAIN_WID"
[ -z "$(e2e_setting Folder)" ] || e2e_fail "Folder was stored"
e2e_quit
e2e_wait_exit > /dev/null

# A text file named like a bitmap: one message, which a key press closes.
e2e_start_app "$pics/x.bmp" --unknown-option
for _ in $(seq 50); do
    [ "$(e2e_windows '^ピコミル$' | wc -l)" -ge 2 ] && break
    sleep 0.1
done
boxes=$(e2e_windows '^ピコミル$' | grep -v "^$MAIN_WID\$" || true)
[ "$(echo "$boxes" | grep -c .)" -eq 1 ] || e2e_fail "expected one message box, saw: $boxes"
grep -q "unknown option --unknown-option" "$E2E_WORK/app.log" || e2e_fail "no usage line for the unknown option"
e2e_focus "$boxes"
xdotool key Return
sleep 0.5
[ "$(e2e_windows '^ピコミル$' | wc -l)" -eq 1 ] || e2e_fail "the message did not close"
[ "$(e2e_setting Folder)" = "" ] && [ "$(e2e_setting Target)" = "Picture" ] || e2e_fail "settings changed"
echo "e2e: command-line path shown as a drop"
