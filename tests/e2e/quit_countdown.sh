#!/usr/bin/env bash
# Left alone, the quit window ends the program 30 to 33 s after it was last
# opened: reopened after "Нет", or opened again while it counts, it starts
# from 30 again. Meanwhile the main window stays usable.
#   quit_countdown.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x
echo a >"$E2E_DESKTOP/a.txt"
sc_start

QLAB=(48 64 297 13)
q=$(sc_open_dialog "${BTN_QUIT[@]}" "Выход") || e2e_fail "no \"Выход\" window"
at30=$(sc_wait_drawn "$q" "${QLAB[@]}") || e2e_fail "the countdown text is not drawn"
e2e_check "the countdown moves" sc_sig_changes 3 "$q" "${QLAB[@]}" "$at30"
e2e_click "$q" "${QUIT_NO[@]}"
e2e_check "\"Нет\" hides the quit window" e2e_wait_gone "Выход" 5

shows_30() { [ "$(sc_sig "$q" "${QLAB[@]}")" = "$at30" ]; }
q=$(sc_open_dialog "${BTN_QUIT[@]}" "Выход") || e2e_fail "no \"Выход\" window the second time"
e2e_check "reopened, it shows 30 again" sc_wait 0.7 shows_30
e2e_check "and counts down" sc_sig_changes 3 "$q" "${QLAB[@]}" "$at30"
sleep 2

# "Выход" again while it counts: back to 30, the end 30 s from now. The
# click follows a tick, so that 30 shows for most of a second (the timer
# keeps its rhythm).
now=$(sc_sig "$q" "${QLAB[@]}")
sc_sig_changes 2 "$q" "${QLAB[@]}" "$now" || e2e_fail "the countdown stopped"
opened_from=$(e2e_now_ms)
e2e_click "$MAIN" "${BTN_QUIT[@]}"
e2e_check "\"Выход\" while it counts shows 30 again" sc_wait 0.9 shows_30
opened_by=$(e2e_now_ms)
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/quit-counting.png" "$q"

# The main window goes on working while the window counts.
a=$(sc_open_dialog "${BTN_ABOUT[@]}" "О программе") || e2e_fail "the About box does not open while the quit window counts"
e2e_ok "the About box opens while the quit window counts"
e2e_click "$a" "${ABOUT_OK[@]}"
e2e_check "and \"Ok\" hides it" e2e_wait_gone "О программе" 5
sc_select "a"
d=$(sc_open_dialog "${BTN_DEL[@]}" "Удаление файла") || e2e_fail "the delete dialog does not open while the quit window counts"
e2e_click "$d" "${DEL_NO[@]}"
e2e_check "the delete dialog opens and closes while the quit window counts" e2e_wait_gone "Удаление файла" 5
e2e_check "the quit window is still shown" e2e_is_viewable "$q"

e2e_check "the program ends by itself within 40 s" e2e_wait_exit 40
ended=$(e2e_now_ms)
lo=$((ended - opened_by)) hi=$((ended - opened_from))
e2e_log "ended $lo to $hi ms after the quit window was last opened"
e2e_check "it ended 30 to 33 s after the last opening ($lo to $hi ms)" test "$hi" -ge 30000 -a "$lo" -le 33000
e2e_check "it ended normally (status $APP_STATUS)" test "$APP_STATUS" -eq 0
