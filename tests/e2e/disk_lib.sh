# Helpers of the scenarios on a disk that answers slowly or not at all, on
# top of scenario_lib.sh and tests/slowfs/slowfs.sh. A scenario is called as
#   SCRIPT PROGRAM SLOWFS WMPING
# and begins with
#   source "$(dirname "$0")/disk_lib.sh"
#   dk_init "$@"
# which, as root, runs it again in a mount namespace of its own. The desktop
# then has the folder NET ("Сеть"), where the disk of the backing folder BACK
# is mounted by dk_mount.
source "$(dirname "${BASH_SOURCE[0]}")/scenario_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../slowfs/slowfs.sh"

SLOWFS=""
PING=""
NET=""
BACK=""
PINGER=""

dk_init() {
    slowfs_private_mounts "$@"
    slowfs_available || { echo "skip: $SLOWFS_WHY"; exit 77; }
    e2e_init "$1"
    SLOWFS=$2
    PING=$3
    [ -x "$SLOWFS" ] || e2e_fail "the slow disk is not built: $SLOWFS"
    [ -x "$PING" ] || e2e_fail "the ping helper is not built: $PING"
    NET=$E2E_DESKTOP/Сеть
    BACK=$E2E_TMP/back
    mkdir -p "$BACK"
}

dk_mount() {
    slowfs_mount "$SLOWFS" "$BACK" "$NET" "$E2E_TMP/calls.log" || e2e_fail "the slow disk was not mounted"
}

# dk_ping_start WID [COUNT] [EVERY_MS]: the window manager's ping, COUNT
# times (30), one every EVERY_MS (100), in the background.
dk_ping_start() {
    "$PING" "$1" "${2:-30}" "${3:-100}" 1000 >"$E2E_TMP/pings" 2>&1 &
    PINGER=$!
    E2E_PIDS+=("$PINGER")
}

# dk_ping_wait: waits for the pings to end; true when every one was answered
# within 300 ms. DK_PINGS tells what came back.
dk_ping_wait() {
    wait "$PINGER" 2>/dev/null
    local n slowest
    n=$(grep -c . "$E2E_TMP/pings")
    slowest=$(grep '^[0-9]*$' "$E2E_TMP/pings" | sort -n | tail -n1)
    DK_PINGS="$n pings, $(grep -vc '^[0-9]*$' "$E2E_TMP/pings") unanswered, slowest ${slowest:-?} ms"
    [ "$n" -gt 0 ] && [ -z "$(grep -v '^[0-9]*$' "$E2E_TMP/pings")" ] && [ "$slowest" -lt 300 ]
}

# dk_clock_runs: the main window's clock shows another time within 2.5 s.
dk_clock_runs() {
    local before
    before=$(sc_sig "$MAIN" "${CLOCK_RECT[@]}")
    sc_sig_changes 2.5 "$MAIN" "${CLOCK_RECT[@]}" "$before"
}

# dk_open_row N: clicks the name of the desktop's folder on row N of the tree.
dk_open_row() { e2e_click "$MAIN" "$(tree_text_x 1)" "$(tree_row_y "$1")"; }

# dk_lists_other OLD: the list shows something drawn, other than OLD.
dk_lists_other() { sc_sig_differs "$1" "$MAIN" "${LIST_RECT[@]}" && sc_list_drawn; }

# dk_settle_ms T0 HOLD_MS: waits (a minute at most) until the list is full of
# files and then holds still for HOLD_MS; prints the milliseconds from T0 to
# the first look that saw it so.
dk_settle_ms() {
    local t0=$1 last="" since=$1 now lit=""
    while [ $(($(e2e_now_ms) - t0)) -lt 60000 ]; do
        now=$(sc_sig "$MAIN" "${LIST_RECT[@]}")
        if [ "$now" != "$last" ]; then
            last=$now since=$(e2e_now_ms) lit=""
        elif [ $(($(e2e_now_ms) - since)) -ge "$2" ]; then
            [ -n "$lit" ] || lit=$(sc_lit "$MAIN" "${LIST_RECT[@]}" 200)
            [ "$lit" -gt 15000 ] && { echo $((since - t0)); return 0; }
        fi
    done
    return 1
}
