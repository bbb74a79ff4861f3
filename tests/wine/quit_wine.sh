#!/usr/bin/env bash
# ファイル(F) > 終了(X) ends the Windows program under Wine, every time: after the message of a
# truncated bitmap, while a 16000 x 12000 picture is still being decoded, and after the chooser and
# the About dialog have been open. Each run must leave no process behind (wine_quit waits for it).
source "$WINE_LIB"
wine_setup

pics=$E2E_WORK/pics
mkdir -p "$pics"
wine_quadrants "$pics/whole.bmp" 120 80 200,30,30 30,160,40 40,60,200 220,200,40
# The header and a few rows.
head -c 2000 "$pics/whole.bmp" > "$pics/truncated.bmp"
# 16000 x 12000 in 8-bit run-length encoding: 1.5 MB on disk, 576 MB once decoded.
perl -e '
    my ($w, $h) = (16000, 12000);
    my $row = (pack("CC", 255, 1) x int($w / 255)) . pack("CC", $w % 255, 1) . pack("CC", 0, 0);
    my $data = ($row x $h) . pack("CC", 0, 1);
    my $palette = join("", map { pack("CCCC", $_, 255 - $_, 128, 0) } 0 .. 255);
    my $offset = 14 + 40 + length($palette);
    print "BM", pack("VvvV", $offset + length($data), 0, 0, $offset),
        pack("VllvvVVllVV", 40, $w, $h, 1, 8, 1, length($data), 2835, 2835, 256, 0), $palette, $data;
' > "$pics/large.bmp"

runs=${WINE_QUIT_RUNS:-2}
for run in $(seq "$runs"); do
    # The not-a-bitmap message over the main window, closed with Enter; then 終了.
    wine_start_app "$(wine_path "$pics/truncated.bmp")"
    for _ in $(seq 100); do [ "$(e2e_windows '^ピコミル$' | wc -l)" -ge 2 ] && break; sleep 0.1; done
    message=$(e2e_windows '^ピコミル$' | grep -vx "$MAIN_WID" | head -n1)
    [ -n "$message" ] || e2e_fail "run $run: no message for the truncated bitmap"
    e2e_focus "$message"
    xdotool key Return
    for _ in $(seq 100); do [ "$(e2e_windows '^ピコミル$' | wc -l)" -le 1 ] && break; sleep 0.1; done
    wine_quit

    # 終了 while the large picture is decoded.
    wine_start_app "$(wine_path "$pics/large.bmp")"
    wine_quit

    # 開く: the chooser, closed with 取消 (after the drive, folder and file lists); バージョン情報: the
    # About dialog, closed with Esc; 終了.
    wine_start_app "$(wine_path "$pics/whole.bmp")"
    e2e_click_menu "$MAIN_WID" 1
    e2e_click_menu_item 1
    chooser=$(wine_wait_window '^フォルダ選択$')
    e2e_wait_painted "$chooser"
    e2e_focus "$chooser"
    for key in Tab Tab Tab space; do xdotool key "$key"; sleep 0.2; done
    e2e_wait_no_window '^フォルダ選択$'
    e2e_focus "$MAIN_WID"
    e2e_click_menu "$MAIN_WID" 3
    e2e_click_menu_item 1
    about=$(wine_wait_window '^ピコミルのﾊﾞｰｼﾞｮﾝ情報$')
    e2e_wait_painted "$about"
    e2e_focus "$about"
    xdotool key Escape
    e2e_wait_no_window '^ピコミルのﾊﾞｰｼﾞｮﾝ情報$'
    wine_quit
done
echo "wine e2e: 終了 ended the program $((runs * 3)) times (a truncated file's message, a large picture loading, the chooser and About)"
