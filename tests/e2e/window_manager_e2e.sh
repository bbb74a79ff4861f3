#!/usr/bin/env bash
# Under a window manager (openbox), which frames windows only once they are shown: the picture box
# of actual-size mode lies wholly inside the framed window, border included; the thumbnail window
# opens beside the main window, hiding nothing of it, and on the screen with the main window
# maximised; the chooser, minimised by the window manager, comes back at once.
source "$E2E_LIB"
e2e_setup
e2e_start_wm

pics=$E2E_WORK/pics
mkdir -p "$pics" "$XDG_CONFIG_HOME/Pikomiru"
convert -size 48x36 'xc:rgb(200,30,30)' "BMP3:$pics/red.bmp"

# Waits until a window has a frame and stays where it is for a moment; sets WIN_* and FRAME_*.
wait_framed() {
    local last="" now
    for _ in $(seq 50); do
        e2e_framed_geometry "$1"
        now="$FRAME_X $FRAME_Y $FRAME_W $FRAME_H $WIN_W $WIN_H"
        [ "$FRAME_W" != "$WIN_W" ] && [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.1
    done
    e2e_fail "window $1 never settled in a frame"
}

# Actual-size mode with no picture: the box covers the inner area, and its border is drawn along the
# inner area's right and bottom edges as along the others.
printf '[Setting]\nTarget=Picture\n' > "$(e2e_settings_file)"
e2e_start_app
wait_framed "$MAIN_WID"
sleep 0.3
shot=$E2E_WORK/picture.png
e2e_shot "$shot"
inside=$(e2e_pixel "$shot" $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H / 2)))
right=$(e2e_pixel "$shot" $((WIN_X + WIN_W - 1)) $((WIN_Y + WIN_H / 2)))
bottom=$(e2e_pixel "$shot" $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H - 1)))
[ "$right" != "$inside" ] || e2e_fail "no border on the inner area's right edge: the picture box runs past it"
[ "$bottom" != "$inside" ] || e2e_fail "no border on the inner area's bottom edge: the picture box runs past it"
e2e_close_window "$MAIN_WID"
e2e_wait_exit > /dev/null

# A file opened with プレビュー表示 on: the thumbnail window opens beside the main window (there is
# room on its right on this screen), covering none of it, on the screen.
printf '[Setting]\nPreview=On\n' > "$(e2e_settings_file)"
e2e_start_app "$pics/red.bmp"
wait_framed "$MAIN_WID"
main="$FRAME_X $FRAME_Y $FRAME_W $FRAME_H"
thumbs=$(e2e_wait_window "^$pics/\$")
wait_framed "$thumbs"
read -r mx my mw mh <<< "$main"
e2e_log "main window's frame $mw x $mh at $mx,$my; thumbnail window's $FRAME_W x $FRAME_H at $FRAME_X,$FRAME_Y"
[ $((FRAME_X + FRAME_W)) -le "$mx" ] || [ "$FRAME_X" -ge $((mx + mw)) ] ||
    [ $((FRAME_Y + FRAME_H)) -le "$my" ] || [ "$FRAME_Y" -ge $((my + mh)) ] ||
    e2e_fail "the thumbnail window covers the main window"
read -r screen_w screen_h <<< "$(xdotool getdisplaygeometry)"
[ "$FRAME_X" -ge 0 ] && [ "$FRAME_Y" -ge 0 ] && [ $((FRAME_X + FRAME_W)) -le "$screen_w" ] &&
    [ $((FRAME_Y + FRAME_H)) -le "$screen_h" ] || e2e_fail "the thumbnail window is not wholly on the screen"
e2e_close_window "$MAIN_WID"
e2e_wait_exit > /dev/null

# The main window maximised (a double click on its title bar), then 開く with プレビュー表示 on: the
# thumbnail window's frame lies wholly on the screen, though the maximised window's frame has no
# borders that the new window's would match.
printf '[Setting]\nPreview=On\nFolder=%s/\n' "$pics" > "$(e2e_settings_file)"
e2e_start_app
wait_framed "$MAIN_WID"
xdotool mousemove --sync $((FRAME_X + FRAME_W / 2)) $((FRAME_Y + 4)) click --repeat 2 --delay 100 1
for _ in $(seq 50); do
    xprop -id "$MAIN_WID" _NET_WM_STATE | grep -q MAXIMIZED_VERT && break
    sleep 0.1
done
xprop -id "$MAIN_WID" _NET_WM_STATE | grep -q MAXIMIZED_VERT || e2e_fail "the main window did not maximise"
sleep 0.5
e2e_focus "$MAIN_WID"
xdotool key alt+f
sleep 0.3
xdotool key o
chooser=$(e2e_wait_window '^フォルダ選択$')
wait_framed "$chooser"

# Minimised by the window manager, which hides its owner with it: it is back on the screen at once.
xdotool windowminimize "$chooser"
back=""
for _ in $(seq 50); do
    sleep 0.1
    xwininfo -id "$chooser" | grep -q 'IsViewable' && ! xprop -id "$chooser" _NET_WM_STATE | grep -q HIDDEN &&
        back=yes && break
done
[ -n "$back" ] || e2e_fail "the minimised chooser stayed hidden"
wait_framed "$chooser"

# File1's first line (File1 at 1920,120 twips: 128,8 pixels), then 決定.
e2e_click $((WIN_X + 128 + 30)) $((WIN_Y + 8 + 8))
for _ in $(seq 30); do [ "$(xdotool getwindowname "$chooser")" = "$pics/red.bmp" ] && break; sleep 0.1; done
e2e_click $((WIN_X + 152 + 48)) $((WIN_Y + 144 + 8))
e2e_wait_no_window '^フォルダ選択$'
thumbs=$(e2e_wait_window "^$pics/\$")
wait_framed "$thumbs"
e2e_log "maximised: thumbnail window's frame $FRAME_W x $FRAME_H at $FRAME_X,$FRAME_Y"
[ "$FRAME_X" -ge 0 ] && [ "$FRAME_Y" -ge 0 ] && [ $((FRAME_X + FRAME_W)) -le "$screen_w" ] &&
    [ $((FRAME_Y + FRAME_H)) -le "$screen_h" ] ||
    e2e_fail "with the main window maximised the thumbnail window is not wholly on the screen"
echo "e2e: picture box and thumbnail window placed right under a window manager"
