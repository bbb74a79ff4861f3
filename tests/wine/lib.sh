# Helpers for end-to-end tests of the Windows program: the real pikomiru.exe under Wine, in a Wine
# prefix and an Xvfb of the test's own, driven by xdotool. The generic X helpers (window lookup by
# _NET_WM_NAME, pixels, menus, drags) are the Linux tests'; this adds Wine around them.
# Source it, call wine_setup, then wine_start_app. Everything is cleaned up on exit.
set -euo pipefail

: "${PIKOMIRU_BIN_DIR:?PIKOMIRU_BIN_DIR not set}"
: "${PIKOMIRU_SOURCE_DIR:?PIKOMIRU_SOURCE_DIR not set}"
# shellcheck source=../e2e/lib.sh
source "$PIKOMIRU_SOURCE_DIR/tests/e2e/lib.sh"

# Debian puts wine64 and wineserver64 in /usr/lib/wine, not always on PATH.
WINE=${PIKOMIRU_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
WINESERVER=$(command -v wineserver || true)
for candidate in "$(dirname "$WINE")/wineserver64" "$(dirname "$WINE")/wineserver" /usr/lib/wine/wineserver64; do
    [ -n "$WINESERVER" ] && break
    [ -x "$candidate" ] && WINESERVER=$candidate
done
[ -x "$WINE" ] || e2e_fail "no wine64 ($WINE)"
[ -n "$WINESERVER" ] || e2e_fail "no wineserver next to $WINE"
WINE_EXE=$PIKOMIRU_BIN_DIR/pikomiru.exe

wine_cleanup() {
    local status=$?
    # WINE_E2E_KEEP=folder keeps the screenshots and the program's output of a failed run.
    if [ "$status" != 0 ] && [ -n "${WINE_E2E_KEEP:-}" ] && [ -n "${E2E_WORK:-}" ]; then
        import -window root "$E2E_WORK/final.png" 2>/dev/null || true
        mkdir -p "$WINE_E2E_KEEP" && cp "$E2E_WORK"/*.png "$E2E_WORK"/*.log "$WINE_E2E_KEEP"/ 2>/dev/null || true
    fi
    # The Windows processes first (the program's window would outlive a killed wine64 otherwise),
    # then the X server and the folder.
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        "$WINESERVER" -k > /dev/null 2>&1 || true
    fi
    e2e_cleanup
}

# A work folder with a home, a Wine prefix and an X server of the test's own. The prefix's servers
# start first, with their output away from ctest's pipes: started by the first program instead,
# they would outlive the test and hold the pipes open.
wine_setup() {
    e2e_setup "${1:-1024x768}"
    trap wine_cleanup EXIT
    export WINEPREFIX=$E2E_WORK/prefix WINEDEBUG=-all WINEARCH=win64
    # No Mono or Gecko installer questions, no menu entries written into the (temporary) home.
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
    export WINEPATH=${PIKOMIRU_WINEPATH:-}
    # WINE_LOCALE=ja_JP.UTF-8 makes a Japanese prefix (code page 932): the locale is generated into
    # the work folder, not into the system.
    if [ -n "${WINE_LOCALE:-}" ]; then
        mkdir -p "$E2E_WORK/locale"
        localedef -i "${WINE_LOCALE%%.*}" -f UTF-8 "$E2E_WORK/locale/$WINE_LOCALE" > "$E2E_WORK/localedef.log" 2>&1 ||
            e2e_fail "localedef $WINE_LOCALE failed: $(cat "$E2E_WORK/localedef.log")"
        export LOCPATH=$E2E_WORK/locale LC_ALL=$WINE_LOCALE
    fi
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -p > /dev/null 2>&1
    "$WINE" wineboot -i > "$E2E_WORK/wineboot.log" 2>&1 || e2e_fail "wineboot failed: $(cat "$E2E_WORK/wineboot.log")"
    # Without Tahoma and the dialog fonts Latin text falls back to a serif font; without ＭＳ Ｐゴシック
    # (the font of NSIS's Japanese pages) Japanese shows as boxes. One import, in UTF-16 as reg writes it.
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
        local font
        for font in "MS Shell Dlg" "MS Shell Dlg 2" "MS UI Gothic" "Tahoma" "ＭＳ Ｐゴシック" "ＭＳ ゴシック"; do
            printf '"%s"="IPAPGothic"\r\n' "$font"
        done
    } | iconv -f UTF-8 -t UTF-16 > "$E2E_WORK/fonts.reg"
    wine_reg import "$(wine_path "$E2E_WORK/fonts.reg")"
}

# Runs Wine's reg.exe in the test's prefix (add, delete, query ...); quiet unless it fails.
wine_reg() {
    local out
    out=$("$WINE" reg "$@" 2>&1) || { e2e_log "reg $*: $out"; return 1; }
}

# Succeeds when the registry key (or, with a second argument, its value) exists.
wine_reg_exists() {
    if [ $# -gt 1 ]; then
        "$WINE" reg query "$1" /v "$2" > /dev/null 2>&1
    else
        "$WINE" reg query "$1" > /dev/null 2>&1
    fi
}

# Text of a registry key and its subkeys as reg export writes it (UTF-16 there, UTF-8 here, so that
# Japanese reads the same whatever the locale: reg query writes the console's code page into a pipe);
# nothing when the key is missing.
wine_reg_export() {
    local file=$E2E_WORK/export.reg
    rm -f "$file"
    # Right after an installer has run, reg itself now and then fails at once: asked again, it answers.
    local attempt
    for attempt in 1 2 3 4 5; do
        "$WINE" reg export "$1" "$(wine_path "$file")" /y > /dev/null 2>&1 && break
        [ "$attempt" -lt 5 ] || return 0
        sleep 0.5
    done
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
}

# Data of a string value of a key ("(Default)" for the key's own), or nothing when it or the key is
# missing; other types come as the export writes them (dword:00000001).
wine_reg_value() {
    local name=\"$2\"
    [ "$2" = "(Default)" ] && name=@
    wine_reg_export "$1" | awk -v name="$name" '
        /^\[/ { section++; next }
        section == 1 && !done && index($0, name "=") == 1 {
            value = substr($0, length(name) + 2)
            if (value ~ /^".*"$/) {
                value = substr(value, 2, length(value) - 2)
                gsub(/\\\\/, "\001", value); gsub(/\\"/, "\"", value); gsub(/\001/, "\\", value)
            }
            print value; done = 1
        }'
}

# Succeeds when the file holds the text in UTF-16 (as Windows stores names in shell links).
wine_holds_utf16() {
    local file needle
    file=$(od -An -v -tx1 "$1" | tr -d ' \n')
    needle=$(printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n')
    [[ $file == *"$needle"* ]]
}

# The Windows form of a path on Wine's drive Z:, which is the root.
wine_path() { printf 'Z:%s' "${1//\//\\}"; }

# Where Wine keeps a Windows folder of the prefix, C:\... as a host path.
wine_host_path() {
    local p=${1#[Cc]:}
    printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"
}

# A stored setting of the program (HKCU\Software\Pikomiru\Pikomiru, group Setting), or nothing.
wine_setting() { wine_reg_value 'HKCU\Software\Pikomiru\Pikomiru\Setting' "$1"; }

# Starts a Windows program (default: the build's pikomiru.exe; arguments passed on) and waits for its
# main window; sets APP_PID and MAIN_WID. Usage: wine_start_app [--exe PROGRAM] [ARGUMENTS...]
wine_start_app() {
    local exe=$WINE_EXE
    if [ "${1:-}" = --exe ]; then exe=$2; shift 2; fi
    [ -f "$exe" ] || e2e_fail "no program at $exe"
    "$WINE" "$exe" "$@" > "$E2E_WORK/app.log" 2>&1 &
    APP_PID=$!
    wine_wait_window '^ピコミル$' > /dev/null
    # A message box at start-up has the same title; the main window is the first.
    MAIN_WID=$(e2e_windows '^ピコミル$' | head -n1)
    e2e_wait_painted "$MAIN_WID"
}

# As e2e_wait_window, with longer for the program's first start in a fresh prefix; fails with the
# program's output, which tells more under Wine than a missing window does.
wine_wait_window() {
    local pattern=$1 wid=""
    for _ in $(seq 300); do
        wid=$(e2e_windows "$pattern" 2>/dev/null | tail -n1 || true)
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        if [ -n "$APP_PID" ] && ! kill -0 "$APP_PID" 2>/dev/null; then
            e2e_fail "the program ended before a window named '$pattern' came: $(cat "$E2E_WORK/app.log" 2>/dev/null)"
        fi
        sleep 0.1
    done
    e2e_fail "no window named '$pattern'; the program said: $(cat "$E2E_WORK/app.log" 2>/dev/null)"
}

# Ends the program through ファイル(F) > 終了(X) and waits for it; fails unless it ends with 0.
wine_quit() {
    e2e_quit
    # Not in $(...): only this shell can wait for its child.
    e2e_wait_exit > "$E2E_WORK/exit"
    [ "$(cat "$E2E_WORK/exit")" = 0 ] || e2e_fail "the program ended with $(cat "$E2E_WORK/exit")"
}

# Writes a 24-bit bitmap of four quadrants, each "r,g,b". Usage: wine_quadrants FILE WIDTH HEIGHT TL TR BL BR
wine_quadrants() {
    local file=$1 size="$(($2 / 2))x$(($3 / 2))"
    convert -size "$size" "xc:rgb($4)" "xc:rgb($5)" +append \( -size "$size" "xc:rgb($6)" "xc:rgb($7)" +append \) \
        -append -type TrueColor "BMP3:$file"
}

# First row (screen y) at or below Y in column X of a screenshot whose pixel has the colour "r,g,b";
# fails when there is none within 200 rows. Usage: wine_first_row SHOT X Y RGB
wine_first_row() {
    convert "$1" -crop "1x200+$2+$3" +repage -depth 8 txt:- |
        awk -v y0="$3" -v want="$4" 'NR > 1 { split($1, p, /[,:]/); c = $2; gsub(/[()]/, "", c); split(c, v, ",")
            # Read to the end: convert must not die of a closed pipe.
            if (!found && v[1] "," v[2] "," v[3] == want) { print y0 + p[2]; found = 1 } }
            END { exit !found }'
}

# An extended regular expression that matches the text exactly.
wine_regex() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|]/\\&/g')"; }
