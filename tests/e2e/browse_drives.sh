#!/usr/bin/env bash
# "Компьютер" follows the volumes: a labelled file system mounted from
# outside shows up under it in the tree without a restart; choosing it lists
# its files; unmounted from outside, it goes, and the views on it go to
# "Компьютер". Needs root for the loop device (a skip elsewhere).
#   browse_drives.sh PROGRAM
[ "$(id -u)" -eq 0 ] || { echo "skip: mounting a test file system needs root"; exit 77; }
for tool in mkfs.ext4 losetup mount umount unshare; do
    command -v "$tool" >/dev/null || { echo "skip: $tool is missing"; exit 77; }
done
# In a mount namespace of its own: no other test, and no other run of the
# suite on the machine, sees its file system under "Компьютер".
if [ -z "${TV_OWN_MOUNTS:-}" ]; then
    TV_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"

IMG=$E2E_TMP/disk.img
POINT=/media/tv-e2e-$$
LOOP=""
drives_cleanup() {
    local rc=$?
    mountpoint -q "$POINT" && umount "$POINT"
    [ -z "$LOOP" ] || losetup -d "$LOOP"
    mountpoint -q "$POINT" || rm -rf -- "$POINT"
    return $rc
}
trap 'drives_cleanup; e2e_cleanup' EXIT
truncate -s 8M "$IMG" && mkfs.ext4 -q -F -L "Флешка" "$IMG" || e2e_fail "no test file system"
LOOP=$(losetup -f --show "$IMG") || { echo "skip: no loop device here"; exit 77; }
mkdir -p "$POINT"

e2e_start_x
# Other volumes of the machine stand under "Компьютер" too: the disk is
# found by its name, as a screen reader reads the tree, not by its row.
sc_start_bus
sc_start "${SC_READER_ENV[@]}"

# Open "Компьютер" (row 1): "/" comes under it.
e2e_click "$MAIN" "$(tree_button_x 1)" "$(tree_row_y 1)"
present() { sc_item_at "$1" >/dev/null; }
absent() { ! present "Флешка"; }
e2e_check "\"Компьютер\" opens onto the system disk" sc_wait 10 present "/"
e2e_check "the test disk is not there yet" absent

mount "$LOOP" "$POINT" || e2e_fail "mount failed"
echo photo >"$POINT/photo.txt"
e2e_check "the file system mounted from outside shows up under \"Компьютер\"" sc_wait 10 present "Флешка"
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/mounted.png" "$MAIN"

# Choosing it lists its file: deleting what the list shows removes it there.
read -r x y w h <<<"$(sc_item_at "Флешка")"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.05 click 1
sc_wait 5 sc_list_drawn || e2e_fail "the volume's file was never drawn in the list"
sc_select "photo"
sc_delete_through_ui
e2e_check "the list showed the volume: its file was deleted there" sc_wait 5 sc_gone "$POINT/photo.txt"
echo again >"$POINT/photo.txt"
e2e_check "the list shows the new file" sc_wait 5 sc_list_drawn

umount "$POINT" || e2e_fail "umount failed"
e2e_check "unmounted from outside, the volume leaves \"Компьютер\"" sc_wait 10 absent
empty() { [ "$(sc_lit "$MAIN" "${LIST_RECT[@]}" 200)" -eq 0 ]; }
e2e_check "the list went to \"Компьютер\", which lists no files" sc_wait 5 empty
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/unmounted.png" "$MAIN"
e2e_check "the program still runs" e2e_app_alive
