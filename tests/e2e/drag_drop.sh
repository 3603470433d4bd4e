#!/usr/bin/env bash
# Files dragged with the pointer: from the list onto folders of the tree,
# moved within the file system and copied onto another one, Shift and Ctrl
# as in other file managers, a taken name left alone; nothing onto the
# file's own folder; a folder of the tree onto another; files dropped in by
# another program arriving whole, and what a drag out of the program tells
# the program it is dropped on.
#   drag_drop.sh PROGRAM PEER
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
PEER=$2
e2e_start_x

D=$E2E_DESKTOP
FAR=$(mktemp -d /dev/shm/tv-e2e-far.XXXXXX) || e2e_fail "no folder on /dev/shm"
E2E_CLEAN_FAR=$FAR
trap 'rc=$?; rm -rf -- "$E2E_CLEAN_FAR"; (exit $rc); e2e_cleanup' EXIT
[ "$(stat -c %d "$FAR")" != "$(stat -c %d "$D")" ] || { echo "SKIP: /dev/shm is on the home's file system"; exit 77; }
mkdir -p "$D/Alpha"
ln -s "$FAR" "$D/Far"
for f in a b c; do echo "$f" >"$D/$f.txt"; done
sc_start

FIRST_CELL=(299 72) # the first file of the list in the large-icon style
DESK_ROW=$(tree_row_y 0)
HOME_ROW=$(tree_row_y 3)
ALPHA_ROW=$(tree_row_y 4)
FAR_ROW=$(tree_row_y 5)
NODE_X=$(tree_text_x 1)

# sc_drag FROM_WID FX FY TO_WID TX TY [KEY]: presses the left button on a
# client point of one window, moves the pointer in steps to a point of
# another (or the same) and lets go there, KEY (shift, ctrl) held all along.
sc_drag() {
    local fx fy tx ty i
    read -r fx fy _ _ <<<"$(e2e_client_rect "$1" "$2" "$3" 1 1)"
    read -r tx ty _ _ <<<"$(e2e_client_rect "$4" "$5" "$6" 1 1)"
    xdotool mousemove "$fx" "$fy" sleep 0.2
    [ -z "${7:-}" ] || xdotool keydown "$7"
    xdotool mousedown 1 sleep 0.2
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((fx + (tx - fx) * i / 8)) $((fy + (ty - fy) * i / 8)) sleep 0.08
    done
    xdotool mousemove $((tx + 2)) "$ty" sleep 0.3 mousemove "$tx" "$ty" sleep "${REST:-0.3}" mouseup 1
    [ -z "${7:-}" ] || xdotool keyup "$7"
    sleep 0.3
}

# The list's first file onto a tree folder.
drag_first() { sc_drag "$MAIN" "${FIRST_CELL[@]}" "$MAIN" "$NODE_X" "$1" "${2:-}"; }

drag_first "$ALPHA_ROW"
e2e_check "a file dropped on a folder of the same file system moves there" sc_wait 5 sc_there "$D/Alpha/a.txt"
e2e_check "and leaves the desktop" sc_wait 5 sc_gone "$D/a.txt"
e2e_check "whole" test "$(cat "$D/Alpha/a.txt")" = a
sc_wait 5 sc_list_drawn

drag_first "$FAR_ROW"
e2e_check "a file dropped on another file system is copied there" sc_wait 5 sc_there "$FAR/b.txt"
e2e_check "and stays where it was" sc_there "$D/b.txt"

drag_first "$FAR_ROW" shift
e2e_check "with Shift it moves, under a free name" sc_wait 5 sc_there "$FAR/b (2).txt"
e2e_check "the file there before is untouched" test "$(cat "$FAR/b.txt")" = b
e2e_check "and the moved one is off the desktop" sc_wait 5 sc_gone "$D/b.txt"
sc_wait 5 sc_list_drawn

drag_first "$ALPHA_ROW" ctrl
e2e_check "with Ctrl it is copied within the file system" sc_wait 5 sc_there "$D/Alpha/c.txt"
e2e_check "and stays where it was" sc_there "$D/c.txt"

# Onto its own folder, by the list's empty space or by the tree: nothing.
sc_drag "$MAIN" "${FIRST_CELL[@]}" "$MAIN" "${LIST_EMPTY[@]}"
sc_drag "$MAIN" "${FIRST_CELL[@]}" "$MAIN" "$NODE_X" "$DESK_ROW" ctrl
sleep 1
e2e_check "nothing is dropped onto the file's own folder" \
    test "$(LC_ALL=C ls "$D")" = "$(printf 'Alpha\nFar\nc.txt')"

# A folder of the tree onto another, across file systems: copied whole.
sc_drag "$MAIN" "$NODE_X" "$ALPHA_ROW" "$MAIN" "$NODE_X" "$FAR_ROW"
e2e_check "a folder dropped on another file system is copied whole" \
    sc_wait 5 test -e "$FAR/Alpha/c.txt" -a -e "$FAR/Alpha/a.txt"
e2e_check "and stays where it was" test -d "$D/Alpha" -a -e "$D/Alpha/a.txt"
# The tree went to the desktop's folder when Alpha was pressed: come back.
e2e_click "$MAIN" "$NODE_X" "$DESK_ROW"
sc_wait 5 sc_list_drawn

# peer_start ARGS...: another program's window, top left on the screen.
peer_start() {
    "${E2E_ENV[@]}" "$PEER" "$@" >"$E2E_TMP/peer.log" 2>&1 &
    PEER_PID=$!
    E2E_PIDS+=("$PEER_PID")
    PEER_WIN=$(e2e_wait_window dndpeer 10 "$PEER_PID") || e2e_fail "the other program shows no window"
    e2e_move_resize "$PEER_WIN" 10 10 240 160
}
peer_stop() { e2e_stop "$PEER_PID"; }

# Dropped in by another program: a name that is not UTF-8, a file of some size.
EXT=$E2E_TMP/ext
mkdir -p "$EXT"
ODD=$'\xcf\xf0\xe8 \xf4\xe0\xe9\xeb.bin'
head -c 3000000 /dev/urandom >"$EXT/$ODD"
cp "$EXT/$ODD" "$EXT/keep.bin"
peer_start source "$E2E_TMP/result" "$EXT/$ODD"
sc_drag "$PEER_WIN" 120 80 "$MAIN" "$NODE_X" "$ALPHA_ROW"
e2e_check "another program's file arrives in the folder under the pointer" \
    sc_wait 10 cmp -s "$EXT/keep.bin" "$D/Alpha/$ODD"
e2e_check "copied: it stays where it was" cmp -s "$EXT/keep.bin" "$EXT/$ODD"
e2e_check "and the other program is told a copy" sc_wait 5 grep -qx copy "$E2E_TMP/result"
peer_stop

peer_start source "$E2E_TMP/result" move "$EXT/$ODD"
sc_drag "$PEER_WIN" 120 80 "$MAIN" "$NODE_X" "$FAR_ROW"
e2e_check "moved where the other program asks, across file systems, whole" \
    sc_wait 10 cmp -s "$EXT/keep.bin" "$FAR/$ODD"
e2e_check "and gone from where it was" sc_wait 5 sc_gone "$EXT/$ODD"
e2e_check "the other program is told a move" sc_wait 5 grep -qx move "$E2E_TMP/result"
peer_stop

# Out of the program: what the other program reads, and a move it asks for.
OUT=$E2E_TMP/out
mkdir -p "$OUT"
peer_start target "$OUT" move
# Resting on the other program as a user does: under load it answers the
# drag's position late, and a release before its answer drops nothing.
REST=1.2 sc_drag "$MAIN" "${FIRST_CELL[@]}" "$PEER_WIN" 120 80
e2e_check "the other program takes the drop" sc_wait 5 test -e "$OUT/done"
URI="file://$D/c.txt"
e2e_check "the URI list names the file" test "$(cat "$OUT/text_uri-list")" = "$URI"$'\r'
e2e_check "so do GNOME's copied files" test "$(cat "$OUT/x-special_gnome-copied-files")" = "copy"$'\n'"$URI"
e2e_check "and the plain text" test "$(cat "$OUT/text_plain")" = "$D/c.txt"
e2e_check "a file may be copied or moved" test "$(cat "$OUT/offered")" = "copy move"
e2e_check "the other program's move is its own: the file stays here" sc_there "$D/c.txt"
rm -f "$OUT"/*
REST=1.2 sc_drag "$MAIN" "$NODE_X" "$HOME_ROW" "$PEER_WIN" 120 80
e2e_check "the home folder can be dropped too" sc_wait 5 test -e "$OUT/done"
e2e_check "but only as a copy, though a move is asked" test "$(cat "$OUT/offered")" = copy -a "$(cat "$OUT/done")" = copy
e2e_check "the program is still running" e2e_app_alive
peer_stop
