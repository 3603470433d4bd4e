#!/usr/bin/env bash
# What other file managers' users reach for first, through the real menus:
# "Открыть с помощью" launching the application chosen with the file's exact
# bytes; a script that asks before it runs; "Создать папку" with its name
# opened for editing; "Корзина" listing what gio trashed and restoring it
# whole, after which gio no longer lists it; Alt+Up back to the desktop.
#   shell_places.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
mkdir -p "$E2E_HOME/.local/share/applications" "$E2E_HOME/.config"
REPORT=$(printf '%s/\xce\xf2\xf7\xb8\xf2.txt' "$D") # "Отчёт.txt" in Windows-1251
echo report >"$REPORT"
printf '#!/bin/sh\necho ran >"%s/ran.log"\n' "$E2E_TMP" >"$D/run.sh"
chmod +x "$D/run.sh"
echo old >"$D/old.txt"
# Two applications for text: a default, and a second one to choose; each
# writes down the paths it was given.
app() { # ID NAME LOG
    cat >"$E2E_TMP/$1.sh" <<EOS
#!/bin/sh
printf '%s\n' "\$1" >>"$3"
EOS
    chmod +x "$E2E_TMP/$1.sh"
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%f\nMimeType=text/plain;\n' \
        "$2" "$E2E_TMP/$1.sh" >"$E2E_HOME/.local/share/applications/$1.desktop"
}
app tv-probe "Probe" "$E2E_TMP/probe.log"
app tv-second "Второй" "$E2E_TMP/second.log"
printf '[Default Applications]\ntext/plain=tv-probe.desktop\n[Added Associations]\ntext/plain=tv-probe.desktop;tv-second.desktop;\n' \
    >"$E2E_HOME/.config/mimeapps.list"
# gio as the program sees the Trash: under its home, on a bus of its own.
gio_as_app() { "${E2E_ENV[@]}" gio "$@"; }
gio_lists() { "${E2E_ENV[@]}" dbus-run-session -- gio trash --list 2>/dev/null | grep -q "$1"; }
gio_forgot() { ! gio_lists "$1"; }
sc_start

# The list in the Russian name order: "Отчёт.txt", "old.txt", "run.sh".
CELL=(299 72)
cell() { echo $((CELL[0] + 77 * $1)) "${CELL[1]}"; }

# "Открыть с помощью" → the second application.
sc_menu_pick "$MAIN" $(cell 0) Down Down Right Down Return
opened() { LC_ALL=C grep -qxF "$REPORT" "$E2E_TMP/second.log" 2>/dev/null; }
e2e_check "\"Открыть с помощью\" starts the chosen application on the file's exact bytes" sc_wait 10 opened
e2e_check "and not the default one" test ! -e "$E2E_TMP/probe.log"

# A script asks first; Esc leaves it unrun.
e2e_double_click "$MAIN" $(cell 2)
q=$(sc_wait_other_window "Тарвидон" "$MAIN" 10) || e2e_fail "no question before the script runs"
e2e_ok "opening a script asks before it runs"
[ -z "${E2E_SHOTS:-}" ] || e2e_shot "$E2E_SHOTS/run-question.png" "$q"
e2e_check "nothing ran before the answer" test ! -e "$E2E_TMP/ran.log"
e2e_activate "$q"
xdotool key Escape
e2e_check "the question goes" sc_wait 5 sh -c "! xdotool search --onlyvisible --name '^Тарвидон\$' | grep -qvx $((MAIN))"
sleep 0.5
e2e_check "Esc runs nothing" test ! -e "$E2E_TMP/ran.log"
e2e_check "the program still runs after the question" e2e_app_alive

# "Создать папку" from the desktop's menu in the tree: its name opens for editing.
sc_menu_pick "$MAIN" "$(tree_text_x 1)" "$(tree_row_y 0)" Down Down Down Return
e2e_check "\"Создать папку\" makes \"Новая папка\"" sc_wait 5 test -d "$D/Новая папка"
sleep 0.5
xdotool type --delay 40 "Made"
xdotool key Return
e2e_check "its name was open for editing: it is now \"Made\"" sc_wait 5 test -d "$D/Made"

# "Корзина": what gio trashed is there under its name, and comes back whole.
gio_as_app trash "$D/old.txt" || e2e_fail "gio could not trash the file"
e2e_check "gio lists what it trashed" gio_lists old.txt
e2e_click "$MAIN" "$(tree_text_x 1)" "$(tree_row_y 2)"
sc_wait 10 sc_shows_one_item || e2e_fail "the list did not show \"Корзина\" with its one item"
[ -z "${E2E_SHOTS:-}" ] || e2e_shot "$E2E_SHOTS/trash.png" "$MAIN"
sc_menu_pick "$MAIN" $(cell 0) Down Return
e2e_check "\"Восстановить\" puts it back where it was" sc_wait 5 test -f "$D/old.txt"
e2e_check "whole" test "$(cat "$D/old.txt")" = old
e2e_check "and gio no longer lists it" gio_forgot old.txt

# Alt+Up: from "Корзина" up to the desktop, whose file the list then deletes.
sc_keys "$MAIN" alt+Up
sc_wait 10 sc_icon_shown 1 || e2e_fail "the list did not go up from \"Корзина\" to the desktop's items"
sc_select "run"
sc_delete_through_ui
e2e_check "Alt+Up went up to the desktop" sc_wait 5 sc_gone "$D/run.sh"
e2e_check "the program still runs" e2e_app_alive
