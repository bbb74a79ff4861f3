#!/usr/bin/env bash
# Files dragged from another program and dropped on the main window, through the X server's real
# drag and drop: both surfaces take a bitmap, whatever bytes its name holds; a file that is not one,
# or a FIFO, brings up one message; other data is refused; the chosen file and the remembered folder
# stay as they were.
source "$E2E_LIB" || exit 1
e2e_setup

files=$E2E_WORK/files
mkdir -p "$files"
bmp() { convert -size "$2" "xc:$3" -type TrueColor "BMP3:$files/$1"; }
bmp start.bmp 80x60 'rgb(0,0,255)'
bmp red.bmp 80x60 'rgb(255,0,0)'
bmp PHOTO.BMP 80x60 'rgb(0,255,0)'
bmp yellow.bmp 80x60 'rgb(255,255,0)'
cp "$files/yellow.bmp" "$files/photo.bmp.txt"
echo "not a picture" > "$files/x.bmp"
echo "notes" > "$files/notes.txt"
# A name in Shift_JIS (テスト.bmp), as an archive made on Japanese Windows unpacks it.
sjis=$files/$(printf '\x83\x65\x83\x58\x83\x67.bmp')
bmp "$(basename "$sjis")" 80x60 'rgb(255,0,255)'
mkfifo "$files/pipe.bmp"
conf=$(e2e_settings_file)
mkdir -p "$(dirname "$conf")"
printf '[Setting]\nFolder=/remembered/\n' > "$conf"

e2e_start_app
shot=$E2E_WORK/shot.png
SOURCE_PID=""
trap 'kill $SOURCE_PID 2>/dev/null || true; e2e_cleanup' EXIT

# Colour at the centre of the main window's client area (fit mode), or inside the picture box's
# top-left picture (actual-size mode).
shown() {
    e2e_geometry "$MAIN_WID"
    e2e_shot "$shot"
    if [ "$1" = fit ]; then
        e2e_pixel "$shot" $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H / 2 + 10))
    else
        e2e_pixel "$shot" $((WIN_X + 30)) $((WIN_Y + 60))
    fi
}

# Drags with a fresh source program; sets DROP_RESULT (the source's outcome) and DROP_MESSAGES.
drop() {
    local mode=$1 sx sy tx ty; shift
    "$E2E_BIN/pikomiru_dragsource" "$@" > "$E2E_WORK/source.log" 2>&1 &
    SOURCE_PID=$!
    local source_wid; source_wid=$(e2e_wait_window '^dragsource$')
    e2e_wait_painted "$source_wid"
    e2e_geometry "$source_wid"
    sx=$((WIN_X + WIN_W / 2)) sy=$((WIN_Y + WIN_H / 2))
    e2e_geometry "$MAIN_WID"
    if [ "$mode" = fit ]; then tx=$((WIN_X + WIN_W / 2)) ty=$((WIN_Y + WIN_H / 2)); else tx=$((WIN_X + 30)) ty=$((WIN_Y + 60)); fi
    e2e_drag "$sx" "$sy" "$tx" "$ty"
    for _ in $(seq 30); do grep -q '^result:' "$E2E_WORK/source.log" && break; sleep 0.1; done
    DROP_RESULT=$(sed -n 's/^result: //p' "$E2E_WORK/source.log" | tail -n1)
    DROP_MESSAGES=$(e2e_close_messages '^ピコミル$' 2)
    kill "$SOURCE_PID" 2>/dev/null || true
    wait "$SOURCE_PID" 2>/dev/null || true
    SOURCE_PID=""
    sleep 0.3
}

# expect NAME MODE RESULT MESSAGES COLOUR -- SOURCE ARGUMENTS
expect() {
    local name=$1 mode=$2 result=$3 messages=$4 colour=$5; shift 6
    drop "$mode" "$@"
    [ "$DROP_RESULT" = "$result" ] || e2e_fail "$name: the source saw '$DROP_RESULT', not '$result'"
    [ "$DROP_MESSAGES" = "$messages" ] || e2e_fail "$name: $DROP_MESSAGES messages, not $messages"
    local seen; seen=$(shown "$mode")
    [ "$seen" = "$colour" ] || e2e_fail "$name: the window shows $seen, not $colour"
    e2e_log "$name: ok ($result, $messages message(s), $seen)"
}

red=255,0,0 green=0,255,0 blue=0,0,255 magenta=255,0,255
expect "start" fit copy 0 "$blue" -- "$files/start.bmp"
expect "Shift_JIS name" fit copy 0 "$magenta" -- "$sjis"
expect "FIFO named like a bitmap" fit copy 1 "$magenta" -- "$files/pipe.bmp"
expect "start again" fit copy 0 "$blue" -- "$files/start.bmp"
expect "bitmap" fit copy 0 "$red" -- "$files/red.bmp"
expect "PHOTO.BMP" fit copy 0 "$green" -- "$files/PHOTO.BMP"
expect "text named x.bmp" fit copy 1 "$green" -- "$files/x.bmp"
expect "photo.bmp.txt" fit copy 1 "$green" -- "$files/photo.bmp.txt"
expect "plain text" fit none 0 "$green" -- --text "$files/red.bmp"
expect "first of several is not a bitmap" fit copy 1 "$green" -- "$files/notes.txt" "$files/red.bmp"
# The source still has every file: the drop was a copy.
for f in red.bmp PHOTO.BMP x.bmp photo.bmp.txt notes.txt; do [ -f "$files/$f" ] || e2e_fail "$f is gone"; done

# Actual-size mode shows the last dropped picture at once; a drop on the picture box fills both.
e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 2
sleep 0.5
[ "$(shown actual)" = "$green" ] || e2e_fail "actual-size mode does not show the dropped picture"
expect "bitmap on the picture box" actual copy 0 "$red" -- "$files/red.bmp"
e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 1
sleep 0.5
[ "$(shown fit)" = "$red" ] || e2e_fail "the stretched surface did not get the drop made in actual-size mode"

[ "$(e2e_setting Folder)" = "/remembered/" ] || e2e_fail "Folder changed to '$(e2e_setting Folder)'"
[ "$(xdotool getwindowname "$MAIN_WID")" = "ピコミル" ] || e2e_fail "the caption changed"

# SelectedFile is still empty: 決定 without a click opens nothing and stores no folder.
e2e_click_menu "$MAIN_WID" 1
e2e_click_menu_item 1
chooser=$(e2e_wait_window 'フォルダ選択')
e2e_wait_painted "$chooser"
e2e_geometry "$chooser"
# 決定 sits at 2280,2160 twips (152,144 pixels), 1455 x 255 twips large.
e2e_click $((WIN_X + 152 + 48)) $((WIN_Y + 144 + 8))
e2e_wait_no_window 'フォルダ選択'
sleep 0.3
[ "$(e2e_setting Folder)" = "/remembered/" ] || e2e_fail "Open stored '$(e2e_setting Folder)': SelectedFile was changed by a drop"
[ "$(shown fit)" = "$red" ] || e2e_fail "Open changed the picture"

e2e_close_window "$MAIN_WID"
e2e_wait_exit > "$E2E_WORK/exit"
[ "$(cat "$E2E_WORK/exit")" = 0 ] || e2e_fail "the program ended with $(cat "$E2E_WORK/exit")"
echo "e2e: drops from another program"
