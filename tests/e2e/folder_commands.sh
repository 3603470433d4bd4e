#!/usr/bin/env bash
# Whole folders through the tree's menu, as a user meets them: a folder
# copied into another one, a paste into the folder itself refused, a folder
# too large for a small disk refused with nothing left there, a copy killed
# midway whose leftover the next paste into that folder clears, and a folder
# cut and pasted onto another file system.
#   folder_commands.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
FAR=$(mktemp -d /dev/shm/tv-e2e-far.XXXXXX) || e2e_fail "no folder on /dev/shm"
SMALL=""
E2E_CLEAN_FAR=$FAR
trap 'rc=$?; [ -z "$SMALL" ] || umount -l "$SMALL"; rm -rf -- "$E2E_CLEAN_FAR"; (exit $rc); e2e_cleanup' EXIT
mkdir -p "$D/Box/sub" "$D/Dest" "$D/Big" "$D/Huge"
echo one >"$D/Box/one.txt"
echo two >"$D/Box/sub/two.txt"
chmod 0750 "$D/Box/sub"
ln -s one.txt "$D/Box/link"
head -c 3M /dev/urandom >"$D/Big/large.bin"
for i in 1 2 3 4 5 6 7 8; do head -c 64M /dev/zero >"$D/Huge/part$i.bin"; done
ln -s "$FAR" "$D/Far"
echo note >"$D/note.txt" # the list has something to draw
mkdir -p "$D/Small"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1m tv-e2e-small "$D/Small" 2>/dev/null; then
    SMALL=$D/Small
fi
cp -a "$D/Box" "$E2E_HOME/box-as-it-was"
sc_start

# The desktop's folders follow the computer and home, in name order.
BIG_ROW=$(tree_row_y 4)
BOX_ROW=$(tree_row_y 5)
DEST_ROW=$(tree_row_y 6)
FAR_ROW=$(tree_row_y 7)
HUGE_ROW=$(tree_row_y 8)
SMALL_ROW=$(tree_row_y 9)
X=$(tree_text_x 1)
# The tree's menu of a folder: Открыть, Вырезать, Копировать, Вставить, ...
CUT=2 COPY=3 PASTE=4

# menu_pick Y DOWNS: a right click on the tree's row at Y, then Down DOWNS
# times and Return.
menu_pick() {
    local i keys=()
    for ((i = 0; i < $2; i++)); do keys+=(Down); done
    sc_menu_pick "$MAIN" "$X" "$1" "${keys[@]}" Return
}
dismiss_error() {
    local box
    box=$(sc_wait_other_window "Тарвидон" "$MAIN" 5) || e2e_fail "no error box: $1"
    e2e_ok "$1"
    e2e_activate "$box"
    xdotool key Return
    sleep 0.3
}
no_staging() { ! ls -A "$1" | grep -q '^\.tarvidon-staging-'; }

# Copied into Dest: whole, with its link and modes; the original stays.
menu_pick "$BOX_ROW" $COPY
menu_pick "$DEST_ROW" $PASTE
e2e_check "the folder arrives in Dest" sc_wait 5 sc_there "$D/Dest/Box/sub/two.txt"
e2e_check "whole, byte for byte" diff -r --no-dereference "$E2E_HOME/box-as-it-was" "$D/Dest/Box"
e2e_check "with the sub-folder's mode" test "$(stat -c %a "$D/Dest/Box/sub")" = 750
e2e_check "and the original stays" diff -r --no-dereference "$E2E_HOME/box-as-it-was" "$D/Box"

# Into itself: refused, nothing written.
menu_pick "$BOX_ROW" $PASTE
dismiss_error "a paste of a folder into itself is refused with a message"
e2e_check "nothing is written into it" test "$(ls -A "$D/Box" | wc -l)" -eq 3

# Too large for the small disk: refused, nothing left there.
if [ -n "$SMALL" ]; then
    menu_pick "$BIG_ROW" $COPY
    menu_pick "$SMALL_ROW" $PASTE
    dismiss_error "a folder too large for the disk is refused with a message"
    e2e_check "the small disk holds nothing afterwards" test -z "$(ls -A "$SMALL")"
    e2e_check "all its space is free again" test "$(df --output=used -B1 "$SMALL" | tail -1)" -eq 0
else
    e2e_ok "the small-disk step needs root for its mount (skipped)"
fi

# The program killed while it copies a large folder: at most a hidden staging
# folder is left, and the next paste into that folder clears it.
menu_pick "$HUGE_ROW" $COPY
menu_pick "$FAR_ROW" $PASTE
staging_seen() { ls -A "$FAR" | grep -q '^\.tarvidon-staging-'; }
if sc_wait 10 staging_seen; then
    kill -9 "$APP_PID"
    wait "$APP_PID" 2>/dev/null
    e2e_ok "the program was killed in the middle of the copy"
    e2e_check "nothing under the folder's name" sc_gone "$FAR/Huge"
    e2e_check "only the staging folder is left" test "$(ls -A "$FAR" | grep -vc '^\.tarvidon-staging-')" -eq 0
    sc_start
    menu_pick "$DEST_ROW" $COPY
    menu_pick "$FAR_ROW" $PASTE
    e2e_check "the next paste into that folder arrives" sc_wait 5 sc_there "$FAR/Dest/Box/one.txt"
    e2e_check "and the staging folder is gone" no_staging "$FAR"
else
    e2e_ok "the copy was over before it could be stopped (skipped)"
fi

# Cut, pasted onto another file system: whole there, gone here.
menu_pick "$BOX_ROW" $CUT
menu_pick "$FAR_ROW" $PASTE
e2e_check "the cut folder arrives on the other file system" sc_wait 5 sc_there "$FAR/Box/sub/two.txt"
e2e_check "whole, byte for byte" diff -r --no-dereference "$E2E_HOME/box-as-it-was" "$FAR/Box"
e2e_check "and leaves the desktop" sc_wait 5 sc_gone "$D/Box"
e2e_check "no staging is left on either side" no_staging "$FAR"
e2e_check "the program is still running" e2e_app_alive
