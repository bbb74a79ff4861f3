#!/usr/bin/env bash
# The program ends within a second of 終了 or the close box, even while the command line's file is being
# read from storage that never answers (a dead network share): nothing waits for that read.
source "$E2E_LIB" || exit 1
e2e_setup
[ -n "${PIKOMIRU_SLOWFS:-}" ] || e2e_fail "PIKOMIRU_SLOWFS is not set"

hung=$E2E_WORK/slowfs-hang
mkdir -p "$hung"
convert -size 64x48 xc:'rgb(255,0,0)' -type TrueColor "BMP3:$hung/a.bmp"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Milliseconds from $1 until the program has ended; fails after 5 s.
ended_after() {
    local start=$1
    for _ in $(seq 250); do
        kill -0 "$APP_PID" 2>/dev/null || { echo $(($(now_ms) - start)); return 0; }
        sleep 0.02
    done
    e2e_fail "the program is still running 5 s after it was told to end"
}

check_quick() {
    local how=$1 took=$2
    e2e_log "$how: ended after $took ms"
    [ "$took" -le 1000 ] || e2e_fail "$how: the program took $took ms to end"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
}

# The close box.
LD_PRELOAD=$PIKOMIRU_SLOWFS e2e_start_app "$hung/a.bmp"
# Its read has begun and hangs: give it a moment to be well inside it.
sleep 0.5
start=$(now_ms)
e2e_close_window "$MAIN_WID"
took=$(ended_after "$start") || e2e_fail "close box: the program did not end"
check_quick "close box" "$took"

# 終了 in the File menu.
LD_PRELOAD=$PIKOMIRU_SLOWFS e2e_start_app "$hung/a.bmp"
sleep 0.5
e2e_focus "$MAIN_WID"
e2e_click_menu "$MAIN_WID" 1
e2e_find_popup
y=$(e2e_popup_item_y 3)
start=$(now_ms)
xdotool mousemove --sync $((WIN_X + WIN_W / 2)) "$y" click 1
took=$(ended_after "$start") || e2e_fail "終了: the program did not end"
check_quick "終了" "$took"
echo "e2e: the program ends at once with a read that never returns"
