#!/usr/bin/env bash
# Docks match a window to its launcher by WM_CLASS: the class must be the desktop entry's
# StartupWMClass, and the instance the command its Exec line runs.
source "$E2E_LIB"
e2e_setup

entry=$PIKOMIRU_SOURCE_DIR/packaging/io.pikomiru.Pikomiru.desktop
key() { sed -n "s/^$1=//p" "$entry" | head -n1; }
wm_class=$(key StartupWMClass)
command=$(key Exec | cut -d' ' -f1)
[ -n "$wm_class" ] || e2e_fail "the desktop entry has no StartupWMClass"

e2e_start_app
got=$(xprop -id "$MAIN_WID" WM_CLASS)
[ "$got" = "WM_CLASS(STRING) = \"$command\", \"$wm_class\"" ] ||
    e2e_fail "the main window's $got does not name the entry's command $command and class $wm_class"
e2e_quit
e2e_wait_exit > /dev/null
