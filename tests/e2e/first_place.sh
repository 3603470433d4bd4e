#!/usr/bin/env bash
# Every window is mapped where it stays: its frame centred on the screen
# from the first moment it is shown, never moved a moment later when the
# window manager's frame becomes known; shown again, it comes back there.
# What the window manager does to the frames is followed from outside.
#   first_place.sh PROGRAM FRAMEWATCH
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
WATCH=$2
[ -x "$WATCH" ] || e2e_fail "the frame watcher is not built: $WATCH"
D=$E2E_DESKTOP
mkdir -p "$D/Dst"
for f in b.txt c.txt; do echo "$f" >"$D/$f"; done
# A copy long enough for its window to be mapped; the move and the delete
# may come and go before the window manager maps theirs.
fallocate -l 512M "$D/a.txt" 2>/dev/null || head -c $((512 * 1024 * 1024)) /dev/zero >"$D/a.txt"
e2e_start_x
read -r SW SH <<<"$(e2e_screen_size)"

e2e_start_app
"$WATCH" "$APP_PID" >"$E2E_TMP/frames" 2>"$E2E_TMP/framewatch.log" &
E2E_PIDS+=("$!")
MAIN=$(e2e_wait_window "Тарвидон" 15) || e2e_fail "no main window within 15 s of start"
sc_wait 5 sc_list_drawn || e2e_fail "the desktop's files were never drawn in the list"

# Each window once, some twice; the progress windows with their operations.
open_close() { # BUTTON_X BUTTON_Y TITLE CLOSE_X CLOSE_Y
    local w
    w=$(sc_open_dialog "$1" "$2" "$3") || e2e_fail "no \"$3\" window"
    sleep 0.5
    e2e_click "$w" "$4" "$5"
    e2e_wait_gone "$3" 5 || e2e_fail "\"$3\" stayed"
}
for round in 1 2; do
    open_close "${BTN_ABOUT[@]}" "О программе" "${ABOUT_OK[@]}"
    open_close "${BTN_QUIT[@]}" "Выход" "${QUIT_NO[@]}"
done
sc_select "a"
open_close "${BTN_DEL[@]}" "Удаление файла" "${DEL_NO[@]}"
for round in 1 2; do
    open_close "${BTN_COPY[@]}" "Копировать файл" "${DLG_CANCEL[@]}"
done
# Copy a.txt into Dst, move b.txt there, delete c.txt: their progress windows.
into_dst() { # BUTTON_X BUTTON_Y TITLE FILE
    local w
    w=$(sc_open_dialog "$1" "$2" "$3") || e2e_fail "no \"$3\" dialog"
    e2e_click "$w" "$(dlg_tree_text_x 1)" "$(dlg_tree_row_y 4)"
    sleep 0.2
    e2e_click "$w" "${DLG_OK[@]}"
    sc_wait 30 test -f "$D/Dst/$4" || e2e_fail "$4 did not reach Dst"
    e2e_wait_gone "$3" 5 || e2e_fail "\"$3\" stayed"
}
into_dst "${BTN_COPY[@]}" "Копировать файл" a.txt
sc_select "b"
into_dst "${BTN_MOVE[@]}" "Переместить файл" b.txt
sc_select "c"
sc_delete_through_ui
sc_wait 10 sc_gone "$D/c.txt" || e2e_fail "c.txt was not deleted"
sleep 1.5 # what the window manager does last comes within this

frames=$E2E_TMP/frames
e2e_log "frames: $(tr '\n' ';' <"$frames")"
# maps TITLE: "X Y W H" of each showing; moves TITLE: "X Y" of each move.
maps() { awk -v t="$1" '$1 == "map" { n = NF; title = $2; for (i = 3; i <= n - 4; i++) title = title " " $i;
    if (title == t) print $(n - 3), $(n - 2), $(n - 1), $n }' "$frames"; }
moves() { awk -v t="$1" '$1 == "move" { n = NF; title = $2; for (i = 3; i <= n - 2; i++) title = title " " $i;
    if (title == t) print $(n - 1), $n }' "$frames"; }
centred() { # X Y W H of the frame
    local dx=$(($1 - (SW - $3) / 2)) dy=$(($2 - (SH - $4) / 2))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
for title in "SplashForm" "Тарвидон" "О программе" "Выход" "Удаление файла" "Копировать файл" \
    "Переместить файл" "Копирование" "Перемещение" "Удаление"; do
    shown=$(maps "$title")
    [ -n "$shown" ] || [ "$title" = "Перемещение" ] || [ "$title" = "Удаление" ] ||
        e2e_fail "\"$title\" was never mapped"
    [ -n "$shown" ] || continue
    while read -r x y w h; do
        e2e_check "\"$title\" mapped centred with its frame (at $x,$y, ${w}x$h)" centred "$x" "$y" "$w" "$h"
    done <<<"$shown"
    e2e_check "\"$title\" never moved once mapped $(moves "$title" | tr '\n' ' ')" test -z "$(moves "$title")"
done
e2e_check "the program still runs" e2e_app_alive
