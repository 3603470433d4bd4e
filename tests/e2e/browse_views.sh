#!/usr/bin/env bash
# Browsing as a user: the list at start shows the desktop and follows it
# when a file is made there from outside; a hidden file is listed; a folder
# chosen in the tree moves the list and the selector, Backspace goes back up;
# a file growing shows its size by itself, F5 re-reads what the watcher does
# not report; after a resize the buttons
# keep to the right edge.
#
# Which folder the list shows is proven on disk: the same file name lies in
# several folders, and the one removed through "Удалить" tells which.
#   browse_views.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
mkdir -p "$D/Alpha/Deep" "$D/Beta"
echo desktop >"$D/marker.txt"
echo alpha >"$D/Alpha/marker.txt"
echo deep >"$D/Alpha/Deep/marker.txt"
echo beta >"$D/Beta/marker.txt"
echo hidden >"$D/.hidden_note"
echo keep >"$D/keep.txt"
echo size >"$D/grows.txt"
sc_start
read -r _ _ W H <<<"$(e2e_geometry "$MAIN")"
e2e_check "main window at 792 x 566 (is $W x $H)" test "$W" -eq 792 -a "$H" -eq 566
e2e_check "the title \"Тарвидон\" is drawn whole" sc_text_reaches "$MAIN" 150 4 40 30

list_before=$(sc_sig "$MAIN" "${LIST_RECT[@]}")

# A file made on the desktop by another program shows up by itself.
echo new >"$D/fresh.txt"
e2e_check "a file created on the desktop from outside changes the list" \
    sc_sig_changes 5 "$MAIN" "${LIST_RECT[@]}" "$list_before"
sc_select "fresh"
sc_delete_through_ui
e2e_check "it was listed: typing its name and deleting it removes it from the desktop" \
    sc_wait 5 sc_gone "$D/fresh.txt"
e2e_check "nothing else on the desktop went" test -e "$D/marker.txt" -a -e "$D/keep.txt"

# The selector showing the desktop, as it looks without the focus.
selector_desktop=$(sc_sig "$MAIN" "${SELECTOR_RECT[@]}")

# A hidden file is listed too.
sc_select ".hidden"
sc_delete_through_ui
e2e_check "the hidden file is listed: selected by typing and deleted" sc_wait 5 sc_gone "$D/.hidden_note"

# A sub-folder never is: typing a folder's name selects nothing.
sc_select "Beta"
e2e_click "$MAIN" "${BTN_DEL[@]}"
e2e_check "typing a folder's name selects nothing to delete" sc_no_window_for "Удаление файла" 1
e2e_check "the folder is still there" test -d "$D/Beta" -a -e "$D/Beta/marker.txt"

# The tree: the desktop's folders under "Компьютер" and "Домашняя папка".
e2e_click "$MAIN" "$(tree_text_x 1)" "$(tree_row_y 4)"
e2e_check "choosing \"Alpha\" in the tree changes the selector" \
    sc_sig_changes 5 "$MAIN" "${SELECTOR_RECT[@]}" "$selector_desktop"
sc_select "marker"
sc_delete_through_ui
e2e_check "after choosing \"Alpha\" in the tree the list shows Alpha" sc_wait 5 sc_gone "$D/Alpha/marker.txt"
e2e_check "the desktop's, Deep's and Beta's files of that name stay" \
    test -e "$D/marker.txt" -a -e "$D/Alpha/Deep/marker.txt" -a -e "$D/Beta/marker.txt"

# Backspace in the list goes up to the desktop, the selector following.
e2e_click "$MAIN" "${LIST_EMPTY[@]}"
sc_keys "$MAIN" BackSpace
same_selector() { [ "$(sc_sig "$MAIN" "${SELECTOR_RECT[@]}")" = "$selector_desktop" ]; }
e2e_check "after Backspace the selector shows the desktop again" sc_wait 5 same_selector
sc_select "marker"
sc_delete_through_ui
e2e_check "after Backspace the list shows the desktop" sc_wait 5 sc_gone "$D/marker.txt"
e2e_check "Deep's and Beta's files stay" test -e "$D/Alpha/Deep/marker.txt" -a -e "$D/Beta/marker.txt"
e2e_click "$MAIN" "${LIST_EMPTY[@]}"
sc_keys "$MAIN" BackSpace
sleep 0.5
e2e_check "Backspace at the desktop leaves the selector on the desktop" same_selector
e2e_check "the program still runs" e2e_app_alive

# In the table the size of a file that grows from outside follows by
# itself; F5 re-reads what no folder watcher reports: the same file grown
# through a hard link in another folder.
e2e_click "$MAIN" "${RADIO_REPORT[@]}"
e2e_check "the table style changes the list" sc_sig_changes 5 "$MAIN" "${LIST_RECT[@]}" "$list_before"
sleep 0.3
table=$(sc_sig "$MAIN" "${LIST_RECT[@]}")
head -c 3000000 /dev/zero >>"$D/grows.txt"
e2e_check "the grown file's new size shows by itself" \
    sc_sig_changes 5 "$MAIN" "${LIST_RECT[@]}" "$table"
sleep 0.7
table=$(sc_sig "$MAIN" "${LIST_RECT[@]}")
ln "$D/grows.txt" "$E2E_TMP/grows-elsewhere"
head -c 3000000 /dev/zero >>"$E2E_TMP/grows-elsewhere"
sleep 1
if [ "$(sc_sig "$MAIN" "${LIST_RECT[@]}")" = "$table" ]; then
    e2e_ok "grown through another folder, the size is not shown until asked"
else
    e2e_log "the list changed by itself after the file grew elsewhere; F5 is checked all the same"
    table=$(sc_sig "$MAIN" "${LIST_RECT[@]}")
fi
e2e_click "$MAIN" "${LIST_EMPTY[@]}"
sc_keys "$MAIN" F5
e2e_check "F5 re-reads the folder: the table shows the new size" \
    sc_sig_changes 5 "$MAIN" "${LIST_RECT[@]}" "$table"
e2e_check "F5 leaves the list in the desktop" same_selector
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/browse-table.png" "$MAIN"

# Made larger, the window keeps "Выход" at its distance from the right and
# bottom edges.
e2e_resize "$MAIN" 1100 800
read -r _ _ W H <<<"$(e2e_geometry "$MAIN")"
e2e_check "resized to 1100 x 800 (is $W x $H)" test "$W" -eq 1100 -a "$H" -eq 800
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/browse-resized.png" "$MAIN"
white_at() { # client X Y: the list's white
    local r g b
    read -r r g b <<<"$(e2e_pixel $(e2e_client_rect "$MAIN" "$1" "$2" 1 1 | cut -d' ' -f1-2))"
    [ "$r" -ge 250 ] && [ "$g" -ge 250 ] && [ "$b" -ge 250 ]
}
e2e_check "the list stretched to the right" white_at $((W - 152)) 300
e2e_check "the list stretched to the bottom" white_at 500 $((H - 70))
e2e_check "the clock moved with the bottom edge" sc_text_reaches "$MAIN" 47 $((H - 31)) 90 24
e2e_click "$MAIN" $((W - 142 + 70)) $((H - (566 - 482) + 11))
q=$(e2e_wait_window "Выход" 5) || e2e_fail "no \"Выход\" window after clicking \"Выход\" at the right and bottom edges"
e2e_ok "\"Выход\" sits at the right and bottom edges after the resize"
e2e_click "$q" "${QUIT_NO[@]}"
e2e_check "\"Нет\" hides the quit window" e2e_wait_gone "Выход" 5
sc_select "keep"
e2e_click "$MAIN" $((W - 141 + 70)) $((168 + 11))
d=$(e2e_wait_window "Удаление файла" 5) || e2e_fail "no delete dialog from \"Удалить\" at the right edge"
e2e_ok "\"Удалить\" sits at the right edge after the resize"
e2e_click "$d" "${DEL_NO[@]}"
e2e_check "\"Нет\" leaves the file" e2e_wait_gone "Удаление файла" 5
e2e_check "the file is still there" sc_there "$D/keep.txt"
e2e_check "the program still runs" e2e_app_alive
