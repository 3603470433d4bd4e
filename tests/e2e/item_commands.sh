#!/usr/bin/env bash
# The items' commands as a user meets them: F2 rename refused for a taken
# name with the error box, then applied; a file copied from the list's menu
# pasted on a folder of the tree; a cut pasted onto another file system;
# "Удалить" from the tree's menu landing in the Trash; Alt+Enter properties;
# the Delete key asking, then trashing.
#   item_commands.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
FAR=$(mktemp -d /dev/shm/tv-e2e-far.XXXXXX) || e2e_fail "no folder on /dev/shm"
E2E_CLEAN_FAR=$FAR
trap 'rc=$?; rm -rf -- "$E2E_CLEAN_FAR"; (exit $rc); e2e_cleanup' EXIT
mkdir -p "$D/Alpha"
ln -s "$FAR" "$D/Far"
echo note >"$D/note.txt"
sc_start

FIRST_CELL=(299 72) # the first item of the list in the large-icon style
ALPHA_ROW=$(tree_row_y 4)
FAR_ROW=$(tree_row_y 5)

# menu_pick WID X Y DOWNS: a right click, then Down DOWNS times and Return.
menu_pick() {
    local i keys=()
    for ((i = 0; i < $4; i++)); do keys+=(Down); done
    sc_menu_pick "$1" "$2" "$3" "${keys[@]}" Return
}

# Rename to a name that is taken: refused with the message, nothing changes.
sc_select "note"
xdotool key F2
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 -- "Alpha"
xdotool key Return
box=$(sc_wait_other_window "Тарвидон" "$MAIN" 5) || e2e_fail "no error box after a rename to a taken name"
e2e_ok "a rename to a taken name raises the error box"
e2e_key_box() { e2e_activate "$1"; xdotool key Return; }
e2e_key_box "$box"
sleep 0.3
e2e_check "the file kept its name" test -e "$D/note.txt" -a -d "$D/Alpha"

# Rename applied.
sc_select "note"
xdotool key F2
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 -- "memo.txt"
xdotool key Return
e2e_check "F2 renames the file" sc_wait 5 sc_there "$D/memo.txt"
e2e_check "under its old name it is gone" sc_gone "$D/note.txt"

# "Копировать" from the list's menu, "Вставить" from the menu of Alpha.
sleep 0.5
menu_pick "$MAIN" "${FIRST_CELL[@]}" 4
menu_pick "$MAIN" "$(tree_text_x 1)" "$ALPHA_ROW" 4
e2e_check "the copied file is pasted into Alpha" sc_wait 5 sc_there "$D/Alpha/memo.txt"
e2e_check "and stays on the desktop" sc_there "$D/memo.txt"
e2e_check "with its content" cmp -s "$D/memo.txt" "$D/Alpha/memo.txt"
e2e_check "the paste's progress window goes" e2e_wait_gone "Копирование" 10

# "Вырезать", then "Вставить" on a folder of another file system.
menu_pick "$MAIN" "${FIRST_CELL[@]}" 3
menu_pick "$MAIN" "$(tree_text_x 1)" "$FAR_ROW" 4
e2e_check "the cut file arrives on the other file system" sc_wait 5 sc_there "$FAR/memo.txt"
e2e_check "whole" test "$(cat "$FAR/memo.txt")" = note
e2e_check "and leaves the desktop" sc_wait 5 sc_gone "$D/memo.txt"
e2e_check "the cut's progress window goes" e2e_wait_gone "Перемещение" 10

# "Удалить" from the tree's menu: asked, then in the Trash with its entry.
menu_pick "$MAIN" "$(tree_text_x 1)" "$ALPHA_ROW" 6
q=$(sc_wait_other_window "Тарвидон" "$MAIN" 5) || e2e_fail "no question before the Trash"
e2e_key_box "$q"
e2e_check "Alpha leaves the desktop" sc_wait 5 sc_gone "$D/Alpha"
T=$E2E_HOME/.local/share/Trash
e2e_check "Alpha is in the Trash with its content" test -e "$T/files/Alpha/memo.txt"
e2e_check "its entry names where it was" grep -qx "Path=$D/Alpha" "$T/info/Alpha.trashinfo"

# Alt+Enter: the properties window of the file selected.
echo props >"$D/props.txt"
# The list, empty until now (it shows no folders), shows it.
sc_wait 10 sc_shows_one_item || e2e_fail "the list did not show the new \"props.txt\""
sc_select "props"
xdotool key alt+Return
props=$(e2e_wait_window "Свойства: props.txt" 5) || e2e_fail "Alt+Enter opens no properties window"
e2e_ok "Alt+Enter opens the properties"
sleep 0.3
[ -z "${E2E_SHOTS:-}" ] || e2e_shot "$E2E_SHOTS/properties.png" "$props"
e2e_check "the properties window is dark" test "$(sc_lit "$props" 0 0 60 60 60)" -gt 3000

# The Delete key: asked first, then in the Trash.
sc_select "props"
xdotool key Delete
q=$(sc_wait_other_window "Тарвидон" "$MAIN" 5) || e2e_fail "no question after the Delete key"
e2e_ok "the Delete key asks first"
e2e_key_box "$q"
e2e_check "the file went to the Trash" sc_wait 5 test -e "$T/files/props.txt"
e2e_check "and left the desktop" sc_gone "$D/props.txt"

# The tree's menu as it is shown (Far has moved up into Alpha's row).
e2e_activate "$MAIN"
e2e_click "$MAIN" "$(tree_text_x 1)" "$ALPHA_ROW" 3
sleep 0.4
[ -z "${E2E_SHOTS:-}" ] || e2e_shot "$E2E_SHOTS/tree-menu.png"
xdotool key Escape
