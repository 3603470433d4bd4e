#!/usr/bin/env bash
# The action buttons greyed at start and usable once a file is clicked;
# "Обновить папку" bringing in a folder made from outside inside an expanded
# branch of the tree; the clock following the seconds.
#   actions_buttons.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
mkdir -p "$D/Top/Sub"
echo sub >"$D/Top/Sub/marker.txt"
echo first >"$D/first.txt"
sc_start

# Greyed at start: "Копировать в..." and "Переместить в..." open their
# dialogs whenever they are usable, file or not.
btn_rect() { echo "$(($1 - 70)) $(($2 - 11)) 140 22"; }
del_greyed=$(sc_bright "$MAIN" $(btn_rect "${BTN_DEL[@]}"))
e2e_click "$MAIN" "${BTN_COPY[@]}"
e2e_check "\"Копировать в...\" does nothing at start" sc_no_window_for "Копировать файл" 1
e2e_click "$MAIN" "${BTN_MOVE[@]}"
e2e_check "\"Переместить в...\" does nothing at start" sc_no_window_for "Переместить файл" 1
e2e_click "$MAIN" "${BTN_DEL[@]}"
e2e_check "\"Удалить\" does nothing at start" sc_no_window_for "Удаление файла" 1

# A click on the file's icon makes them usable.
e2e_click "$MAIN" "${ICON1[@]}"
del_bright() { [ "$(sc_bright "$MAIN" $(btn_rect "${BTN_DEL[@]}"))" -gt "$del_greyed" ]; }
e2e_check "after a click on a file \"Удалить\" is drawn brighter than at start ($del_greyed white pixels at start)" \
    sc_wait 3 del_bright
d=$(sc_open_dialog "${BTN_DEL[@]}" "Удаление файла") || e2e_fail "\"Удалить\" opens nothing after a click on a file"
e2e_ok "\"Удалить\" opens its dialog after a click on a file"
e2e_click "$d" "${DEL_NO[@]}"
e2e_check "\"Нет\" hides it" e2e_wait_gone "Удаление файла" 5
c=$(sc_open_dialog "${BTN_COPY[@]}" "Копировать файл") || e2e_fail "\"Копировать в...\" opens nothing after a click on a file"
e2e_ok "\"Копировать в...\" opens its dialog"
e2e_click "$c" "${DLG_CANCEL[@]}"
e2e_check "\"Отмена\" hides it" e2e_wait_gone "Копировать файл" 5
m=$(sc_open_dialog "${BTN_MOVE[@]}" "Переместить файл") || e2e_fail "\"Переместить в...\" opens nothing after a click on a file"
e2e_ok "\"Переместить в...\" opens its dialog"
e2e_click "$m" "${DLG_CANCEL[@]}"
e2e_check "\"Отмена\" hides it" e2e_wait_gone "Переместить файл" 5
e2e_check "the file is untouched" test -e "$D/first.txt"

# "Обновить папку": a folder made from outside inside the expanded branch of
# "Top" (rows: the desktop, "Компьютер", "Корзина", "Домашняя папка", "Top") appears
# after the click, above "Sub" in name order.
TREE=(34 66 221 436)
tree0=$(sc_sig "$MAIN" "${TREE[@]}")
e2e_click "$MAIN" "$(tree_button_x 1)" "$(tree_row_y 4)"
e2e_check "the expand button of \"Top\" opens its branch" sc_sig_changes 5 "$MAIN" "${TREE[@]}" "$tree0"
sleep 0.3
tree1=$(sc_sig "$MAIN" "${TREE[@]}")
mkdir "$D/Top/Aaa"
echo aaa >"$D/Top/Aaa/marker.txt"
sleep 1
if [ "$(sc_sig "$MAIN" "${TREE[@]}")" = "$tree1" ]; then
    e2e_ok "the new folder is not shown by itself"
else
    e2e_log "the tree changed by itself after the folder was made"
    tree1=$(sc_sig "$MAIN" "${TREE[@]}")
fi
e2e_click "$MAIN" "${BTN_REFRESH[@]}"
e2e_check "\"Обновить папку\" changes the tree" sc_sig_changes 5 "$MAIN" "${TREE[@]}" "$tree1"
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/refreshed.png" "$MAIN"
e2e_click "$MAIN" "$(tree_text_x 2)" "$(tree_row_y 5)"
sleep 0.3
sc_select "marker"
sc_delete_through_ui
e2e_check "the node right under \"Top\" is the new folder: its file was deleted" \
    sc_wait 5 sc_gone "$D/Top/Aaa/marker.txt"
e2e_check "Sub's file of the same name stays" test -e "$D/Top/Sub/marker.txt"

# The clock: white digits that change with the seconds.
lit=$(sc_bright "$MAIN" "${CLOCK_RECT[@]}" 200)
e2e_check "the clock shows white text ($lit pixels)" test "$lit" -gt 30
a=$(sc_sig "$MAIN" "${CLOCK_RECT[@]}")
sleep 1.2
e2e_check "the clock changed within 1.2 s" sc_sig_differs "$a" "$MAIN" "${CLOCK_RECT[@]}"
b=$(sc_sig "$MAIN" "${CLOCK_RECT[@]}")
sleep 1.2
e2e_check "and again within the next 1.2 s" sc_sig_differs "$b" "$MAIN" "${CLOCK_RECT[@]}"
e2e_check "the program still runs" e2e_app_alive
