#!/usr/bin/env bash
# Six ticks of the splash's one-second timer: the main window never comes
# sooner than six seconds after the program was started (the timer starts
# later still). Several starts at once, each timed from its exec.
#   splash_timing.sh PROGRAM [STARTS]
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
starts=${2:-5}
e2e_start_x

pids=() started=() shown=()
for ((i = 0; i < starts; i++)); do
    e2e_start_app
    pids+=("$APP_PID")
    started+=("$APP_START_MS")
    E2E_PIDS+=("$APP_PID")
    shown+=("")
done
APP_PID=""
deadline=$(($(e2e_now_ms) + 30000))
left=$starts
while [ "$left" -gt 0 ] && [ "$(e2e_now_ms)" -lt "$deadline" ]; do
    list=$(wmctrl -lp 2>/dev/null)
    now=$(e2e_now_ms)
    for ((i = 0; i < starts; i++)); do
        [ -z "${shown[i]}" ] || continue
        id=$(awk -v pid="${pids[i]}" '$3 == pid && / Тарвидон$/ { print $1; exit }' <<<"$list")
        [ -n "$id" ] && e2e_is_viewable "$id" || continue
        shown[i]=$((now - started[i]))
        left=$((left - 1))
    done
    sleep 0.02
done
for ((i = 0; i < starts; i++)); do
    [ -n "${shown[i]}" ] || e2e_fail "start $((i + 1)): no main window within 30 s"
    e2e_check "start $((i + 1)): the main window came ${shown[i]} ms after exec, not before 6000" \
        test "${shown[i]}" -ge 6000
done
