#!/usr/bin/env bash
# "О программе..." opens the About box; "Ok" and its close box hide it, and
# it opens again.
#   about_box.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x
sc_start

a=$(sc_open_dialog "${BTN_ABOUT[@]}" "О программе") || e2e_fail "no \"О программе\" window"
e2e_ok "\"О программе...\" opens the About box"
read -r _ _ w h <<<"$(e2e_geometry "$a")"
e2e_check "it is 430 x 188 (is $w x $h)" test "$w" -eq 430 -a "$h" -eq 188
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/about.png" "$a"
# The title "Тарвидон" in white over the dark background, to its last letter.
e2e_check "its title is drawn whole" sc_wait 2 sc_text_reaches "$a" 190 24 60 42
e2e_click "$a" "${ABOUT_OK[@]}"
e2e_check "\"Ok\" hides it" e2e_wait_gone "О программе" 5
a=$(sc_open_dialog "${BTN_ABOUT[@]}" "О программе") || e2e_fail "the About box does not open again"
wmctrl -ic "$a"
e2e_check "its close box hides it" e2e_wait_gone "О программе" 5
e2e_check "the program still runs" e2e_app_alive
e2e_check "the main window is still shown" e2e_is_viewable "$MAIN"
