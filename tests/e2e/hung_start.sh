#!/usr/bin/env bash
# A disk on the desktop that stopped answering before the program starts (a
# network share whose server went away): the splash and then the main window
# come on time, the desktop's files are listed, and the rest of the tree
# works: another folder opens and lists, "Компьютер" opens, and the window
# manager's ping is answered meanwhile. Once the disk answers again, its
# folder lists its files.
#   hung_start.sh PROGRAM SLOWFS WMPING
source "$(dirname "$0")/disk_lib.sh"
dk_init "$@"

echo a >"$E2E_DESKTOP/a.txt"
mkdir -p "$E2E_DESKTOP/Документы"
echo report >"$E2E_DESKTOP/Документы/отчёт.txt"
mkdir -p "$BACK/Общая"
echo far >"$BACK/далёкий.txt"
dk_mount
slowfs_hang "$NET"
e2e_start_x

e2e_start_app
splash_comes() { e2e_wait_window "SplashForm" 10 >/dev/null; }
e2e_check "the splash comes within 10 s" splash_comes
MAIN=$(e2e_wait_window "Тарвидон" 12) || e2e_fail "no main window within 12 s of start"
after=$(($(e2e_now_ms) - APP_START_MS))
e2e_check "the main window comes 6 to 8 s after start (after $after ms)" \
    test "$after" -ge 6000 -a "$after" -le 8000
e2e_settle "$MAIN"
e2e_check "the desktop's files are listed" sc_wait 5 sc_list_drawn
e2e_log "$(slowfs_held "$NET") calls held by the disk"

# Rows: 0 the desktop, 1 "Компьютер", 2 "Корзина", 3 "Домашняя папка", 4 "Документы",
# 5 "Сеть".
dk_ping_start "$MAIN" 30 100
desktop=$(sc_sig "$MAIN" "${LIST_RECT[@]}")
dk_open_row 4
e2e_check "\"Документы\" opens and lists its file" sc_wait 5 dk_lists_other "$desktop"
row_lit() { sc_lit "$MAIN" 40 $(($(tree_row_y "$1") - 8)) 210 16; }
computer=$(row_lit 2)
e2e_click "$MAIN" "$(tree_button_x 1)" "$(tree_row_y 1)"
opened() { [ "$(row_lit 2)" != "$computer" ]; }
e2e_check "\"Компьютер\" opens" sc_wait 5 opened
e2e_check "the clock runs" dk_clock_runs
dk_ping_wait && pinged=1 || pinged=0
e2e_check "the window manager's ping was answered within 300 ms all along ($DK_PINGS)" test "$pinged" = 1
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/hung.png" "$MAIN"

# Answering again, the disk's folder lists its file.
slowfs_release "$NET"
e2e_click "$MAIN" "$(tree_button_x 1)" "$(tree_row_y 1)" # "Компьютер" closes again
closed() { [ "$(row_lit 2)" = "$computer" ]; }
sc_wait 5 closed || e2e_fail "\"Компьютер\" did not close"
documents=$(sc_sig "$MAIN" "${LIST_RECT[@]}")
dk_open_row 5
e2e_check "answering again, \"Сеть\" lists its file" sc_wait 10 dk_lists_other "$documents"
e2e_check "the program still runs" e2e_app_alive
