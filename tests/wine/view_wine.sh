#!/usr/bin/env bash
# The Windows program under Wine with a bitmap named on its command line (a Windows path on drive Z:):
# the main window paints it stretched over the client area with its four quadrants in place; 画像サイズ
# に合わせる shows it at its own size in the top-left corner, and the choice is stored in the
# registry; a click on the picture opens the scroll view on the file, which shows it too. The window
# carries the program's icon: its 32-pixel picture is that of data/icons.
source "$WINE_LIB"
wine_setup

tl=200,30,30 tr=30,160,40 bl=40,60,200 br=220,200,40
pics=$E2E_WORK/pics
mkdir -p "$pics"
pic=$pics/quadrants.bmp
wine_quadrants "$pic" 120 80 "$tl" "$tr" "$bl" "$br"
shot=$E2E_WORK/shot.png

wine_start_app "$(wine_path "$pic")"
e2e_geometry "$MAIN_WID"
mx=$WIN_X my=$WIN_Y mw=$WIN_W mh=$WIN_H
# Fit mode: the picture's top is just below the menu bar, its quadrants halves of the area below.
e2e_expect_pixel "$shot" $((mx + mw / 4)) $((my + mh - 10)) "$bl" "fit mode: the bottom-left quadrant shows"
top=$(wine_first_row "$shot" $((mx + mw / 4)) "$my" "$tl") || e2e_fail "fit mode: no top-left quadrant in column $((mw / 4))"
[ $((top - my)) -lt 40 ] || e2e_fail "fit mode: the picture starts $((top - my)) pixels down"
half=$(((my + mh - top) / 2))
check() { # check MODE X Y COLOUR WHAT
    local seen; seen=$(e2e_pixel "$shot" "$2" "$3")
    [ "$seen" = "$4" ] || e2e_fail "$1: $5 is $seen, not $4"
}
check fit $((mx + mw / 4)) $((top + half / 2)) "$tl" "the top-left quarter"
check fit $((mx + mw * 3 / 4)) $((top + half / 2)) "$tr" "the top-right quarter"
check fit $((mx + mw * 3 / 4)) $((top + half * 3 / 2)) "$br" "the bottom-right quarter"
# Stretched: the top-left quadrant reaches past the picture's own 60 pixels.
check fit $((mx + mw / 2 - 8)) $((top + 8)) "$tl" "the top-left quadrant's right edge"
[ -z "$(wine_setting Target)" ] || e2e_fail "a view mode was stored before any choice"

# _NET_WM_ICON: width, height and ARGB pixels, for each size Wine gives. Every opaque pixel of the
# 32-pixel one is that of the PNG.
convert "$PIKOMIRU_SOURCE_DIR/data/icons/hicolor/32x32/apps/pikomiru.png" -depth 8 rgba:- | od -An -v -tu1 |
    tr -s ' ' '\n' | sed '/^$/d' > "$E2E_WORK/icon.png.bytes"
for _ in $(seq 50); do
    xprop -notype -id "$MAIN_WID" 32c _NET_WM_ICON > "$E2E_WORK/icon.prop" 2>/dev/null || true
    grep -q '= 32, 32,' "$E2E_WORK/icon.prop" && break
    sleep 0.1
done
sed 's/^[^=]*= //' "$E2E_WORK/icon.prop" | tr ',' '\n' | tr -d ' ' | sed '/^$/d' |
    awk 'FNR == NR { png[FNR - 1] = $1; next }
        FNR == 1 && $1 == 32 { w = 32 }
        FNR == 2 && w == 32 && $1 == 32 { h = 32 }
        FNR > 2 && h == 32 && FNR - 3 < 1024 {
            i = FNR - 3; p = $1; a = int(p / 16777216) % 256
            r = int(p / 65536) % 256; g = int(p / 256) % 256; b = p % 256
            if (a == 255 && png[4 * i + 3] == 255) {
                opaque++
                if (r != png[4 * i] || g != png[4 * i + 1] || b != png[4 * i + 2]) differing++
            }
        }
        END { if (h != 32 || opaque < 300 || differing > 0) { print "size " w "x" h ", " opaque " opaque, " differing+0 " differing"; exit 1 } }' \
        "$E2E_WORK/icon.png.bytes" - > "$E2E_WORK/icon.result" ||
    e2e_fail "the window's 32-pixel icon is not the program's: $(cat "$E2E_WORK/icon.result")"

# 表示(V) > 画像サイズに合わせる: 120 x 80 at the top left, and the rest of the window is not the picture.
e2e_focus "$MAIN_WID"
e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 2
for _ in $(seq 30); do
    e2e_shot "$shot"
    [ "$(e2e_pixel "$shot" $((mx + mw - 10)) $((my + mh - 10)))" != "$br" ] && break
    sleep 0.1
done
[ "$(e2e_pixel "$shot" $((mx + mw - 10)) $((my + mh - 10)))" != "$br" ] || e2e_fail "actual size: the window is still filled"
atop=$(wine_first_row "$shot" $((mx + 20)) "$my" "$tl") || e2e_fail "actual size: no top-left quadrant at the left"
check actual $((mx + 20)) $((atop + 20)) "$tl" "the top-left quadrant"
check actual $((mx + 90)) $((atop + 20)) "$tr" "the top-right quadrant"
check actual $((mx + 20)) $((atop + 60)) "$bl" "the bottom-left quadrant"
check actual $((mx + 90)) $((atop + 60)) "$br" "the bottom-right quadrant"
[ "$(e2e_pixel "$shot" $((mx + 130)) $((atop + 20)))" != "$tr" ] || e2e_fail "actual size: the picture is wider than 120 pixels"
[ "$(e2e_pixel "$shot" $((mx + 20)) $((atop + 90)))" != "$bl" ] || e2e_fail "actual size: the picture is taller than 80 pixels"
[ "$(wine_setting Target)" = Picture ] || e2e_fail "Target in the registry is '$(wine_setting Target)', not Picture"

# A click on the picture opens the scroll view, captioned with the file's Windows path, showing it
# from its top-left corner.
e2e_click $((mx + 30)) $((atop + 30))
view=$(wine_wait_window "$(wine_regex "$(wine_path "$pic")")")
e2e_wait_painted "$view"
e2e_geometry "$view"
vx=$WIN_X vy=$WIN_Y
e2e_expect_pixel "$shot" $((vx + 20)) $((vy + 20)) "$tl" "the scroll view's top-left"
check "scroll view" $((vx + 90)) $((vy + 60)) "$br" "the picture's bottom-right quadrant"
echo "wine e2e: command-line bitmap in both display modes and the scroll view"
