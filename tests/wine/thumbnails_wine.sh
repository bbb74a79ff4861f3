#!/usr/bin/env bash
# The thumbnail window of the Windows program under Wine: with 表示(V) > プレビュー表示 on (stored in
# the registry), 開く on a folder of 11 bitmaps opens it captioned with the folder's Windows path; its
# first page shows the first bitmaps in order, 次 shows the 11th alone, and a click on that thumbnail
# puts it in the main window.
source "$WINE_LIB"
wine_setup

pics=$E2E_WORK/pics
mkdir -p "$pics"
colours=(200,30,30 30,160,40 40,60,200 220,200,40 160,40,180 40,180,180 240,140,30 120,120,120 90,40,20
    250,160,200 20,90,60)
for i in $(seq 1 11); do
    convert -size 48x36 "xc:rgb(${colours[i - 1]})" -type TrueColor "BMP3:$pics/pic$(printf %02d "$i").bmp"
done

cd "$pics"
wine_start_app
e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 3
for _ in $(seq 30); do [ "$(wine_setting Preview)" = On ] && break; sleep 0.2; done
[ "$(wine_setting Preview)" = On ] || e2e_fail "Preview in the registry is '$(wine_setting Preview)', not On"

# 開く: the first file of the chooser's list (the lists start in the current folder), then 決定.
e2e_focus "$MAIN_WID"
e2e_click_menu "$MAIN_WID" 1
e2e_click_menu_item 1
chooser=$(wine_wait_window '^フォルダ選択$')
e2e_wait_painted "$chooser"
e2e_focus "$chooser"
# Tab into a list makes its first row current without selecting it: End, then Home, selects it.
for key in Tab Tab End Home; do xdotool key "$key"; sleep 0.2; done
wine_wait_window "$(wine_regex "$(wine_path "$pics/pic01.bmp")")" > /dev/null
for key in Tab Tab space; do xdotool key "$key"; sleep 0.2; done

# The thumbnail window, at its designed inner size of 6135 x 2370 twips.
thumbs=$(wine_wait_window "$(wine_regex "$(wine_path "$pics")\\")")
e2e_wait_painted "$thumbs"
e2e_geometry "$thumbs"
tx=$WIN_X ty=$WIN_Y tw=$WIN_W
tpx() { echo $(($1 * tw / 6135)); } # twips of the window's design to pixels
# Without a window manager the window may lie on the main window: move it below.
e2e_geometry "$MAIN_WID"
xdotool windowmove "$thumbs" "$tx" $((WIN_Y + WIN_H + 10))
sleep 0.5
e2e_geometry "$thumbs"
tx=$WIN_X ty=$WIN_Y
shot=$E2E_WORK/thumbs.png
# Two rows of five cells, 1203 x 1018 twips at this size with gutters of 20; the first centred at 621,529.
slot_x() { echo $((tx + $(tpx $((621 + ($1 - 1) % 5 * 1223))))); }
slot_y() { echo $((ty + $(tpx $((529 + ($1 - 1) / 5 * 1038))))); }
e2e_expect_pixel "$shot" "$(slot_x 1)" "$(slot_y 1)" "${colours[0]}" "the first thumbnail shows"
for i in 2 5 6 10; do
    seen=$(e2e_pixel "$shot" "$(slot_x "$i")" "$(slot_y "$i")")
    [ "$seen" = "${colours[i - 1]}" ] || e2e_fail "thumbnail $i shows $seen, not ${colours[i - 1]}"
done

# 次: its left edge is that of the fourth column (3689 twips), its top 2096 twips; 1095 x 255.
e2e_click $((tx + $(tpx 4236))) $((ty + $(tpx 2223)))
e2e_expect_pixel "$shot" "$(slot_x 1)" "$(slot_y 1)" "${colours[10]}" "the first thumbnail after 次 shows"
[ "$(e2e_pixel "$shot" "$(slot_x 2)" "$(slot_y 2)")" != "${colours[1]}" ] || e2e_fail "the second slot still shows pic02"

# A click on it shows the 11th bitmap in the main window.
e2e_click "$(slot_x 1)" "$(slot_y 1)"
e2e_geometry "$MAIN_WID"
e2e_expect_pixel "$shot" $((WIN_X + 8)) $((WIN_Y + WIN_H - 8)) "${colours[10]}" "after the click the main window shows"
echo "wine e2e: thumbnail pages and a thumbnail click"
