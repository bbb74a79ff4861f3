#!/usr/bin/env bash
# Real key presses and wheel turns in the main window show the next and previous bitmap of the shown
# picture's folder, in the thumbnail window's order, and stop at either end; what was chosen and
# remembered stays.
set -euo pipefail
source "$E2E_LIB"
e2e_setup

# Numbers by value: pic2 comes before pic10. The text file and the PNG are not listed.
pics=$E2E_WORK/pics
mkdir -p "$pics"
names=(pic1 pic2 pic10 Pic11)
colours=(200,30,30 30,160,40 40,60,200 220,200,40)
for i in "${!names[@]}"; do
    convert -size 48x36 "xc:rgb(${colours[i]})" "BMP3:$pics/${names[i]}.bmp"
done
echo "not a picture" > "$pics/pic3.txt"
convert -size 48x36 "xc:rgb(0,0,0)" "$pics/pic10a.png"

e2e_start_app "$pics/pic2.bmp"
e2e_expect_setting Folder "$pics/"
e2e_geometry "$MAIN_WID"
px=$((WIN_X + WIN_W / 2)) py=$((WIN_Y + WIN_H - 10))
shot=$E2E_WORK/shot.png
e2e_expect_pixel "$shot" "$px" "$py" "${colours[1]}" "after start the window shows"
e2e_focus "$MAIN_WID"

# key: xdotool's name for it; then the picture expected after it.
step() {
    xdotool key "$1"
    e2e_expect_pixel "$shot" "$px" "$py" "${colours[$2]}" "after $1 the window shows"
}
step Right 2
step Down 3
# At the end nothing happens, and it does not wrap round: Left comes back from where it stopped.
xdotool key Next
sleep 1
step Left 2
step Page_Up 1
step Up 0
xdotool key Left
sleep 1
step Right 1

# The wheel: turned down (button 5) the next picture, up (button 4) the previous one.
xdotool mousemove --sync "$px" $((py - 20))
xdotool click 5
e2e_expect_pixel "$shot" "$px" "$py" "${colours[2]}" "after the wheel turned down the window shows"
xdotool click 4
xdotool click 4
e2e_expect_pixel "$shot" "$px" "$py" "${colours[0]}" "after the wheel turned up twice the window shows"

# As a thumbnail click: the remembered folder and the caption stay, and no message came.
[ "$(e2e_setting Folder)" = "$pics/" ] || e2e_fail "Folder is '$(e2e_setting Folder)'"
[ "$(e2e_window_count '^ピコミル$')" -eq 1 ] || e2e_fail "a message came up, or the caption changed"
e2e_quit
e2e_wait_exit > /dev/null
echo "e2e: next and previous picture by keys and wheel"
