#!/usr/bin/env bash
# ヘルプ(H) > バージョン(V) in the Windows program under Wine, and its ｼｽﾃﾑ情報(S)... button against the
# prefix's own registry, read afresh at each press: the program named by HKLM\SOFTWARE\Microsoft\Shared
# Tools\MSINFO "PATH" is started (from a folder whose name has a space, without arguments); without
# that value, MSINFO32.EXE in the folder named by "Shared Tools Location" "MSINFO"; with neither, the
# message box comes and nothing is started. The dialog stays open throughout.
source "$WINE_LIB"
wine_setup

mark=$PIKOMIRU_BIN_DIR/pikomiru_startmark.exe
[ -f "$mark" ] || e2e_fail "no $mark: build the Windows tests (scripts/build-windows --tests)"
named="$E2E_WORK/system tools/named"
located="$E2E_WORK/system tools/located"
mkdir -p "$named" "$located"
cp "$mark" "$named/sysinfo.exe"
cp "$mark" "$located/MSINFO32.EXE"
# It waits to be released before it ends; nothing here needs it to wait.
touch "$named/release" "$located/release"
program_key='HKLM\SOFTWARE\Microsoft\Shared Tools\MSINFO'
folder_key='HKLM\SOFTWARE\Microsoft\Shared Tools Location'
# Whatever Wine's own registry holds there is not this test's.
wine_reg delete "$program_key" /f 2> /dev/null || true
wine_reg delete "$folder_key" /f 2> /dev/null || true
wine_reg add "$program_key" /v PATH /t REG_SZ /d "$(wine_path "$named/sysinfo.exe")" /f
# Read only when PATH is missing: a folder that holds the tool as well.
wine_reg add "$folder_key" /v MSINFO /t REG_SZ /d "$(wine_path "$located")" /f

title='^ピコミルのﾊﾞｰｼﾞｮﾝ情報$'
wine_start_app
e2e_click_menu "$MAIN_WID" 3
e2e_click_menu_item 1
about=$(wine_wait_window "$title")
e2e_wait_painted "$about"
e2e_geometry "$about"
# 5730 x 3555 twips at 15 twips a pixel.
[ "$WIN_W" = 382 ] && [ "$WIN_H" = 237 ] || e2e_fail "the About dialog is ${WIN_W}x${WIN_H}, not 382x237"
e2e_focus "$about"

# Waits for a started mark in the folder; fails unless the tool saw no arguments.
expect_started() {
    for _ in $(seq 100); do [ -s "$1/started" ] && break; sleep 0.1; done
    [ -s "$1/started" ] || e2e_fail "$2 was not started"
    [ "$(tr -d '\r' < "$1/started")" = 0 ] || e2e_fail "$2 was started with $(cat "$1/started") arguments"
    e2e_windows "$title" > /dev/null || e2e_fail "the dialog closed after starting $2"
}

xdotool key alt+s
expect_started "$named" "the program named by PATH"
[ ! -e "$located/started" ] || e2e_fail "the folder's MSINFO32.EXE was started though PATH names a program"

# Without PATH: the folder's MSINFO32.EXE, clicked this time (cmdSysInfo, 4260,3075 twips, 1310 x 345).
# (Under Wine with no window manager, Alt+S is lost once the dialog has been clicked.)
wine_reg delete "$program_key" /v PATH /f
e2e_geometry "$about"
press_sysinfo() {
    local x=$((WIN_X + (4260 + 655) / 15)) y=$((WIN_Y + (3075 + 172) / 15))
    # mousemove --sync waits for the pointer to move: off the button first, for a second press.
    xdotool mousemove $((x - 20)) "$y"
    e2e_click "$x" "$y"
}
press_sysinfo
expect_started "$located" "MSINFO32.EXE in the folder of Shared Tools Location"

# Neither: the message box, titled like the main window, and nothing is started.
rm -f "$named/started" "$located/started"
wine_reg delete "$folder_key" /f
press_sysinfo
box=""
for _ in $(seq 100); do
    box=$(e2e_windows '^ピコミル$' 2> /dev/null | grep -vx "$MAIN_WID" | tail -n1 || true)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || e2e_fail "no message after ｼｽﾃﾑ情報 with neither registry value"
e2e_wait_painted "$box"
sleep 0.5
[ ! -e "$named/started" ] && [ ! -e "$located/started" ] || e2e_fail "a tool was started with neither value"
e2e_focus "$box"
xdotool key Return
for _ in $(seq 50); do e2e_windows '^ピコミル$' | grep -qx "$box" || break; sleep 0.1; done
e2e_windows '^ピコミル$' | grep -qx "$box" && e2e_fail "Enter did not close the message"
e2e_windows "$title" > /dev/null || e2e_fail "the dialog closed with the message"

# Esc presses OK.
e2e_focus "$about"
xdotool key Escape
e2e_wait_no_window "$title"
wine_quit
echo "wine e2e: About dialog, system information from PATH, from the folder, and the message"
