#!/usr/bin/env bash
# A folder of 300 files on a disk that answers each call after 30 ms: chosen
# in the tree, its first screen of files comes and settles sooner than one
# call per file one after another would take (300 x 30 ms), and the program
# answers the window manager's ping meanwhile, each answer within 300 ms.
#   slow_folder.sh PROGRAM SLOWFS WMPING
source "$(dirname "$0")/disk_lib.sh"
dk_init "$@"

echo a >"$E2E_DESKTOP/a.txt"
types=(txt pdf png odt zip csv)
for i in $(seq -w 1 300); do
    echo "$i" >"$BACK/файл-$i.${types[$((10#$i % ${#types[@]}))]}"
done
dk_mount
e2e_start_x
sc_start

# Rows: 0 the desktop, 1 "Компьютер", 2 "Корзина", 3 "Домашняя папка", 4 "Сеть".
slowfs_delay "$NET" 30
dk_ping_start "$MAIN" 60 100
t=$(e2e_now_ms)
dk_open_row 4
settled=$(dk_settle_ms "$t" 1000) || e2e_fail "the folder's first screen never settled full of files"
e2e_log "first screen settled $settled ms after the click"
e2e_check "the first screen settled within 300 x 30 ms (in $settled ms)" test "$settled" -lt 9000
e2e_check "the clock runs" dk_clock_runs
dk_ping_wait && pinged=1 || pinged=0
e2e_check "the window manager's ping was answered within 300 ms all along ($DK_PINGS)" test "$pinged" = 1
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/slow.png" "$MAIN"
e2e_check "the program still runs" e2e_app_alive
