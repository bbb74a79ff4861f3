#!/usr/bin/env bash
# Files dragged from an X program (the Linux build's pikomiru_dragsource) onto the Windows program's
# window under Wine, which hands the XDND drop to the program as an OLE drop: a bitmap is shown, also
# one with a Japanese name; a text file named like a bitmap brings one message and leaves the picture;
# plain text is refused, and the next bitmap is taken again. Each accepted drop is a copy: the files
# stay. The picture showing at all says the drop came as OLE's: Qt takes no WM_DROPFILES.
source "$WINE_LIB"
source_program=${PIKOMIRU_HOST_BIN_DIR:-}/pikomiru_dragsource
[ -x "$source_program" ] || e2e_fail "no drag source at $source_program: build the Linux tree's \
pikomiru_dragsource (cmake --build build --target pikomiru_dragsource) or set PIKOMIRU_HOST_BIN_DIR"
wine_setup

files=$E2E_WORK/files
mkdir -p "$files"
bmp() { convert -size 80x60 "xc:rgb($2)" -type TrueColor "BMP3:$files/$1"; }
red=255,0,0 green=0,255,0 blue=0,0,255
bmp start.bmp "$blue"
bmp red.bmp "$red"
bmp テスト.bmp "$green"
echo "not a picture" > "$files/x.bmp"

wine_start_app "$(wine_path "$files/start.bmp")"
shot=$E2E_WORK/shot.png
SOURCE_PID=""
trap 'kill $SOURCE_PID 2>/dev/null || true; wine_cleanup' EXIT

shown() {
    e2e_geometry "$MAIN_WID"
    e2e_shot "$shot"
    e2e_pixel "$shot" $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H / 2 + 10))
}

# drop NAME RESULT MESSAGES COLOUR SOURCE-ARGUMENTS...: drags with a fresh source onto the middle of the
# main window; checks what the source saw, the number of message boxes and the colour shown.
drop() {
    local name=$1 result=$2 messages=$3 colour=$4 sx sy tx ty seen; shift 4
    "$source_program" "$@" > "$E2E_WORK/source.log" 2>&1 &
    SOURCE_PID=$!
    local source_wid; source_wid=$(e2e_wait_window '^dragsource$')
    e2e_wait_painted "$source_wid"
    e2e_geometry "$source_wid"
    sx=$((WIN_X + WIN_W / 2)) sy=$((WIN_Y + WIN_H / 2))
    e2e_geometry "$MAIN_WID"
    tx=$((WIN_X + WIN_W / 2)) ty=$((WIN_Y + WIN_H / 2))
    e2e_drag "$sx" "$sy" "$tx" "$ty"
    for _ in $(seq 50); do grep -q '^result:' "$E2E_WORK/source.log" && break; sleep 0.1; done
    seen=$(sed -n 's/^result: //p' "$E2E_WORK/source.log" | tail -n1)
    [ "$seen" = "$result" ] || e2e_fail "$name: the source saw '$seen', not '$result'"
    # A message comes within a second of the drop when one comes at all.
    seen=$(e2e_close_messages '^ピコミル$' $((messages > 0 ? 3 : 1)))
    [ "$seen" = "$messages" ] || e2e_fail "$name: $seen message(s), not $messages"
    kill "$SOURCE_PID" 2>/dev/null || true
    wait "$SOURCE_PID" 2>/dev/null || true
    SOURCE_PID=""
    for _ in $(seq 20); do [ "$(shown)" = "$colour" ] && break; sleep 0.1; done
    seen=$(shown)
    [ "$seen" = "$colour" ] || e2e_fail "$name: the window shows $seen, not $colour"
    e2e_log "$name: ok ($result, $messages message(s), $seen)"
}

[ "$(shown)" = "$blue" ] || e2e_fail "the command line's picture is not shown: $(shown)"
drop "bitmap" copy 0 "$red" "$files/red.bmp"
drop "Japanese name" copy 0 "$green" "$files/テスト.bmp"
drop "text named x.bmp" copy 1 "$green" "$files/x.bmp"
drop "plain text" none 0 "$green" --text "$files/red.bmp"
drop "bitmap again" copy 0 "$red" "$files/red.bmp"
for f in red.bmp テスト.bmp x.bmp; do [ -f "$files/$f" ] || e2e_fail "$f is gone: the drop was not a copy"; done
wine_quit
echo "wine e2e: drops from an X program"
