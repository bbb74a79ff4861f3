#!/usr/bin/env bash
# Choosing 表示(V) > 画像サイズに合わせる with real clicks stores "Picture", and the next start comes
# back in that mode.
source "$E2E_LIB"
e2e_setup

e2e_start_app
[ -z "$(e2e_setting Target)" ] || e2e_fail "a setting was stored before any choice"

e2e_click_menu "$MAIN_WID" 2
e2e_click_menu_item 2
e2e_expect_setting Target Picture

e2e_quit
e2e_wait_exit > /dev/null

# The restarted program comes back in actual-size mode: the View menu's second item carries the mark.
e2e_start_app
e2e_click_menu "$MAIN_WID" 2
e2e_menu_item_checked 2 || e2e_fail "画像サイズに合わせる is not checked after the restart"
e2e_menu_item_checked 1 && e2e_fail "フォームサイズに合わせる is checked after the restart"
e2e_click_menu_item 1
e2e_expect_setting Target Image
echo "e2e: view mode stored and restored"
