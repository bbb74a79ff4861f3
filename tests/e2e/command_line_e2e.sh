#!/usr/bin/env bash
# A path on the command line is opened as a file chosen through File, Open is: shown in both
# surfaces, its folder remembered, and the chosen file, so that a click on the picture opens the
# scroll view on it. A file that is not a bitmap, or a FIFO, gives the not-a-bitmap message and the
# window still comes up and paints.
source "$E2E_LIB"
e2e_setup

pics=$E2E_WORK/pics
mkdir -p "$pics"
convert -size 64x48 xc:'rgb(255,0,0)' -type TrueColor "BMP3:$pics/red.bmp"
echo "not a picture" > "$pics/x.bmp"
mkfifo "$pics/pipe.bmp"
# テスト.bmp in Shift_JIS: not UTF-8, opened by its bytes.
sjis=$pics/$(printf '\x83\x65\x83\x58\x83\x67.bmp')
convert -size 64x48 xc:'rgb(0,0,255)' -type TrueColor "BMP3:$sjis"

# Fit-to-window mode (the default): the stretched surface fills the client area with the picture.
e2e_start_app "$pics/red.bmp"
sleep 1
e2e_geometry "$MAIN_WID"
shot=$E2E_WORK/shot.png
e2e_shot "$shot"
colour=$(e2e_pixel "$shot" $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H - 10)))
[ "$colour" = "255,0,0" ] || e2e_fail "fit mode shows $colour, not the red picture"
[ "$(e2e_windows '^ピコミル$' | wc -l)" -eq 1 ] || e2e_fail "a message appeared for a bitmap"
e2e_expect_setting Folder "$pics/"
# Actual-size mode shows the same picture without loading it again: top-left 64 x 48.
e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 2
sleep 0.5
e2e_shot "$shot"
colour=$(e2e_pixel "$shot" $((WIN_X + WIN_W - 10)) $((WIN_Y + WIN_H - 10)))
[ "$colour" != "255,0,0" ] || e2e_fail "actual-size mode still fills the window"
# The file is the chosen one: a click on the picture opens the scroll view on it.
e2e_geometry "$MAIN_WID"
e2e_click $((WIN_X + 20)) $((WIN_Y + 20))
view=$(e2e_wait_window "^$pics/red.bmp\$")
e2e_wait_painted "$view"
e2e_close_window "$view"
e2e_wait_no_window "^$pics/red.bmp\$"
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
[ "$(e2e_setting Folder)" = "$pics/" ] && [ "$(e2e_setting Target)" = "Picture" ] || e2e_fail "settings changed"
e2e_quit
e2e_wait_exit > /dev/null

# A FIFO named like a bitmap is refused without being opened: nothing writes to it, and yet the
# window paints (e2e_start_app waits for that) and the message comes.
e2e_start_app "$pics/pipe.bmp"
[ "$(e2e_close_messages '^ピコミル$' 5)" = 1 ] || e2e_fail "no single message for a FIFO"
e2e_quit
e2e_wait_exit > /dev/null

# A Shift_JIS name opens, in actual-size mode from the run before: the blue picture at the top left.
e2e_start_app "$sjis"
e2e_geometry "$MAIN_WID"
e2e_expect_pixel "$shot" $((WIN_X + 20)) $((WIN_Y + 40)) "0,0,255" "the Shift_JIS-named picture shows"
[ "$(e2e_window_count '^ピコミル$')" -eq 1 ] || e2e_fail "a message appeared for a Shift_JIS name"
e2e_quit
e2e_wait_exit > /dev/null
echo "e2e: command-line path opened as a chosen file"
