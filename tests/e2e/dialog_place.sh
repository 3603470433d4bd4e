#!/usr/bin/env bash
# The dialogs cannot be moved: dragged by the caption they go back to their
# centred place, and shown a second time they appear there again. The same
# drag does move the main window.
#   dialog_place.sh PROGRAM
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
printf 'x\n' >"$E2E_DESKTOP/a.txt"
e2e_start_x
read -r SW SH <<<"$(e2e_screen_size)"
e2e_start_app
main=$(e2e_wait_window "Тарвидон" 15) || e2e_fail "no main window"
sleep 1
e2e_click "$main" 290 70 # select the file so that the copy button is enabled
sleep 0.3

drag_caption() { # WID DX DY: drags the window by its caption, as a user would
    local x y w h l r t b
    read -r x y w h <<<"$(e2e_outer "$1")"
    read -r l r t b <<<"$(e2e_frame "$1")"
    local cx=$((x + w / 3)) cy=$((y + t / 2))
    xdotool mousemove "$cx" "$cy" sleep 0.1 mousedown 1 sleep 0.1 \
        mousemove $((cx + $2 / 2)) $((cy + $3 / 2)) sleep 0.1 \
        mousemove $((cx + $2)) $((cy + $3)) sleep 0.2 mouseup 1
    sleep 0.5
    e2e_settle "$1"
}

read -r mx my mw mh <<<"$(e2e_outer "$main")"
drag_caption "$main" 150 90
e2e_check "the main window moves when dragged by its caption" \
    test "$(e2e_outer "$main")" = "$((mx + 150)) $((my + 90)) $mw $mh"

centred() { # X Y W H of the outer window
    local dx=$(($1 - (SW - $3) / 2)) dy=$(($2 - (SH - $4) / 2))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || { echo "at $1,$2 size $3x$4" >&2; return 1; }
}

# BUTTON-X BUTTON-Y TITLE: the button of the main window that opens it.
for row in "719 453 О программе" "720 99 Копировать файл"; do
    read -r bx by title <<<"$row"
    e2e_activate "$main"
    e2e_click "$main" "$bx" "$by"
    wid=$(e2e_wait_window "$title" 5) || e2e_fail "\"$title\" did not open"
    e2e_settle "$wid"
    place=$(e2e_outer "$wid")
    e2e_check "\"$title\" opens centred" centred $place
    drag_caption "$wid" 150 90
    e2e_check "\"$title\" dragged by its caption goes back to its place" test "$(e2e_outer "$wid")" = "$place"
    wmctrl -ic "$wid"
    e2e_check "\"$title\" closes with its close box" e2e_wait_gone "$title" 3
    e2e_activate "$main"
    e2e_click "$main" "$bx" "$by"
    wid=$(e2e_wait_window "$title" 5) || e2e_fail "\"$title\" did not open again"
    e2e_settle "$wid"
    e2e_check "\"$title\" shown again at the same place" test "$(e2e_outer "$wid")" = "$place"
    wmctrl -ic "$wid"
    e2e_wait_gone "$title" 3
done
