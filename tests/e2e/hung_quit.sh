#!/usr/bin/env bash
# Leaving while a disk hangs: with the program's looks at a disk that stopped
# answering still held there (the user clicked its folder), "Да" in "Выход"
# ends the process within 3 s, with status 0.
#   hung_quit.sh PROGRAM SLOWFS WMPING
source "$(dirname "$0")/disk_lib.sh"
dk_init "$@"

echo a >"$E2E_DESKTOP/a.txt"
mkdir -p "$BACK/Общая"
echo far >"$BACK/далёкий.txt"
dk_mount
e2e_start_x
sc_start

# Rows: 0 the desktop, 1 "Компьютер", 2 "Корзина", 3 "Домашняя папка", 4 "Сеть".
slowfs_hang "$NET"
dk_open_row 4
e2e_check "the program's look at \"Сеть\" reached the disk" slowfs_wait_held "$NET" 1 10
e2e_click "$MAIN" "${BTN_REFRESH[@]}"
q=$(sc_open_dialog "${BTN_QUIT[@]}" "Выход") || e2e_fail "no \"Выход\" window after the \"Выход\" button"
e2e_log "$(slowfs_held "$NET") calls held by the disk"
t=$(e2e_now_ms)
e2e_click "$q" "${QUIT_YES[@]}"
e2e_check "\"Да\" ends the program within 3 s" e2e_wait_exit 3
e2e_log "ended $(($(e2e_now_ms) - t)) ms after the click"
e2e_check "it ended normally (status $APP_STATUS)" test "$APP_STATUS" -eq 0
