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

# Under Wayland the compositor matches the app_id to the entry's file name. Where weston or Qt's
# Wayland plugin is missing, this part is skipped.
app_id=$(basename "$entry" .desktop)
plugin=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | head -n1)
if ! command -v weston > /dev/null || [ -z "$plugin" ]; then
    e2e_log "Wayland app_id not checked: weston or qt6-wayland is not installed"
    exit 0
fi
weston --backend=headless-backend.so --socket=e2e-wayland --idle-time=0 > "$E2E_WORK/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/e2e-wayland" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/e2e-wayland" ] || { kill "$weston_pid" 2>/dev/null; e2e_fail "weston did not start: $(cat "$E2E_WORK/weston.log")"; }
WAYLAND_DISPLAY=e2e-wayland QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$E2E_BIN/pikomiru" \
    > "$E2E_WORK/wayland.log" 2>&1 &
APP_PID=$!
for _ in $(seq 100); do grep -q 'xdg_toplevel@[0-9]*\.set_app_id' "$E2E_WORK/wayland.log" && break; sleep 0.1; done
got=$(grep -o 'xdg_toplevel@[0-9]*\.set_app_id("[^"]*")' "$E2E_WORK/wayland.log" | head -n1 | sed 's/.*("\(.*\)")/\1/')
kill "$APP_PID" "$weston_pid" 2>/dev/null || true
[ "$got" = "$app_id" ] || e2e_fail "the Wayland app_id is '$got', not the entry's $app_id"
