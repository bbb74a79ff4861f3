#!/usr/bin/env bash
# What a screen reader on Linux is told (AT-SPI, on a private session bus): the main window's picture,
# every thumbnail, the chooser's lists and the About dialog's focusable objects are named.
if [ -z "${PIKOMIRU_ATSPI_SESSION:-}" ]; then
    PIKOMIRU_ATSPI_SESSION=1 exec dbus-run-session -- bash -e -o pipefail "$0" "$@"
fi
source "$E2E_LIB"
e2e_setup
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
tree=$(dirname "${BASH_SOURCE[0]}")/atspi_tree.py

pics=$E2E_WORK/pics
mkdir -p "$pics" "$(dirname "$(e2e_settings_file)")"
for name in a b c; do convert -size 16x12 'xc:rgb(40,90,200)' "BMP3:$pics/$name.bmp"; done
printf '[Setting]\nPreview=On\nFolder=%s/\n' "$pics" > "$(e2e_settings_file)"

# Lines of the tree, as the reader has it now.
read_tree() { /usr/bin/python3 "$tree" > "$E2E_WORK/tree.txt" || e2e_fail "no accessible tree"; }
expect_line() {
    grep -qF -- "$1" "$E2E_WORK/tree.txt" || { cat "$E2E_WORK/tree.txt" >&2; e2e_fail "no line '$1'"; }
}
# A focusable object of a window with no name, but those of Qt's own drop-down list.
unnamed_focusable() {
    awk -v top="$1" 'index($0, top) == 1 { inside = 1; next } inside && /^  \[/ { inside = 0 }
        inside && /\] "" focusable/ && !/\[list\] "" focusable/ && !/\[list item\]/' "$E2E_WORK/tree.txt"
}

e2e_start_app "$pics/b.bmp"
e2e_wait_window "^$pics/\$" > /dev/null
sleep 1
read_tree
# The main window's two surfaces, named by the file shown.
[ "$(grep -cF '[graphic] "b.bmp"' "$E2E_WORK/tree.txt")" -ge 2 ] || { cat "$E2E_WORK/tree.txt" >&2; e2e_fail "the main picture is not named b.bmp"; }
# The thumbnail window and each thumbnail, with its place.
expect_line "  [frame] \"$pics/\""
expect_line '[graphic] "a.bmp" description="1 / 3" focusable'
expect_line '[graphic] "b.bmp" description="2 / 3" focusable'
expect_line '[graphic] "c.bmp" description="3 / 3" focusable'
expect_line '[push button] "次" focusable'

# The chooser's lists.
e2e_focus "$MAIN_WID"
xdotool key alt+f
sleep 0.3
xdotool key o
chooser=$(e2e_wait_window '^フォルダ選択$')
sleep 1
read_tree
expect_line 'labelled-by="ドライブ"'
expect_line '[list] "フォルダ" focusable'
expect_line '[list] "ファイル" focusable'
expect_line '[list item] "pics" focusable'
[ -z "$(unnamed_focusable '  [dialog] "フォルダ選択"')" ] || e2e_fail "unnamed in the chooser: $(unnamed_focusable '  [dialog] "フォルダ選択"')"
e2e_focus "$chooser"
xdotool key Return
e2e_wait_no_window '^フォルダ選択$'

# The About dialog: its icon takes the focus and is named, as is every other focusable object.
e2e_focus "$MAIN_WID"
xdotool key alt+h
sleep 0.3
xdotool key v
about=$(e2e_wait_window 'ﾊﾞｰｼﾞｮﾝ情報$')
sleep 1
read_tree
expect_line '[graphic] "ピコミルのアイコン" focusable'
top=$(grep -m1 -o '^  \[dialog\] "[^"]*ﾊﾞｰｼﾞｮﾝ情報"' "$E2E_WORK/tree.txt")
[ -n "$top" ] || e2e_fail "no About dialog in the tree"
[ -z "$(unnamed_focusable "$top")" ] || e2e_fail "unnamed in the About dialog: $(unnamed_focusable "$top")"
e2e_focus "$about"
xdotool key Escape
echo "e2e: the pictures, thumbnails, lists and the About dialog are named for screen readers"
