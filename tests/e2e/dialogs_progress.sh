#!/usr/bin/env bash
# During the copy of a large file the progress window "Копирование" is shown
# with its clip moving, while the rest of the program stands still: the
# clock does not change and a click on "О программе..." opens nothing, then
# or afterwards.
# The copy is checked byte for byte afterwards.
#
# If the copy ends too soon to watch, the file is doubled once and copied
# again.
#   dialogs_progress.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
mkdir -p "$D/Dst"
MiB=$((1024 * 1024))
CHUNK=$E2E_TMP/chunk
head -c $((64 * MiB)) /dev/urandom >"$CHUNK"

# grow FILE MIB: appends the random chunk until the file has MIB MiB (real
# data, no holes, so no copy can take a short cut).
grow() {
    local have=$(($(stat -c %s "$1" 2>/dev/null || echo 0) / MiB))
    while [ "$have" -lt "$2" ]; do
        cat "$CHUNK" >>"$1"
        have=$((have + 64))
    done
}
# 3 GiB copy in one to a few seconds on a local disk.
size=${E2E_BIG_MIB:-3072}
free_mib() { echo $(($(df -Pk "$D" | awk 'NR == 2 { print $4 }') / 1024)); }
# A machine without the room cannot watch a long copy: that is a skip, not a
# failure of the program.
if [ "$(free_mib)" -le $((2 * size + 1024)) ]; then
    echo "skip: too little free space for the large copy: $(free_mib) MiB (E2E_BIG_MIB sets the size)"
    exit 77
fi
grow "$D/big.bin" "$size"
sc_start

CLIP=(16 24 272 60)
e2e_click "$MAIN" "${ICON1[@]}"
observed=0
for attempt in 1 2; do
    rm -f "$D/Dst/big.bin"
    e2e_log "copy attempt $attempt with $(($(stat -c %s "$D/big.bin") / MiB)) MiB"
    c=$(sc_open_dialog "${BTN_COPY[@]}" "Копировать файл") || e2e_fail "no \"Копировать файл\" dialog"
    [ "$attempt" -gt 1 ] || { e2e_click "$c" "$(dlg_tree_text_x 1)" "$(dlg_tree_row_y 4)"; sleep 0.2; }
    e2e_click "$c" "${DLG_OK[@]}"
    p=$(e2e_wait_window "Копирование" 10) || e2e_fail "no \"Копирование\" window during the copy"
    read -r _ _ pw ph <<<"$(e2e_geometry "$p")"
    clip_a=$(sc_sig "$p" "${CLIP[@]}")
    shown=$(e2e_now_ms)
    clock_a=$(sc_sig "$MAIN" "${CLOCK_RECT[@]}")
    # A click on "О программе..." meanwhile.
    e2e_click "$MAIN" "${BTN_ABOUT[@]}"
    sleep 0.3
    clip_b=$(sc_sig "$p" "${CLIP[@]}")
    about_during=$(e2e_find_window "О программе")
    # Past the next whole second, when a running clock would have changed.
    while [ $(($(e2e_now_ms) / 1000)) -eq $((shown / 1000)) ] ||
        [ $(($(e2e_now_ms) % 1000)) -lt 150 ]; do sleep 0.02; done
    clock_b=$(sc_sig "$MAIN" "${CLOCK_RECT[@]}")
    about_during=$about_during$(e2e_find_window "О программе")
    if e2e_is_viewable "$p"; then
        observed=1
        break
    fi
    e2e_log "the copy ended before it could be watched; doubling the file"
    e2e_wait_gone "Копирование" 60
    e2e_wait_gone "Копировать файл" 10
    w=$(e2e_find_window "О программе") && e2e_click "$w" "${ABOUT_OK[@]}"
    [ "$attempt" -eq 1 ] || break
    rm -f "$D/Dst/big.bin"
    [ "$(free_mib)" -gt $((3 * size + 1024)) ] || break
    grow "$D/big.bin" $((2 * size))
    size=$((2 * size))
done
e2e_check "the copy lasted long enough to be watched" test "$observed" = 1
e2e_ok "\"Копирование\" shown during the copy"
e2e_check "the progress window is 302 x 98 (is $pw x $ph)" test "$pw" -eq 302 -a "$ph" -eq 98
e2e_check "its clip moves during the copy" test "$clip_a" != "$clip_b"
e2e_check "the clock stands still during the copy" test "$clock_a" = "$clock_b"
e2e_check "no About box opened while the copy ran" test -z "$about_during"

e2e_check "the progress window goes when the copy ends" e2e_wait_gone "Копирование" 60
e2e_check "the copy dialog closes" e2e_wait_gone "Копировать файл" 10
after=$(sc_sig "$MAIN" "${CLOCK_RECT[@]}")
sleep 1.2
e2e_check "the clock runs again after the copy" sc_sig_differs "$after" "$MAIN" "${CLOCK_RECT[@]}"
e2e_check "the click made during the copy is not taken late either" sc_no_window_for "О программе" 1
e2e_check "the copy is whole, byte for byte" cmp -s "$D/big.bin" "$D/Dst/big.bin"
e2e_check "nothing else was left in Dst" test "$(ls -A "$D/Dst")" = "big.bin"
e2e_check "the program still runs" e2e_app_alive
