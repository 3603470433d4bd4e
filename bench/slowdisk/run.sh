#!/usr/bin/env bash
# A folder of 300 files on a disk that answers each call after 30 ms (the
# FUSE pass-through of the tests): milliseconds from the click on it in the
# tree to its first screen of files settled, in the icon view and in the
# table (whose sizes and times need more than the folder's names), against
# the time of one call per file one after another (lstat of each file in
# turn), measured on the same disk in the same run. The program's longest
# stall meanwhile is the slowest answer to the window manager's ping, sent
# every 10 ms (next to the slowest of the idle program just before the
# click). Targets: at most 0.2 x the one-by-one time, no stall of 50 ms.
#
# Each run has a disk mounted afresh, as on the first visit to the folder:
# the kernel looks a name up for the first time in a folder of this disk one
# at a time (libfuse 3.14, as sshfs on Debian 12, does not let it run them
# side by side); names it has seen before are looked at again side by side.
#
#   bench/slowdisk/run.sh [BUILD_DIR] [RUNS]
#
# Runs as root (in a mount namespace of its own) or as a user who may mount
# FUSE disks.
set -uo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}"
runs=${2:-3}
source "$repo/tests/e2e/disk_lib.sh"
slowfs_private_mounts "$@"
slowfs_available || { echo "cannot run: $SLOWFS_WHY" >&2; exit 2; }

app=$build/app/tarvidon
slowfs=$build/tests/slowfs/tv_slowfs
ping=$build/tests/e2e/tv_wmping
for f in "$app" "$slowfs" "$ping"; do
    [ -x "$f" ] || { echo "not built: $f (cmake --build $build)" >&2; exit 2; }
done
command -v python3 >/dev/null || { echo "python3 is needed for the one-by-one time" >&2; exit 2; }

e2e_init "$app"
BACK=$E2E_TMP/back
NET=$E2E_DESKTOP/Сеть
mkdir -p "$BACK"
types=(txt pdf png odt zip csv)
for i in $(seq -w 1 300); do
    echo "$i" >"$BACK/файл-$i.${types[$((10#$i % ${#types[@]}))]}"
done
CALLS=$E2E_TMP/calls.log
slowfs_mount "$slowfs" "$BACK" "$NET" "$CALLS" || e2e_fail "the slow disk was not mounted"
e2e_start_x

# The one-by-one time: the names read first, then lstat of each in turn.
slowfs_delay "$NET" 30
one_by_one=$(python3 -c '
import os, sys, time
d = sys.argv[1]
names = os.listdir(d)
t = time.monotonic()
for n in names:
    os.lstat(os.path.join(d, n))
print(round((time.monotonic() - t) * 1000))' "$NET") || e2e_fail "the one-by-one pass failed"
echo "one call per file one after another: $one_by_one ms for 300 files (300 x 30 ms = 9000 ms)"
slowfs_delay "$NET" 0

# measure VIEW: one start of the program, the view chosen, then the click;
# prints "SETTLE_MS STALL_MS IDLE_MS CALLS": IDLE_MS the slowest answer to
# the ping in the 1.5 s before the click, CALLS those the disk had from the
# click to the settling.
measure() {
    slowfs_unmount "$NET"
    slowfs_mount "$slowfs" "$BACK" "$NET" "$CALLS" || e2e_fail "the slow disk was not mounted"
    e2e_start_app
    MAIN=$(e2e_wait_window "Тарвидон" 20) || e2e_fail "no main window"
    e2e_settle "$MAIN"
    sleep 1
    [ "$1" = icons ] || { e2e_click "$MAIN" "${RADIO_REPORT[@]}"; sleep 0.5; }
    slowfs_delay "$NET" 30
    "$ping" "$MAIN" 100000 10 2000 >"$E2E_TMP/pings" 2>&1 &
    local pinger=$! t0 settled calls0 calls pings0
    sleep 1.5
    calls0=$(wc -l <"$CALLS")
    pings0=$(wc -l <"$E2E_TMP/pings")
    t0=$(e2e_now_ms)
    # Tree rows: 0 the desktop, 1 "Компьютер", 2 "Корзина", 3 the home folder, 4 the disk.
    e2e_click "$MAIN" "$(tree_text_x 1)" "$(tree_row_y 4)"
    settled=$(dk_settle_ms "$t0" 1500) || settled=""
    calls=$(($(wc -l <"$CALLS") - calls0))
    kill "$pinger" 2>/dev/null
    wait "$pinger" 2>/dev/null
    local slowest='/^[0-9]+$/ { if ($1 > m) m = $1 } /no answer/ { m = 2000 } END { print m + 0 }'
    local stall idle
    stall=$(tail -n +$((pings0 + 1)) "$E2E_TMP/pings" | awk "$slowest")
    idle=$(head -n "$pings0" "$E2E_TMP/pings" | awk "$slowest")
    [ -n "${E2E_SHOTS:-}" ] && e2e_shot "$E2E_SHOTS/slowdisk-$1.png" "$MAIN"
    slowfs_delay "$NET" 0
    e2e_stop "$APP_PID"
    APP_PID=""
    [ -n "$settled" ] || e2e_fail "the first screen never settled in the $1 view"
    echo "$settled $stall $idle $calls"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs of each view"
for view in icons table; do
    : >"$E2E_TMP/$view.txt"
    for i in $(seq 1 "$runs"); do
        measure "$view" >>"$E2E_TMP/$view.txt"
    done
    settles=$(awk '{ printf "%s ", $1 }' "$E2E_TMP/$view.txt")
    stalls=$(awk '{ printf "%s ", $2 }' "$E2E_TMP/$view.txt")
    idles=$(awk '{ printf "%s ", $3 }' "$E2E_TMP/$view.txt")
    calls=$(awk '{ printf "%s ", $4 }' "$E2E_TMP/$view.txt")
    s=$(awk '{ print $1 }' "$E2E_TMP/$view.txt" | median)
    worst=$(awk '{ if ($2 > m) m = $2 } END { print m + 0 }' "$E2E_TMP/$view.txt")
    awk -v v="$view" -v s="$s" -v b="$one_by_one" -v st="$worst" -v ss="$settles" -v sts="$stalls" -v id="$idles" -v c="$calls" 'BEGIN {
        r = s / b
        printf "%s view: first screen settled after %s ms (median of: %s)\n", v, s, ss
        printf "  ratio to one-by-one: %.2f (target <= 0.20) %s; to 300 x 30 ms: %.2f\n", r, (r <= 0.2 ? "MET" : "NOT MET"), s / 9000
        printf "  longest stall: %d ms (each run: %s; target < 50) %s\n", st, sts, (st < 50 ? "MET" : "NOT MET")
        printf "  slowest answer of the idle program before the click, each run: %s\n", id
        printf "  calls the disk had until then: %s\n", c
    }'
done
