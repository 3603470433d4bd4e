#!/usr/bin/env bash
# Copy, move and delete as a user with mouse and keyboard, the disk checked
# byte for byte after each: the copy dialog keeps the folder chosen before;
# the copy and move dialogs open at once; a dialog dragged away goes back;
# copying a file into its own folder says why it failed.
#   dialogs_ops.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
REF=$E2E_TMP/ref
mkdir -p "$D/Dst" "$D/Zother" "$REF"
for f in c1.bin c2.bin d1.bin m1.bin; do
    head -c 300000 /dev/urandom >"$REF/$f"
    cp -p "$REF/$f" "$D/$f"
done
chmod 640 "$D/c1.bin"
# The dialogs' trees: the desktop, "Компьютер", "Корзина", "Домашняя папка", then the
# desktop's folders in name order.
ROW_DESKTOP=$(dlg_tree_row_y 0)
ROW_DST=$(dlg_tree_row_y 4)
X_DEPTH1=$(dlg_tree_text_x 1)
sc_start

same() { cmp -s "$1" "$2"; }
mode_of() { stat -c %a "$1"; }

# Copy: the first icon is c1.bin.
e2e_click "$MAIN" "${ICON1[@]}"
c=$(sc_open_dialog "${BTN_COPY[@]}" "Копировать файл") || e2e_fail "no \"Копировать файл\" dialog"
read -r _ _ w h <<<"$(e2e_geometry "$c")"
e2e_check "the copy dialog is 380 x 261 (is $w x $h)" test "$w" -eq 380 -a "$h" -eq 261
e2e_click "$c" "$X_DEPTH1" "$ROW_DST"
sleep 0.2
e2e_click "$c" "${DLG_OK[@]}"
e2e_check "\"Ok\" closes the copy dialog" e2e_wait_gone "Копировать файл" 10
e2e_check "c1.bin copied into Dst byte for byte" sc_wait 5 same "$REF/c1.bin" "$D/Dst/c1.bin"
e2e_check "the copy keeps the mode ($(mode_of "$D/Dst/c1.bin"))" test "$(mode_of "$D/Dst/c1.bin")" = 640
e2e_check "the original stays" same "$REF/c1.bin" "$D/c1.bin"

# Opened again, the dialog still has Dst chosen: "Ok" alone copies there.
sc_select "c2"
c=$(sc_open_dialog "${BTN_COPY[@]}" "Копировать файл") || e2e_fail "no \"Копировать файл\" dialog the second time"
e2e_click "$c" "${DLG_OK[@]}"
e2e_check "\"Ok\" closes it" e2e_wait_gone "Копировать файл" 10
e2e_check "c2.bin landed in Dst, the folder chosen before" sc_wait 5 same "$REF/c2.bin" "$D/Dst/c2.bin"
e2e_check "nothing landed in Zother" test -z "$(ls -A "$D/Zother")"

# Move.
sc_select "m1"
m=$(sc_open_dialog "${BTN_MOVE[@]}" "Переместить файл") || e2e_fail "no \"Переместить файл\" dialog"
read -r _ _ w h <<<"$(e2e_geometry "$m")"
e2e_check "the move dialog is 382 x 262 (is $w x $h)" test "$w" -eq 382 -a "$h" -eq 262
e2e_click "$m" "$X_DEPTH1" "$ROW_DST"
sleep 0.2
e2e_click "$m" "${DLG_OK[@]}"
e2e_check "\"Ok\" closes the move dialog" e2e_wait_gone "Переместить файл" 10
e2e_check "m1.bin moved into Dst byte for byte" sc_wait 5 same "$REF/m1.bin" "$D/Dst/m1.bin"
e2e_check "and is gone from the desktop" sc_gone "$D/m1.bin"

# Delete: "Нет" leaves the file, "Да" removes it.
sc_select "d1"
d=$(sc_open_dialog "${BTN_DEL[@]}" "Удаление файла") || e2e_fail "no \"Удаление файла\" dialog"
e2e_click "$d" "${DEL_NO[@]}"
e2e_check "\"Нет\" hides the delete dialog" e2e_wait_gone "Удаление файла" 5
e2e_check "and leaves d1.bin" same "$REF/d1.bin" "$D/d1.bin"
d=$(sc_open_dialog "${BTN_DEL[@]}" "Удаление файла") || e2e_fail "no \"Удаление файла\" dialog the second time"
e2e_click "$d" "${DEL_YES[@]}"
e2e_check "\"Да\" hides it" e2e_wait_gone "Удаление файла" 10
e2e_check "d1.bin is deleted" sc_wait 5 sc_gone "$D/d1.bin"
e2e_check "c1.bin stays as it was" same "$REF/c1.bin" "$D/c1.bin"
e2e_check "c2.bin too" same "$REF/c2.bin" "$D/c2.bin"

# Both dialogs at once.
sc_select "c2"
c=$(sc_open_dialog "${BTN_COPY[@]}" "Копировать файл") || e2e_fail "no copy dialog"
m=$(sc_open_dialog "${BTN_MOVE[@]}" "Переместить файл") || e2e_fail "no move dialog"
e2e_check "with the move dialog open the copy dialog is still shown" e2e_is_viewable "$c"
e2e_check "both are shown" e2e_is_viewable "$m"

# Dragged away, a dialog goes back to its place.
read -r ox oy _ _ <<<"$(e2e_geometry "$m")"
at_place() {
    local x y
    read -r x y _ _ <<<"$(e2e_geometry "$1")"
    [ "$x" -eq "$2" ] && [ "$y" -eq "$3" ]
}
xdotool windowmove "$m" 40 40
sleep 0.3
e2e_check "the move dialog moved by the window manager is back at $ox,$oy" sc_wait 3 at_place "$m" "$ox" "$oy"
read -r fx fy fw _ <<<"$(e2e_outer "$m")"
read -r l _ t _ <<<"$(e2e_frame "$m")"
tx=$((fx + fw / 3)) ty=$((fy + t / 2))
xdotool mousemove "$tx" "$ty" sleep 0.1 mousedown 1 sleep 0.1 mousemove $((tx - 150)) $((ty - 150)) \
    sleep 0.1 mousemove $((tx - 300)) $((ty - 300)) sleep 0.1 mouseup 1
sleep 0.3
e2e_check "dragged by its title bar, it is back at $ox,$oy" sc_wait 3 at_place "$m" "$ox" "$oy"
e2e_click "$m" "${DLG_CANCEL[@]}"
e2e_check "\"Отмена\" hides the move dialog" e2e_wait_gone "Переместить файл" 5
e2e_check "the copy dialog is still shown" e2e_is_viewable "$c"

# Copying a file into the folder it lies in fails and says so.
e2e_click "$c" "$X_DEPTH1" "$ROW_DESKTOP"
sleep 0.2
e2e_click "$c" "${DLG_OK[@]}"
e2e_check "\"Ok\" closes the copy dialog" e2e_wait_gone "Копировать файл" 10
err=$(sc_wait_other_window "Тарвидон" "$MAIN" 5) || e2e_fail "no error box after copying a file into its own folder"
read -r _ _ w h <<<"$(e2e_geometry "$err")"
e2e_check "an error box ($w x $h) tells of the failed copy" test "$w" -lt 700 -a "$h" -lt 300
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/copy-error.png" "$err"
e2e_check "the file is unchanged" same "$REF/c2.bin" "$D/c2.bin"
e2e_check "no other file appeared on the desktop" \
    test "$(ls -A "$D" | LC_ALL=C sort | tr '\n' ' ')" = "Dst Zother c1.bin c2.bin "
sc_keys "$err" Return
no_error_box() { ! sc_other_window "Тарвидон" "$MAIN" >/dev/null; }
e2e_check "Enter closes the error box" sc_wait 5 no_error_box

# So does moving a file into the folder it lies in.
sc_select "c2"
m=$(sc_open_dialog "${BTN_MOVE[@]}" "Переместить файл") || e2e_fail "no move dialog"
e2e_click "$m" "$X_DEPTH1" "$ROW_DESKTOP"
sleep 0.2
e2e_click "$m" "${DLG_OK[@]}"
e2e_check "\"Ok\" closes the move dialog" e2e_wait_gone "Переместить файл" 10
err=$(sc_wait_other_window "Тарвидон" "$MAIN" 5) || e2e_fail "no error box after moving a file into its own folder"
e2e_ok "an error box tells of the failed move"
e2e_check "the file is unchanged" same "$REF/c2.bin" "$D/c2.bin"
sc_keys "$err" Return
e2e_check "Enter closes the error box" sc_wait 5 no_error_box

# The delete dialog keeps the file it asks about; when that file has gone
# meanwhile, "Да" says so.
sc_select "c1"
d=$(sc_open_dialog "${BTN_DEL[@]}" "Удаление файла") || e2e_fail "no delete dialog"
rm "$D/c1.bin"
sleep 0.5
sc_select "c2"
e2e_activate "$d"
e2e_click "$d" "${DEL_YES[@]}"
e2e_check "\"Да\" closes the delete dialog" e2e_wait_gone "Удаление файла" 10
err=$(sc_wait_other_window "Тарвидон" "$MAIN" 5) || e2e_fail "no error box after deleting a file that had gone"
e2e_ok "an error box tells of the failed delete"
e2e_check "the file selected since then stays" same "$REF/c2.bin" "$D/c2.bin"
sc_keys "$err" Return
e2e_check "Enter closes the error box" sc_wait 5 no_error_box
e2e_check "the program still runs" e2e_app_alive
