#!/usr/bin/env bash
# The main window cannot be closed: the window manager's close command and
# Alt+F4 open "Выход" instead. "Нет" and the quit window's close box hide it
# and the program runs on; "Да" ends the program at once.
#   quit_close.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x
echo a >"$E2E_DESKTOP/a.txt"
sc_start

main_stays() { e2e_app_alive && e2e_is_viewable "$MAIN"; }

wmctrl -ic "$MAIN"
q=$(e2e_wait_window "Выход" 5) || e2e_fail "no \"Выход\" window after the window manager's close command"
e2e_ok "the window manager's close command opens \"Выход\""
read -r _ _ w h <<<"$(e2e_geometry "$q")"
e2e_check "the quit window is 379 x 137 (is $w x $h)" test "$w" -eq 379 -a "$h" -eq 137
e2e_check "the main window stays open" main_stays
# "Вы действительно хотите выйти?" and the countdown line drawn to their ends.
e2e_check "the question is drawn whole" sc_wait 2 sc_text_reaches "$q" 250 16 99 24
e2e_check "the countdown line is drawn whole" sc_wait 2 sc_text_reaches "$q" 280 62 65 16
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/quit.png" "$q"
e2e_click "$q" "${QUIT_NO[@]}"
e2e_check "\"Нет\" hides the quit window" e2e_wait_gone "Выход" 5
e2e_check "the main window stays open" main_stays

# The window manager takes the key for the focused window; under load the
# focus can still be on its way, so the key is pressed again, up to three times.
q=""
for _ in 1 2 3; do
    sc_focus "$MAIN"
    xdotool key alt+F4
    q=$(e2e_wait_window "Выход" 4) && break
done
[ -n "$q" ] || e2e_fail "no \"Выход\" window after Alt+F4 on the main window"
e2e_ok "Alt+F4 opens \"Выход\""
e2e_check "the main window stays open" main_stays
wmctrl -ic "$q"
e2e_check "the quit window's close box hides it" e2e_wait_gone "Выход" 5
e2e_check "the main window stays open" main_stays

q=$(sc_open_dialog "${BTN_QUIT[@]}" "Выход") || e2e_fail "no \"Выход\" window after the \"Выход\" button"
e2e_ok "the \"Выход\" button opens it"
t=$(e2e_now_ms)
e2e_click "$q" "${QUIT_YES[@]}"
e2e_check "\"Да\" ends the program within 2 s" e2e_wait_exit 2
e2e_log "ended $(($(e2e_now_ms) - t)) ms after the click"
e2e_check "it ended normally (status $APP_STATUS)" test "$APP_STATUS" -eq 0
