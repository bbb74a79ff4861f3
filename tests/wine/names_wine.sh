#!/usr/bin/env bash
# Names from the command line, as Explorer's "Open with" and a double-click pass them: a Japanese and
# an accented file name, in a folder with a Japanese name and a space, open in the Windows program
# under Wine, in a prefix of the code page given (1252, Western; 932, Japanese), neither of which can
# hold both names in its ANSI form. Usage: names_wine.sh 1252|932
source "$WINE_LIB"
codepage=${1:?usage: names_wine.sh 1252|932}
case "$codepage" in
    1252) ;;
    932) export WINE_LOCALE=ja_JP.UTF-8 ;;
    *) e2e_fail "no prefix for code page $codepage" ;;
esac
wine_setup
acp=$(wine_reg_value 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' ACP)
[ "$acp" = "$codepage" ] || e2e_fail "the prefix has code page '$acp', not $codepage"

pics="$E2E_WORK/日本 フォルダ"
mkdir -p "$pics"
tl=200,30,30 tr=30,160,40 bl=40,60,200 br=220,200,40
shot=$E2E_WORK/shot.png
for name in 日本語の画像.bmp café.bmp; do
    wine_quadrants "$pics/$name" 120 80 "$tl" "$tr" "$bl" "$br"
    wine_start_app "$(wine_path "$pics/$name")"
    e2e_geometry "$MAIN_WID"
    e2e_expect_pixel "$shot" $((WIN_X + WIN_W / 4)) $((WIN_Y + WIN_H - 10)) "$bl" "$name: the bottom-left quarter is"
    [ "$(e2e_pixel "$shot" $((WIN_X + WIN_W * 3 / 4)) $((WIN_Y + WIN_H - 10)))" = "$br" ] || e2e_fail "$name: the bottom-right quarter"
    [ "$(e2e_windows '^ピコミル$' | wc -l)" = 1 ] || e2e_fail "$name: a message came"
    wine_quit
done
echo "wine e2e: 日本語の画像.bmp and café.bmp from the command line in a code page $codepage prefix"
