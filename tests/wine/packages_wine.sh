#!/usr/bin/env bash
# The shipped Windows packages under Wine.
# Installer: setup.exe /S installs exactly the zip's files (and the uninstaller) into Program Files, a
# Start-menu shortcut ピコミル to the program, the program under "Open with" for .bmp without taking the
# default, and an Add/Remove Programs entry; the program the registry names starts on its own DLLs and
# paints a bitmap; uninstall.exe /S takes all of it away again. /D= installs elsewhere, and that
# uninstaller, found through the Add/Remove entry, leaves a file the user put there, and its folder.
# Zip: one folder Pikomiru/, which runs from wherever it is unpacked, with Qt's Japanese texts.
# Without /S, the installer's window is captioned in Japanese.
source "$WINE_LIB"

build=${PIKOMIRU_BUILD_DIR:?PIKOMIRU_BUILD_DIR not set}
setup=$build/pikomiru-$PIKOMIRU_VERSION-setup.exe
zip=$build/pikomiru-$PIKOMIRU_VERSION-windows-x64.zip
for package in "$setup" "$zip"; do
    [ -f "$package" ] || e2e_fail "no $package: build it first (cmake --build $build --target windows-zip windows-installer)"
    [ "$package" -nt "$PIKOMIRU_BIN_DIR/pikomiru.exe" ] ||
        e2e_fail "$package is older than bin/pikomiru.exe: rebuild it (cmake --build $build --target windows-zip windows-installer)"
done
wine_setup

shot=$E2E_WORK/shot.png
pic=$E2E_WORK/pics/quadrants.bmp
mkdir -p "$(dirname "$pic")"
tl=200,30,30 tr=30,160,40 bl=40,60,200 br=220,200,40
wine_quadrants "$pic" 120 80 "$tl" "$tr" "$bl" "$br"

# Runs a Windows program to its end (installers return when done; NSIS uninstallers do not).
# Arguments reach it through the locale's character set: UTF-8, for the Japanese folder names.
run() { LC_ALL=C.UTF-8 "$WINE" "$@" > "$E2E_WORK/run.log" 2>&1 || e2e_fail "$* failed: $(cat "$E2E_WORK/run.log")"; }

# The program, shown a bitmap from the command line, paints it stretched; it found Qt's Japanese
# texts; it quits. Usage: check_program PROGRAM (a host path)
check_program() {
    # No WINEPATH: the program must run on the DLLs beside it.
    WINEPATH= wine_start_app --exe "$1" "$(wine_path "$pic")"
    e2e_geometry "$MAIN_WID"
    e2e_expect_pixel "$shot" $((WIN_X + WIN_W / 4)) $((WIN_Y + WIN_H - 10)) "$bl" "$1: the bottom-left quarter"
    [ "$(e2e_pixel "$shot" $((WIN_X + WIN_W * 3 / 4)) $((WIN_Y + WIN_H - 10)))" = "$br" ] ||
        e2e_fail "$1: the bottom-right quarter shows $(e2e_pixel "$shot" $((WIN_X + WIN_W * 3 / 4)) $((WIN_Y + WIN_H - 10)))"
    ! grep -q qtbase_ja "$E2E_WORK/app.log" || e2e_fail "$1: $(cat "$E2E_WORK/app.log")"
    wine_quit
}

app_key='HKLM\Software\Classes\Applications\pikomiru.exe'
open_with_key='HKLM\Software\Classes\.bmp\OpenWithList\pikomiru.exe'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pikomiru'
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ピコミル.lnk"
bmp_default_before=$(wine_reg_value 'HKLM\Software\Classes\.bmp' '(Default)')

# Every file the installer put there, and no other: the zip's files and the uninstaller.
expect_installed() {
    local folder=$1 windows_folder=$2
    [ -f "$folder/pikomiru.exe" ] || e2e_fail "nothing installed in $windows_folder"
    (cd "$folder" && find . -type f | sed 's|^\./||' | sort) > "$E2E_WORK/installed"
    { unzip -Z1 "$zip" | grep -v '/$' | sed 's|^Pikomiru/||'; echo uninstall.exe; } | sort > "$E2E_WORK/shipped"
    diff "$E2E_WORK/shipped" "$E2E_WORK/installed" > "$E2E_WORK/files.diff" ||
        e2e_fail "$windows_folder does not hold the zip's files and the uninstaller: $(cat "$E2E_WORK/files.diff")"
    cmp -s "$folder/pikomiru.exe" "$E2E_WORK/zip/Pikomiru/pikomiru.exe" || e2e_fail "the installed pikomiru.exe is not the zip's"
    [ -f "$shortcut" ] || e2e_fail "no Start-menu shortcut: $(ls "$(dirname "$shortcut")")"
    wine_holds_utf16 "$shortcut" "$windows_folder\\pikomiru.exe" ||
        e2e_fail "the shortcut does not lead to $windows_folder\\pikomiru.exe: $(strings -el "$shortcut" | tr '\n' '|')"
    local command
    command=$(wine_reg_value "$app_key\\shell\\open\\command" '(Default)')
    [ "$command" = "\"$windows_folder\\pikomiru.exe\" \"%1\"" ] || e2e_fail "Open with runs '$command'"
    wine_reg_exists "$open_with_key" || e2e_fail "pikomiru.exe is not under .bmp's OpenWithList"
    [ "$(wine_reg_value 'HKLM\Software\Classes\.bmp' '(Default)')" = "$bmp_default_before" ] ||
        e2e_fail ".bmp's default changed to '$(wine_reg_value 'HKLM\Software\Classes\.bmp' '(Default)')'"
    [ "$(wine_reg_value "$uninstall_key" DisplayName)" = ピコミル ] ||
        e2e_fail "Add/Remove Programs entry: $(wine_reg_export "$uninstall_key")"
    [ "$(wine_reg_value "$uninstall_key" DisplayVersion)" = "$PIKOMIRU_VERSION" ] ||
        e2e_fail "Add/Remove Programs version: $(wine_reg_export "$uninstall_key")"
    [ "$(wine_reg_value "$uninstall_key" UninstallString)" = "\"$windows_folder\\uninstall.exe\"" ] ||
        e2e_fail "Add/Remove Programs uninstaller: $(wine_reg_export "$uninstall_key")"
}

# Waits for an uninstaller, which returns at once from a copy of itself, to have removed the folder's
# files; then nothing it installed may be left.
expect_uninstalled() {
    local folder=$1
    for _ in $(seq 200); do [ ! -e "$folder/pikomiru.exe" ] && [ ! -e "$folder/uninstall.exe" ] && break; sleep 0.1; done
    [ ! -e "$folder/uninstall.exe" ] || e2e_fail "the uninstaller did not finish"
    # Its last steps come after the files.
    for _ in $(seq 50); do wine_reg_exists "$uninstall_key" || break; sleep 0.2; done
    local left
    left=$(cd "$folder" 2>/dev/null && find . -type f -not -name mine.txt || true)
    [ -z "$left" ] || e2e_fail "the uninstaller left $left"
    [ ! -e "$shortcut" ] || e2e_fail "the uninstaller left the shortcut"
    for key in "$app_key" "$open_with_key" "$uninstall_key"; do
        ! wine_reg_exists "$key" || e2e_fail "the uninstaller left $key"
    done
    [ "$(wine_reg_value 'HKLM\Software\Classes\.bmp' '(Default)')" = "$bmp_default_before" ] || e2e_fail ".bmp's default changed"
}

# The zip: one folder, which runs unpacked in a folder whose name has a space and Japanese in it.
[ "$(unzip -Z1 "$zip" | cut -d/ -f1 | sort -u)" = Pikomiru ] || e2e_fail "the zip holds more than Pikomiru/: $(unzip -Z1 "$zip" | cut -d/ -f1 | sort -u)"
mkdir -p "$E2E_WORK/zip" "$E2E_WORK/展開 先"
unzip -q "$zip" -d "$E2E_WORK/zip"
cp -r "$E2E_WORK/zip/Pikomiru" "$E2E_WORK/展開 先/"
check_program "$E2E_WORK/展開 先/Pikomiru/pikomiru.exe"

# Into Program Files, silently.
programs="$WINEPREFIX/drive_c/Program Files/Pikomiru"
run "$setup" /S
expect_installed "$programs" 'C:\Program Files\Pikomiru'
# The program that "Open with" names.
command=$(wine_reg_value "$app_key\\shell\\open\\command" '(Default)')
exe=${command#\"}
check_program "$(wine_host_path "${exe%%\"*}")"
run "$programs/uninstall.exe" /S
expect_uninstalled "$programs"
[ ! -e "$programs" ] || e2e_fail "the uninstaller left $programs"

# Elsewhere with /D=, into a folder with a Japanese name. (NSIS takes /D= only unquoted, and Wine quotes
# an argument that holds a space; Program Files has tried the space already.)
other="$WINEPREFIX/drive_c/Other/ピコミル"
run "$setup" /S '/D=C:\Other\ピコミル'
expect_installed "$other" 'C:\Other\ピコミル'
[ ! -e "$programs" ] || e2e_fail "/D= installed into Program Files too"
echo "the user's" > "$other/mine.txt"
quiet=$(wine_reg_value "$uninstall_key" QuietUninstallString)
[ "$quiet" = '"C:\Other\ピコミル\uninstall.exe" /S' ] || e2e_fail "QuietUninstallString is '$quiet'"
run "$other/uninstall.exe" /S
expect_uninstalled "$other"
[ -f "$other/mine.txt" ] || e2e_fail "the uninstaller removed a file it had not installed"

# Without /S the installer's window comes, captioned in Japanese (a script read in the wrong
# character set shows otherwise). It is left for the cleanup.
LC_ALL=C.UTF-8 "$WINE" "$setup" > "$E2E_WORK/setup.log" 2>&1 &
APP_PID=$!
caption=$(wine_wait_window "^ピコミル $(wine_regex "$PIKOMIRU_VERSION" | sed 's/^\^//; s/\$$//') セットアップ\$")
e2e_wait_painted "$caption"
echo "wine e2e: zip, installer, installed program and uninstaller"
