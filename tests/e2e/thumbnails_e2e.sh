#!/usr/bin/env bash
# With プレビュー表示 on, ファイル(F) > 開く(O) through the chooser on a folder of 11 bitmaps opens the
# thumbnail window; 次 shows the 11th bitmap alone, and clicking it puts it in the main window.
set -euo pipefail
source "$E2E_LIB"
e2e_setup

# Eleven bitmaps of one colour each; the chooser opens in their folder, remembered from before.
pics=$E2E_WORK/pics
mkdir -p "$pics" "$XDG_CONFIG_HOME/Pikomiru"
colours=(200,30,30 30,160,40 40,60,200 220,200,40 160,40,180 40,180,180 240,140,30 120,120,120 90,40,20
    250,160,200 20,90,60)
for i in $(seq 1 11); do
    convert -size 48x36 "xc:rgb(${colours[i - 1]})" "BMP3:$pics/pic$(printf %02d "$i").bmp"
done
printf '[Setting]\nFolder=%s/\n' "$pics" > "$(e2e_settings_file)"

e2e_start_app
e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 3
e2e_expect_setting Preview On

# ファイル > 開く: the chooser. Click the first name of its file list, then 決定.
e2e_click_menu "$MAIN_WID" 1
e2e_click_menu_item 1
chooser=$(e2e_wait_window '^フォルダ選択$')
e2e_wait_painted "$chooser"
e2e_geometry "$chooser"
px() { echo $(( $1 * WIN_W / 3840 )); } # twips of the chooser's design to pixels
shot=$E2E_WORK/chooser.png
e2e_shot "$shot"
# Inside the list's frame and left of its scroll bar; the rows of names touch, so take the top of the
# first one.
list_x=$((WIN_X + $(px 1920) + 4)) list_y=$((WIN_Y + $(px 120) + 3)) list_w=$(($(px 1815) / 2))
list_h=$(($(px 1890) - 6))
top=$(e2e_text_runs "$shot" "$list_x" "$list_y" "$list_w" "$list_h" y 0 | awk 'NR == 1 { print $1 }')
[ -n "$top" ] || e2e_fail "no file in the chooser's list"
e2e_click $((list_x + list_w / 2)) $((list_y + top + 4))
e2e_wait_window "^$pics/pic01.bmp\$" > /dev/null
e2e_click $((WIN_X + $(px 3007))) $((WIN_Y + $(px 2287)))
e2e_wait_no_window "^$pics/pic01.bmp\$"

# The thumbnail window of the folder, at its designed inner size of 6135 x 2370 twips.
thumbs=$(e2e_wait_window "^$pics/\$")
e2e_wait_painted "$thumbs"
e2e_geometry "$thumbs"
tx=$WIN_X ty=$WIN_Y tw=$WIN_W
tpx() { echo $(( $1 * tw / 6135 )); }
[ "$(e2e_setting Folder)" = "$pics/" ] || e2e_fail "Folder is '$(e2e_setting Folder)'"

# A point of the main window's picture that the thumbnail window does not cover.
e2e_geometry "$MAIN_WID"
mx=$((WIN_X + 8)) my=$((WIN_Y + WIN_H - 8))
[ "$mx" -lt "$tx" ] || e2e_fail "the thumbnail window covers the main window's left edge"
shot=$E2E_WORK/opened.png
e2e_shot "$shot"
[ "$(e2e_pixel "$shot" "$mx" "$my")" = "${colours[0]}" ] ||
    e2e_fail "main window shows $(e2e_pixel "$shot" "$mx" "$my") after Open, not ${colours[0]}"

# 次: its left edge is that of the fourth column (3689 twips), its top 2096 twips; 1095 x 255.
e2e_click $((tx + $(tpx 4236))) $((ty + $(tpx 2223)))
thumb_x=$((tx + $(tpx 621))) thumb_y=$((ty + $(tpx 529)))
second_x=$((tx + $(tpx 1844)))
shot=$E2E_WORK/next.png
e2e_expect_pixel "$shot" "$thumb_x" "$thumb_y" "${colours[10]}" "first thumbnail after 次 shows"
[ "$(e2e_pixel "$shot" "$second_x" "$thumb_y")" != "${colours[1]}" ] || e2e_fail "second slot still shows pic02"

# The thumbnail click shows the 11th bitmap in the main window.
e2e_click "$thumb_x" "$thumb_y"
e2e_expect_pixel "$E2E_WORK/clicked.png" "$mx" "$my" "${colours[10]}" "after the click the main window shows"
[ "$(e2e_setting Folder)" = "$pics/" ] || e2e_fail "the click changed Folder to '$(e2e_setting Folder)'"
echo "e2e: thumbnail page, next page and thumbnail click"
