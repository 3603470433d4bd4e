#!/usr/bin/env bash
# A long copy in "Копирование" tells how far it has got: its figures and its
# bar move on between two looks. All along the program answers the window
# manager's ping, also after a close request on the progress window, which
# changes nothing. The window takes the focus, and Esc on it stops the copy:
# the window and the dialog go, no error box comes, nothing is left at the
# destination and the source is whole.
#
# If the copy is too far on to be stopped in time, it is tried again once
# with a file twice as large.
#   dialogs_stop.sh PROGRAM WMPING
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
PING=$2
[ -x "$PING" ] || e2e_fail "the ping helper is not built: $PING"
e2e_start_x

D=$E2E_DESKTOP
mkdir -p "$D/Dst"
MiB=$((1024 * 1024))
# make FILE MIB: a file of MIB MiB whose every block is allocated, so that
# the copy has all of it to write. Reserved blocks read as zeros and cost no
# writing here; where they cannot be had, real data.
make() {
    rm -f "$1"
    fallocate -l $(($2 * MiB)) "$1" 2>/dev/null && return
    head -c $((64 * MiB)) /dev/urandom >"$E2E_TMP/chunk"
    local have=0
    while [ "$have" -lt "$2" ]; do
        cat "$E2E_TMP/chunk" >>"$1"
        have=$((have + 64))
    done
}
# Some seconds of copying on a local disk.
size=${E2E_STOP_MIB:-3072}
free_mib() { echo $(($(df -Pk "$D" | awk 'NR == 2 { print $4 }') / 1024)); }
if [ "$(free_mib)" -le $((2 * size + 1024)) ]; then
    echo "skip: too little free space for the long copy: $(free_mib) MiB (E2E_STOP_MIB sets the size)"
    exit 77
fi
make "$D/big.bin" "$size"
head_sum() { head -c $((64 * MiB)) "$D/big.bin" | md5sum; }
before=$(head_sum)
sc_start

FIGURES=(16 85 272 13)
BAR_FILL=(138 14 148 1) # the bar's inside, one row: white as far as it has got
e2e_click "$MAIN" "${ICON1[@]}"
stopped=0
for attempt in 1 2; do
    e2e_log "copy attempt $attempt with $(($(stat -c %s "$D/big.bin") / MiB)) MiB"
    c=$(sc_open_dialog "${BTN_COPY[@]}" "Копировать файл") || e2e_fail "no \"Копировать файл\" dialog"
    [ "$attempt" -gt 1 ] || { e2e_click "$c" "$(dlg_tree_text_x 1)" "$(dlg_tree_row_y 4)"; sleep 0.2; }
    e2e_click "$c" "${DLG_OK[@]}"
    p=$(e2e_wait_window "Копирование" 10) || e2e_fail "no \"Копирование\" window during the copy"
    "$PING" "$p" 1000 100 1000 >"$E2E_TMP/pings" 2>&1 &
    pinger=$!
    E2E_PIDS+=("$pinger")
    sc_wait 3 sc_text_reaches "$p" "${FIGURES[@]}" || e2e_fail "no figures during the copy"
    sleep 0.1
    fig_a=$(sc_sig "$p" "${FIGURES[@]}")
    bar_a=$(sc_bright "$p" "${BAR_FILL[@]}" 200)
    focused=0
    sc_wait 2 sc_has_focus "$p" && focused=1
    wmctrl -ic "$p"
    sleep 0.5
    closed=1
    e2e_is_viewable "$p" && closed=0
    # The window goes by itself once the copy is done, the whole file then
    # in Dst: the copy was quicker than the looks before the close request.
    ended=0
    [ "$closed" = 1 ] && [ "$(stat -c %s "$D/Dst/big.bin" 2>/dev/null)" = "$((size * MiB))" ] && ended=1
    fig_b=$(sc_sig "$p" "${FIGURES[@]}")
    bar_b=$(sc_bright "$p" "${BAR_FILL[@]}" 200)
    # Stop while the bar is short of the end by much more than a stop takes.
    if [ "$closed" = 0 ] && [ "$bar_b" -lt 100 ]; then
        xdotool key Escape
        stopped=1
    fi
    e2e_wait_gone "Копирование" 60 || e2e_fail "the progress window stayed"
    kill "$pinger" 2>/dev/null
    wait "$pinger" 2>/dev/null
    e2e_wait_gone "Копировать файл" 10 || e2e_fail "the copy dialog stayed"
    [ "$stopped" = 1 ] && break
    if [ "$ended" = 1 ]; then
        e2e_log "the copy was over before the close request was judged; doubling the file"
    else
        [ "$closed" = 0 ] || break
        e2e_log "the copy was too far on to be stopped (bar $bar_b of 148); doubling the file"
    fi
    rm -f "$D/Dst/big.bin"
    [ "$attempt" -eq 1 ] && [ "$(free_mib)" -gt $((3 * size + 1024)) ] || break
    size=$((2 * size))
    make "$D/big.bin" "$size"
    before=$(head_sum)
done
e2e_check "the progress window had the focus" test "$focused" = 1
e2e_check "a close request on the progress window changed nothing" test "$closed" = 0
e2e_check "the copy could be stopped on its way" test "$stopped" = 1
e2e_check "the figures moved on ($bar_a, then $bar_b of 148 pixels of the bar)" \
    test "$fig_a" != "$fig_b" -a "$bar_b" -gt "$bar_a"
e2e_check "the ping was answered all along ($(wc -l <"$E2E_TMP/pings") pings, slowest \
$(sort -n "$E2E_TMP/pings" | tail -n1) ms)" \
    test "$(wc -l <"$E2E_TMP/pings")" -ge 5 -a -z "$(grep -v '^[0-9]*$' "$E2E_TMP/pings")"
no_error_box() { ! sc_wait_other_window "Тарвидон" "$MAIN" 1 >/dev/null; }
e2e_check "no error box after the stop" no_error_box
e2e_check "nothing was left in Dst" test -z "$(ls -A "$D/Dst")"
e2e_check "the source is whole" test "$(stat -c %s "$D/big.bin")" -eq $((size * MiB))
e2e_check "the source's bytes are as they were" test "$(head_sum)" = "$before"
e2e_check "the program still runs" e2e_app_alive
