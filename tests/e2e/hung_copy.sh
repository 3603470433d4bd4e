#!/usr/bin/env bash
# A copy into the folder of a disk that stopped answering: the progress
# window comes and takes Esc, which stops the copy at once for the user (the
# window goes, the dialog with it, no error box) while the copy's call is
# still held by the disk; the program answers the window manager's ping all
# along. When the disk answers again, nothing of the copy appears there, and
# the source is whole.
#   hung_copy.sh PROGRAM SLOWFS WMPING
source "$(dirname "$0")/disk_lib.sh"
dk_init "$@"

head -c $((4 * 1024 * 1024)) /dev/urandom >"$E2E_DESKTOP/отчёт.bin"
before=$(md5sum <"$E2E_DESKTOP/отчёт.bin")
dk_mount
e2e_start_x
sc_start

e2e_click "$MAIN" "${ICON1[@]}"
c=$(sc_open_dialog "${BTN_COPY[@]}" "Копировать файл") || e2e_fail "no \"Копировать файл\" dialog"
# The dialog's tree: 0 the desktop, 1 "Компьютер", 2 "Корзина", 3 "Домашняя папка", 4 "Сеть".
e2e_click "$c" "$(dlg_tree_text_x 1)" "$(dlg_tree_row_y 4)"
sleep 0.3
slowfs_hang "$NET"
dk_ping_start "$MAIN" 40 100
e2e_click "$c" "${DLG_OK[@]}"
p=$(e2e_wait_window "Копирование" 10) || e2e_fail "no \"Копирование\" window for the copy"
e2e_check "the copy's call reached the disk, which holds it" slowfs_wait_held "$NET" 1 10
sc_wait 3 sc_has_focus "$p" || e2e_activate "$p"
t=$(e2e_now_ms)
xdotool key Escape
e2e_check "Esc takes the progress window away within a second" e2e_wait_gone "Копирование" 1
e2e_log "the progress window went $(($(e2e_now_ms) - t)) ms after Esc"
e2e_check "the dialog goes with it" e2e_wait_gone "Копировать файл" 2
e2e_check "the disk still holds the copy's call" test "$(slowfs_held "$NET")" -ge 1
no_error_box() { ! sc_wait_other_window "Тарвидон" "$MAIN" 1 >/dev/null; }
e2e_check "no error box after the stop" no_error_box
dk_ping_wait && pinged=1 || pinged=0
e2e_check "the window manager's ping was answered within 300 ms all along ($DK_PINGS)" test "$pinged" = 1

# The disk answers again: the copy's call returns, and nothing of it stays.
slowfs_release "$NET"
none_held() { [ "$(slowfs_held "$NET")" -eq 0 ]; }
e2e_check "the held calls returned" sc_wait 5 none_held
left() { [ -n "$(ls -A "$BACK")" ]; }
if sc_wait 3 left; then
    e2e_fail "the stopped copy left something on the disk: $(ls -A "$BACK" | tr '\n' ' ')"
fi
e2e_ok "nothing of the stopped copy appeared on the disk"
e2e_check "the source is whole" test "$(md5sum <"$E2E_DESKTOP/отчёт.bin")" = "$before"
e2e_check "the program still runs" e2e_app_alive
