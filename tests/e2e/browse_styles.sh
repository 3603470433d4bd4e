#!/usr/bin/env bash
# The view-style panel: four styles that each look different, the two check
# boxes inert outside the table and keeping their state, the same radio
# button chosen again changing nothing, and the headers switched with the
# list staying in its folder.
#   browse_styles.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
mkdir -p "$D/Alpha"
for f in apple.txt banana.txt cherry.txt marker.txt; do echo "$f" >"$D/Alpha/$f"; done
echo desktop >"$D/marker.txt"
sc_start

ICONS=(669 216) LISTS=(669 232) SMALL=(669 248) REPORT=(669 264)
HEADERS=(691 280) GRIDBOX=(691 296)
list() { sc_sig "$MAIN" "${LIST_RECT[@]}"; }
# settle: waits until the list holds still after a change.
settle() {
    local last now i
    last=$(list)
    for i in $(seq 1 20); do
        sleep 0.15
        now=$(list)
        [ "$now" = "$last" ] && { echo "$now"; return 0; }
        last=$now
    done
    echo "$now"
}
choose() { # X Y: clicks a control of the panel and prints the settled list
    e2e_click "$MAIN" "$1" "$2"
    sleep 0.2
    settle
}

# Into Alpha, by the tree (the desktop, "Компьютер", "Корзина", "Домашняя папка", "Alpha").
e2e_click "$MAIN" "$(tree_text_x 1)" "$(tree_row_y 4)"
sleep 0.3
icons=$(settle)

# Outside the table the check boxes do nothing.
e2e_check "\"Заголовок\" is inert in the icon style" test "$(choose "${HEADERS[@]}")" = "$icons"
e2e_check "\"Сетка\" is inert in the icon style" test "$(choose "${GRIDBOX[@]}")" = "$icons"
e2e_check "\"Иконки\" chosen again changes nothing" test "$(choose "${ICONS[@]}")" = "$icons"

lists=$(choose "${LISTS[@]}")
small=$(choose "${SMALL[@]}")
report=$(choose "${REPORT[@]}")
distinct=$(printf '%s\n' "$icons" "$lists" "$small" "$report" | sort -u | wc -l)
e2e_check "the four styles look different ($distinct distinct)" test "$distinct" -eq 4
e2e_check "\"Таблица\" chosen again changes nothing" test "$(choose "${REPORT[@]}")" = "$report"
e2e_check "back to \"Иконки\" looks as at start" test "$(choose "${ICONS[@]}")" = "$icons"
e2e_check "and \"Таблица\" as before" test "$(choose "${REPORT[@]}")" = "$report"

# In the table: headers off, then away and back, still off.
noheaders=$(choose "${HEADERS[@]}")
e2e_check "unticking \"Заголовок\" hides the headers" test "$noheaders" != "$report"
choose "${ICONS[@]}" >/dev/null
e2e_check "after \"Иконки\" and \"Таблица\" the headers are still hidden" \
    test "$(choose "${REPORT[@]}")" = "$noheaders"
grid=$(choose "${GRIDBOX[@]}")
e2e_check "ticking \"Сетка\" draws grid lines" test "$grid" != "$noheaders"
e2e_check "unticking it removes them" test "$(choose "${GRIDBOX[@]}")" = "$noheaders"
e2e_check "ticking \"Заголовок\" shows the headers again" test "$(choose "${HEADERS[@]}")" = "$report"
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/styles-report.png" "$MAIN"

# Still in Alpha after all this.
sc_select "marker"
sc_delete_through_ui
e2e_check "the list stayed in Alpha" sc_wait 5 sc_gone "$D/Alpha/marker.txt"
e2e_check "the desktop's file of that name stays" sc_there "$D/marker.txt"
