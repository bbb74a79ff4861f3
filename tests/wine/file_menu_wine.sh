#!/usr/bin/env bash
# ファイル(F) > 開く(O) in the Windows program under Wine: the chooser opens in the folder the program
# was started in (on drive Z:), a bitmap is chosen with the keyboard alone (Tab to the file list,
# End and Home to its first name, Down to the second, Tab to 決定, Space), and the main window shows it stretched and then, after
# 画像サイズに合わせる, at its own size; the folder is stored in the registry with its backslash.
source "$WINE_LIB"
wine_setup

pics=$E2E_WORK/pics
mkdir -p "$pics/sub"
wine_quadrants "$pics/a.bmp" 100 60 250,250,250 250,250,250 250,250,250 250,250,250
tl=200,30,30 tr=30,160,40 bl=40,60,200 br=220,200,40
wine_quadrants "$pics/b.bmp" 100 60 "$tl" "$tr" "$bl" "$br"
wine_quadrants "$pics/c.bmp" 100 60 0,0,0 0,0,0 0,0,0 0,0,0
wine_quadrants "$pics/sub/d.bmp" 100 60 0,0,0 0,0,0 0,0,0 0,0,0
echo "not listed" > "$pics/notes.txt"
shot=$E2E_WORK/shot.png

# The chooser's lists start in the program's current folder.
cd "$pics"
wine_start_app
e2e_geometry "$MAIN_WID"
mx=$WIN_X my=$WIN_Y mw=$WIN_W mh=$WIN_H

e2e_click_menu "$MAIN_WID" 1
e2e_click_menu_item 1
chooser=$(wine_wait_window '^フォルダ選択$')
e2e_wait_painted "$chooser"
e2e_focus "$chooser"
# The drive list has the focus; the folder list, then the file list follow it. Tab makes the list's
# first row current without selecting it: End, then Home selects it, Down the next.
for key in Tab Tab End Home Down; do xdotool key "$key"; sleep 0.2; done
chosen=$(wine_path "$pics/b.bmp")
wine_wait_window "$(wine_regex "$chosen")" > /dev/null
# 取消 follows the file list, 決定 follows 取消.
for key in Tab Tab space; do xdotool key "$key"; sleep 0.2; done
e2e_wait_no_window "$(wine_regex "$chosen")"

e2e_expect_pixel "$shot" $((mx + mw * 3 / 4)) $((my + mh - 10)) "$br" "fit mode after 開く: the bottom-right quarter"
top=$(wine_first_row "$shot" $((mx + mw / 4)) "$my" "$tl") || e2e_fail "fit mode after 開く: no top-left quadrant"
half=$(((my + mh - top) / 2))
[ "$(e2e_pixel "$shot" $((mx + mw * 3 / 4)) $((top + half / 2)))" = "$tr" ] || e2e_fail "fit mode after 開く: the top-right quarter"
# Stretched: the top-left colour reaches well past the picture's own 50 pixels.
[ "$(e2e_pixel "$shot" $((mx + mw / 2 - 8)) $((top + 8)))" = "$tl" ] || e2e_fail "fit mode after 開く: the picture is not stretched"
folder=$(wine_setting Folder)
[ "$folder" = "$(wine_path "$pics")\\" ] || e2e_fail "Folder in the registry is '$folder', not $(wine_path "$pics")\\"

# 画像サイズに合わせる: 100 x 60 at the top left, the rest of the client area not the picture.
e2e_focus "$MAIN_WID"
e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 2
for _ in $(seq 30); do
    e2e_shot "$shot"
    [ "$(e2e_pixel "$shot" $((mx + mw * 3 / 4)) $((my + mh - 10)))" != "$br" ] && break
    sleep 0.1
done
[ "$(e2e_pixel "$shot" $((mx + mw * 3 / 4)) $((my + mh - 10)))" != "$br" ] || e2e_fail "actual size: the window is still filled"
atop=$(wine_first_row "$shot" $((mx + 20)) "$my" "$tl") || e2e_fail "actual size: no top-left quadrant at the left"
for point in "20 10 $tl" "75 10 $tr" "20 45 $bl" "75 45 $br"; do
    read -r dx dy colour <<< "$point"
    [ "$(e2e_pixel "$shot" $((mx + dx)) $((atop + dy)))" = "$colour" ] ||
        e2e_fail "actual size: $(e2e_pixel "$shot" $((mx + dx)) $((atop + dy))) at $dx,$dy of the picture, not $colour"
done
[ "$(e2e_pixel "$shot" $((mx + 110)) $((atop + 10)))" != "$tr" ] || e2e_fail "actual size: the picture is wider than 100 pixels"
[ "$(e2e_pixel "$shot" $((mx + 20)) $((atop + 70)))" != "$bl" ] || e2e_fail "actual size: the picture is taller than 60 pixels"

wine_quit
echo "wine e2e: 開く through the chooser by keyboard, shown in both display modes"
