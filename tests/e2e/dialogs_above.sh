#!/usr/bin/env bash
# "Копирование" is the copy's window: a click on its dialog or on the main
# window during a long copy leaves it above both, and Esc stops the copy
# while the dialog is the active window. It offers the window manager no
# minimising; where the window manager iconifies it all the same (with the
# whole program), the next copy comes up shown, not iconified again.
#   dialogs_above.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
mkdir -p "$D/Dst"
MiB=$((1024 * 1024))
# Some seconds of copying on a local disk, twice over at most.
size=${E2E_STOP_MIB:-3072}
free_mib() { echo $(($(df -Pk "$D" | awk 'NR == 2 { print $4 }') / 1024)); }
if [ "$(free_mib)" -le $((2 * size + 1024)) ]; then
    echo "skip: too little free space for the long copy: $(free_mib) MiB (E2E_STOP_MIB sets the size)"
    exit 77
fi
fallocate -l $((size * MiB)) "$D/big.bin" 2>/dev/null || head -c $((size * MiB)) /dev/zero >"$D/big.bin"
sc_start

# stacking: the program's managed windows, bottom to top.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//' | tr -d ',' | tr ' ' '\n' | grep .; }
on_top_of() { # A B...: A lies above every B
    local order a i=0 pos_a=-1 w
    order=$(stacking)
    for w in $order; do
        [ $((w)) -eq $(($1)) ] && pos_a=$i
        i=$((i + 1))
    done
    shift
    for a in "$@"; do
        i=0
        for w in $order; do
            [ $((w)) -eq $((a)) ] && { [ "$i" -lt "$pos_a" ] || { echo "stacking: $order" >&2; return 1; }; }
            i=$((i + 1))
        done
    done
}
# copy_shown: opens the copy dialog on the selected file, Ok into Dst; sets
# DLG and PROGRESS.
copy_shown() {
    DLG=$(sc_open_dialog "${BTN_COPY[@]}" "Копировать файл") || e2e_fail "no \"Копировать файл\" dialog"
    e2e_click "$DLG" "$(dlg_tree_text_x 1)" "$(dlg_tree_row_y 4)"
    sleep 0.2
    e2e_click "$DLG" "${DLG_OK[@]}"
    PROGRESS=$(e2e_wait_window "Копирование" 10) || e2e_fail "no \"Копирование\" window during the copy"
}

e2e_click "$MAIN" "${ICON1[@]}"
copy_shown
hints=$(xprop -id "$PROGRESS" _MOTIF_WM_HINTS | sed 's/.*= *//')
read -r flags functions _ <<<"$(tr -d ',' <<<"$hints")"
e2e_check "\"Копирование\" asks for no minimising ($hints)" \
    test $((flags & 1)) = 1 -a $((functions & 9)) = 0
e2e_check "it is the dialog's window (transient for it)" \
    sh -c "xprop -id $PROGRESS WM_TRANSIENT_FOR | grep -qi '$(printf 0x%x $((DLG)))\$'"
# It takes the focus once it has been there a moment; the clicks come after.
sc_wait 10 sc_has_focus "$PROGRESS" || e2e_fail "\"Копирование\" never took the focus"
# Each click has been dealt with by the window manager once it moved the focus.
e2e_click "$DLG" 150 20
sc_wait 5 sc_has_focus "$DLG"
sleep 0.2
e2e_check "a click on the dialog leaves \"Копирование\" above it" on_top_of "$PROGRESS" "$DLG" "$MAIN"
e2e_click "$MAIN" 400 20
sc_wait 5 sc_has_focus "$MAIN"
sleep 0.2
e2e_check "a click on the main window leaves it above both" on_top_of "$PROGRESS" "$DLG" "$MAIN"
e2e_activate "$DLG"
sc_wait 5 sc_has_focus "$DLG"
e2e_is_viewable "$PROGRESS" || e2e_fail "the copy ended before Esc could be tried (make E2E_STOP_MIB larger)"
xdotool key Escape
stopped() { e2e_wait_gone "Копирование" 10 && [ -z "$(ls -A "$D/Dst")" ]; }
e2e_check "Esc in the active dialog stops the copy: nothing is left in Dst" stopped
e2e_check "the dialog goes with it" e2e_wait_gone "Копировать файл" 5

# The window manager iconifies the copy's window, and with it the program;
# the copy goes on to its end meanwhile.
copy_shown
xdotool windowminimize "$PROGRESS"
e2e_check "the window manager iconified \"Копирование\"" e2e_wait_gone "Копирование" 5
sc_wait 90 test -f "$D/Dst/big.bin" || e2e_fail "the copy never ended"
sc_wait 10 sh -c "[ \$(stat -c %s '$D/Dst/big.bin') -eq $((size * MiB)) ]" || e2e_fail "the copy is not whole"
sleep 0.5
rm -f "$D/Dst/big.bin"
wmctrl -ia "$MAIN"
sc_wait 5 e2e_is_viewable "$MAIN" || e2e_fail "the main window was not restored"
sleep 0.5
copy_shown
e2e_check "the next copy's dialog is shown, not iconified" e2e_is_viewable "$DLG"
e2e_check "and so is \"Копирование\"" e2e_is_viewable "$PROGRESS"
e2e_check "and the main window" e2e_is_viewable "$MAIN"
xdotool key Escape
e2e_check "Esc stops that copy too" e2e_wait_gone "Копирование" 10
e2e_check "the program still runs" e2e_app_alive
