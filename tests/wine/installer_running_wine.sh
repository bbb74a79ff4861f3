#!/usr/bin/env bash
# The installer and the uninstaller never leave the program half there. While pikomiru.exe runs,
# setup.exe /S and uninstall.exe /S (in place with _?=, and as usual, through the copy of itself that
# it starts in %TEMP%) exit with 2 (the copy's exit code is lost: that run is judged by its
# effect once the copy has ended) and change nothing: the files, the shortcut and the Add/Remove entry stay. A file that
# another program holds open cannot be removed: the uninstaller exits with 2 and keeps itself, the
# shortcut and the entry, so that it can run again. Once free, it removes everything, .bmp's key too
# when the installer made it; the entry carries EstimatedSize.
source "$WINE_LIB"

build=${PIKOMIRU_BUILD_DIR:?PIKOMIRU_BUILD_DIR not set}
setup=$build/pikomiru-$PIKOMIRU_VERSION-setup.exe
[ -f "$setup" ] || e2e_fail "no $setup: build it first (cmake --build $build --target windows-installer)"
[ "$setup" -nt "$PIKOMIRU_BIN_DIR/pikomiru.exe" ] ||
    e2e_fail "$setup is older than bin/pikomiru.exe: rebuild it (cmake --build $build --target windows-installer)"
mark=$PIKOMIRU_BIN_DIR/pikomiru_startmark.exe
[ -f "$mark" ] || e2e_fail "no $mark: build the Windows tests (scripts/build-windows --tests)"
wine_setup

# A folder without a space: NSIS takes _?= only unquoted, and Wine quotes an argument that holds one.
programs="$WINEPREFIX/drive_c/Pikomiru"
windows_programs='C:\Pikomiru'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pikomiru'
bmp_key='HKLM\Software\Classes\.bmp'
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ピコミル.lnk"
! wine_reg_exists "$bmp_key" || e2e_fail "a fresh prefix already has $bmp_key"

# Runs a Windows program to its end; prints its exit code.
run() {
    local code=0
    LC_ALL=C.UTF-8 "$WINE" "$@" > "$E2E_WORK/run.log" 2>&1 || code=$?
    echo "$code"
}

# Waits until no process of this prefix runs the uninstaller's copy (in %TEMP%\~nsuN.tmp).
wait_for_uninstaller_copy() {
    local pid found
    for _ in $(seq 300); do
        found=""
        for pid in $(pgrep -f '~nsu[^ ]*\.tmp' || true); do
            tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && found=$pid
        done
        [ -z "$found" ] && return 0
        sleep 0.1
    done
    e2e_fail "the uninstaller's copy did not end"
}

# What the installation is: its files and their bytes, the shortcut and the Add/Remove entry.
state() {
    (cd "$programs" 2>/dev/null && find . -type f -exec md5sum {} + | sort) || true
    [ -e "$shortcut" ] && echo shortcut
    wine_reg_export "$uninstall_key"
}

[ "$(run "$setup" /S "/D=$windows_programs")" = 0 ] || e2e_fail "setup.exe /S failed: $(cat "$E2E_WORK/run.log")"
[ -f "$programs/pikomiru.exe" ] || e2e_fail "nothing installed"
size=$(wine_reg_value "$uninstall_key" EstimatedSize)
kib=$(du -sk --apparent-size "$programs" | cut -f1)
[[ $size == dword:* ]] || e2e_fail "EstimatedSize is '$size'"
size=$((16#${size#dword:}))
[ "$size" -ge $((kib * 9 / 10)) ] && [ "$size" -le $((kib * 11 / 10 + 4)) ] ||
    e2e_fail "EstimatedSize is $size KiB, the folder $kib KiB"

WINEPATH= wine_start_app --exe "$programs/pikomiru.exe"
state > "$E2E_WORK/before"
code=$(run "$setup" /S "/D=$windows_programs")
[ "$code" = 2 ] || e2e_fail "setup.exe /S with the program running exited with $code"
state | diff "$E2E_WORK/before" - > "$E2E_WORK/diff" || e2e_fail "setup.exe /S changed: $(cat "$E2E_WORK/diff")"
code=$(run "$programs/uninstall.exe" /S "_?=$windows_programs")
[ "$code" = 2 ] || e2e_fail "uninstall.exe /S _?= with the program running exited with $code"
state | diff "$E2E_WORK/before" - > "$E2E_WORK/diff" || e2e_fail "uninstall.exe /S _?= changed: $(cat "$E2E_WORK/diff")"
run "$programs/uninstall.exe" /S > /dev/null
wait_for_uninstaller_copy
state | diff "$E2E_WORK/before" - > "$E2E_WORK/diff" || e2e_fail "uninstall.exe /S changed: $(cat "$E2E_WORK/diff")"
wine_quit

# A file held open by another program (cmd's input, for as long as the program it runs waits).
holder=$E2E_WORK/holder
mkdir -p "$holder"
cp "$mark" "$holder/hold.exe"
LC_ALL=C.UTF-8 "$WINE" cmd /c "$(wine_path "$holder/hold.exe")" '<' "$windows_programs\\qt.conf" > "$E2E_WORK/hold.log" 2>&1 &
for _ in $(seq 100); do [ -f "$holder/started" ] && break; sleep 0.1; done
[ -f "$holder/started" ] || e2e_fail "the holder did not start: $(cat "$E2E_WORK/hold.log")"
code=$(run "$programs/uninstall.exe" /S "_?=$windows_programs")
[ "$code" = 2 ] || e2e_fail "uninstall.exe with qt.conf held open exited with $code"
[ -f "$programs/qt.conf" ] || e2e_fail "qt.conf was removed although held open"
[ -f "$programs/uninstall.exe" ] || e2e_fail "the uninstaller removed itself with qt.conf left"
[ -e "$shortcut" ] || e2e_fail "the uninstaller removed the shortcut with qt.conf left"
[ "$(wine_reg_value "$uninstall_key" DisplayName)" = ピコミル ] || e2e_fail "the entry went with qt.conf left"
touch "$holder/release"
for _ in $(seq 100); do [ -f "$holder/finished" ] && break; sleep 0.1; done
sleep 0.5

# Free again: everything goes, through the copy as a user's uninstall runs.
run "$programs/uninstall.exe" /S > /dev/null
wait_for_uninstaller_copy
[ ! -e "$programs" ] || e2e_fail "the uninstaller left $(cd "$programs" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || e2e_fail "the uninstaller left the shortcut"
! wine_reg_exists "$uninstall_key" || e2e_fail "the uninstaller left its entry"
! wine_reg_exists "$bmp_key" || e2e_fail "the uninstaller left $bmp_key, which the installer made: $(wine_reg_export "$bmp_key")"
echo "wine e2e: installer and uninstaller with the program running and with a file held open"
