#!/usr/bin/env bash
# Enter and a double-click in the list open the file with its default
# application (here a stand-in that writes down what it was given), also a
# file whose name is not UTF-8; a folder
# chosen in the selector's drop-down moves the list and the tree.
#   browse_open.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
OPENED=$E2E_TMP/opened.log
mkdir -p "$D/Alpha" "$E2E_HOME/.local/share/applications" "$E2E_HOME/.config"
echo desktop >"$D/marker.txt"
echo note >"$D/note.txt"
REPORT=$(printf '%s/\xce\xf2\xf7\xb8\xf2.txt' "$D") # "Отчёт.txt" in Windows-1251
echo report >"$REPORT"
echo alpha >"$D/Alpha/marker.txt"
# The default application for text files: records the file it was asked to open.
cat >"$E2E_TMP/opener" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$OPENED"
EOF
chmod +x "$E2E_TMP/opener"
cat >"$E2E_HOME/.local/share/applications/tv-probe.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Probe
Exec=$E2E_TMP/opener %f
MimeType=text/plain;
EOF
printf '[Default Applications]\ntext/plain=tv-probe.desktop\n' >"$E2E_HOME/.config/mimeapps.list"
sc_start

opened() { LC_ALL=C grep -qxF "$1" "$OPENED" 2>/dev/null; }

sc_select "note"
sc_keys "$MAIN" Return
e2e_check "Enter opens the selected file with its application" sc_wait 10 opened "$D/note.txt"
# In the Russian name order the Cyrillic name comes first, then marker, note.
e2e_double_click "$MAIN" $((ICON1[0] + 77)) "${ICON1[1]}"
e2e_check "a double-click on the second icon opens marker.txt" sc_wait 10 opened "$D/marker.txt"
e2e_double_click "$MAIN" "${ICON1[@]}"
e2e_check "a double-click on \"Отчёт.txt\" hands over its Windows-1251 bytes" sc_wait 10 opened "$REPORT"
e2e_check "nothing else was opened" test "$(wc -l <"$OPENED")" -eq 3

# The selector: open the drop-down, type the folder's name, Enter; the list
# then shows Alpha's one file in place of the desktop's four items.
e2e_activate "$MAIN"
e2e_click "$MAIN" 248 51
sc_wait 5 sc_popups_are 1 || e2e_fail "the selector's list did not drop down"
xdotool type --delay 30 "Alpha"
xdotool key Return
sc_wait 5 sc_popups_are 0 || e2e_fail "the selector's list stayed after Enter"
sc_wait 10 sc_shows_one_item || e2e_fail "the list did not change after choosing \"Alpha\" in the selector"
sc_select "marker"
sc_delete_through_ui
e2e_check "after choosing \"Alpha\" in the selector the list shows Alpha" sc_wait 5 sc_gone "$D/Alpha/marker.txt"
e2e_check "the desktop's file of that name stays" sc_there "$D/marker.txt"

# The tree followed: with the focus moved into it (Shift+Tab from the list),
# its highlight is on "Alpha" (rows: the desktop, "Компьютер",
# "Корзина", "Домашняя папка", "Alpha"), not on the desktop.
e2e_click "$MAIN" "${LIST_EMPTY[@]}"
sc_keys "$MAIN" shift+Tab
highlight() { # ROW: pixels of the selection colour in that row of the tree
    e2e_pixels $(e2e_client_rect "$MAIN" 40 $(($(tree_row_y "$1") - 6)) 200 12) |
        awk '$5 > 150 && $3 < 120 && $5 - $3 > 60 { n++ } END { print n + 0 }'
}
on_alpha() { [ "$(highlight 4)" -gt 300 ] && [ "$(highlight 0)" -lt 50 ]; }
e2e_check "the tree has \"Alpha\" selected" sc_wait 3 on_alpha
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/selector-alpha.png" "$MAIN"
e2e_check "the program still runs" e2e_app_alive
