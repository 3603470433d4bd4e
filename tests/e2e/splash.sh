#!/usr/bin/env bash
# Start-up as the user sees it: the splash alone and centred, then the main
# window after about six seconds; the main window's minimum size and its
# background picture.
#   splash.sh PROGRAM
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_start_x
read -r SW SH <<<"$(e2e_screen_size)"

e2e_start_app
splash=$(e2e_wait_window "SplashForm" 10) || e2e_fail "no splash window within 10 s of start"

only_splash() {
    local list
    list=$(e2e_windows)
    [ "$list" = "$splash"$'\t'"SplashForm" ] || { echo "windows shown: $list" >&2; return 1; }
}
e2e_check "at start only the splash is shown" only_splash

read -r x y w h <<<"$(e2e_geometry "$splash")"
e2e_check "splash is 427 x 102 (is $w x $h)" test "$w" -eq 427 -a "$h" -eq 102
e2e_check "splash has no frame (extents $(e2e_frame "$splash"))" test "$(e2e_frame "$splash")" = "0 0 0 0"
centred() { # X Y W H: centred on the screen within a pixel
    local dx=$(($1 - (SW - $3) / 2)) dy=$(($2 - (SH - $4) / 2))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
e2e_check "splash is centred on the ${SW}x$SH screen (at $x,$y)" centred "$x" "$y" "$w" "$h"

# Still alone a few seconds in, while it counts down.
while [ $(($(e2e_now_ms) - APP_START_MS)) -lt 3500 ]; do sleep 0.1; done
e2e_check "three seconds in, still only the splash" only_splash

main=$(e2e_wait_window "Тарвидон" 12) || e2e_fail "no main window within 12 s of start"
after=$(($(e2e_now_ms) - APP_START_MS))
e2e_check "main window appears 6 to 8 s after start (after $after ms)" \
    test "$after" -ge 6000 -a "$after" -le 8000
e2e_check "the splash is gone" e2e_wait_gone "SplashForm" 1
e2e_check "the program still runs" e2e_app_alive
main_only() { [ "$(e2e_windows)" = "$main"$'\t'"Тарвидон" ]; }
e2e_check "only the main window is shown" main_only
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/main-window.png" "$main"

# The picture shows in the strip right of the title, above the views: a
# pattern (several colours, not all black) on a dark ground.
read -r px py pw ph <<<"$(e2e_client_rect "$main" 400 4 330 32)"
read -r dark total colours <<<"$(e2e_count_dark "$px" "$py" "$pw" "$ph" 8)"
e2e_check "background pattern in the main window ($((total - dark)) of $total pixels lit, $colours colours)" \
    test "$dark" -lt "$total" -a "$colours" -ge 4

# The minimum outer size holds however the user or a pager asks for less.
at_minimum() {
    local ox oy ow oh
    read -r ox oy ow oh <<<"$(e2e_outer "$main")"
    [ "$ow" -eq 526 ] && [ "$oh" -eq 478 ] || { echo "outer size ${ow}x$oh" >&2; return 1; }
}
e2e_resize "$main" 300 200
e2e_check "resized through the window manager to 300 x 200, stays at 526 x 478" at_minimum
e2e_resize "$main" 700 600
e2e_drag_corner "$main" -400 -400
e2e_check "its corner dragged far inwards, stays at 526 x 478" at_minimum

# Larger than the picture: the window's black beyond its right and bottom
# edges, where no control lies (above the folder selector, left of the
# folder tree and in the bottom strip above the clock).
e2e_move_resize "$main" 0 0 1500 1150
read -r x y w h <<<"$(e2e_geometry "$main")"
e2e_check "enlarged to 1500 x 1150 (is $w x $h)" test "$w" -ge 1400 -a "$h" -ge 1100
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/main-window-large.png" "$main"
all_black() { # client X Y W H
    local d t c
    read -r d t c <<<"$(e2e_count_dark $(e2e_client_rect "$main" "$@") 8)"
    [ "$d" -eq "$t" ] || { echo "$((t - d)) of $t pixels not black" >&2; return 1; }
}
e2e_check "black right of the picture" all_black 1160 4 $((w - 1160 - 48)) 32
e2e_check "black below the picture, left of the tree" all_black 2 904 28 $((h - 904 - 40))
e2e_check "black below the picture, along the bottom" all_black 300 $((h - 58)) $((w - 560)) 18
read -r px py pw ph <<<"$(e2e_client_rect "$main" 2 70 28 400)"
read -r dark total colours <<<"$(e2e_count_dark "$px" "$py" "$pw" "$ph" 8)"
e2e_check "the picture still shows left of the tree ($((total - dark)) of $total lit)" \
    test "$dark" -lt "$total" -a "$colours" -ge 4
