#!/usr/bin/env bash
# A disk on the desktop stops answering while the program runs, and the user
# clicks its folder in the tree: the program keeps answering the window
# manager's ping all along (each answer within 300 ms), the clock runs,
# another folder opens and lists its file, and "Выход" opens (and "Нет"
# closes it). Once the disk answers again, its folder lists its file.
#   hung_click.sh PROGRAM SLOWFS WMPING
source "$(dirname "$0")/disk_lib.sh"
dk_init "$@"

echo a >"$E2E_DESKTOP/a.txt"
mkdir -p "$E2E_DESKTOP/Документы"
echo report >"$E2E_DESKTOP/Документы/отчёт.txt"
echo far >"$BACK/далёкий.txt"
dk_mount
e2e_start_x
sc_start

# Rows: 0 the desktop, 1 "Компьютер", 2 "Корзина", 3 "Домашняя папка", 4 "Документы",
# 5 "Сеть".
slowfs_hang "$NET"
dk_ping_start "$MAIN" 40 100
desktop=$(sc_sig "$MAIN" "${LIST_RECT[@]}")
dk_open_row 5
e2e_check "the program's look at \"Сеть\" reached the disk" slowfs_wait_held "$NET" 1 10
e2e_check "the clock runs" dk_clock_runs
dk_open_row 4
e2e_check "\"Документы\" opens and lists its file" sc_wait 5 dk_lists_other "$desktop"
q=$(sc_open_dialog "${BTN_QUIT[@]}" "Выход") || e2e_fail "no \"Выход\" window after the \"Выход\" button"
e2e_ok "\"Выход\" opens"
e2e_click "$q" "${QUIT_NO[@]}"
e2e_check "\"Нет\" closes it" e2e_wait_gone "Выход" 5
dk_ping_wait && pinged=1 || pinged=0
e2e_check "the window manager's ping was answered within 300 ms all along ($DK_PINGS)" test "$pinged" = 1
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/hung.png" "$MAIN"

slowfs_release "$NET"
documents=$(sc_sig "$MAIN" "${LIST_RECT[@]}")
dk_open_row 5
e2e_check "answering again, \"Сеть\" lists its file" sc_wait 10 dk_lists_other "$documents"
e2e_check "the program still runs" e2e_app_alive
