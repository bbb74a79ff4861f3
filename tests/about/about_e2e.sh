#!/usr/bin/env bash
# Help > バージョン(V) in the real program: the dialog's size, Alt+S starting the tool that the
# registry file names, the message when there is none, and Esc and Enter closing the dialog.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
e2e_setup

tool="$E2E_WORK/system tools"
mkdir -p "$tool" "$XDG_CONFIG_HOME/Pikomiru"
printf '#!/bin/sh\necho "$#" > "%s/started"\n' "$E2E_WORK" > "$tool/MSINFO32.EXE"
chmod +x "$tool/MSINFO32.EXE"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n"MSINFO"="%s"\r\n' \
    "$tool" > "$XDG_CONFIG_HOME/Pikomiru/registry.reg"

title='^ピコミルのﾊﾞｰｼﾞｮﾝ情報$'
open_about() {
    e2e_focus "$MAIN_WID"
    e2e_click_menu "$MAIN_WID" 3
    e2e_click_menu_item 1
    ABOUT_WID=$(e2e_wait_window "$title")
    e2e_wait_painted "$ABOUT_WID"
    e2e_focus "$ABOUT_WID"
}

e2e_start_app
# The older title property reads back as the title too, whatever locale the program started under:
# window managers that know only WM_NAME show it.
wm_name=$(LC_ALL=C.UTF-8 xprop -id "$MAIN_WID" WM_NAME)
[ "${wm_name#WM_NAME(*) = }" = '"ピコミル"' ] || e2e_fail "WM_NAME reads $wm_name"
open_about
e2e_geometry "$ABOUT_WID"
[ "$WIN_W" = 382 ] && [ "$WIN_H" = 237 ] || e2e_fail "About dialog is ${WIN_W}x${WIN_H}, not 382x237"

xdotool key alt+s
for _ in $(seq 100); do [ -s "$E2E_WORK/started" ] && break; sleep 0.1; done
[ "$(cat "$E2E_WORK/started" 2>/dev/null)" = 0 ] || e2e_fail "the tool was not started (without arguments)"
e2e_windows "$title" > /dev/null || e2e_fail "the dialog closed after starting the tool"
xdotool key Escape
e2e_wait_no_window "$title"

# Without the registry file nothing is found: the message, titled like the main window, and the
# dialog stays open behind it.
rm "$XDG_CONFIG_HOME/Pikomiru/registry.reg"
open_about
xdotool key alt+s
box=""
for _ in $(seq 100); do
    box=$(e2e_windows '^ピコミル$' 2>/dev/null | grep -v "^$MAIN_WID$" | tail -n1 || true)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || e2e_fail "no message after pressing ｼｽﾃﾑ情報 without a tool"
e2e_wait_painted "$box"
e2e_focus "$box"
xdotool key Return
for _ in $(seq 100); do e2e_windows '^ピコミル$' | grep -q "^$box$" || break; sleep 0.1; done
e2e_windows "$title" > /dev/null || e2e_fail "the dialog closed with the message"
e2e_focus "$ABOUT_WID"
xdotool key Return
e2e_wait_no_window "$title"
echo "e2e: About dialog, system information started and refused, Esc and Enter close"
