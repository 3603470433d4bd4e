#!/usr/bin/env bash
# Idle benchmark: CPU time (user + system, from /proc/PID/stat) that the
# program spends over 20 seconds once its main window is shown, and how often
# its threads wake (context switches of all of them, per second), next to a
# minimal Qt Widgets window with a one-second clock idling on the same
# private X server over the same 20 seconds. Targets: 0.2% of one core, and
# no more wake-ups than the window with the clock.
#
#   bench/idle/run.sh [BUILD_DIR] [SECONDS]
set -uo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}"
seconds=${2:-20}
source "$repo/tests/e2e/lib.sh"

app=$build/app/tarvidon
minimal=$build/bench/startup/tv_minimal_window
for f in "$app" "$minimal"; do
    [ -x "$f" ] || { echo "not built: $f (cmake --build $build)" >&2; exit 2; }
done

e2e_init "$app"
e2e_start_x

cpu_ticks() { # PID -> utime + stime in clock ticks, all threads
    local s
    s=$(cat "/proc/$1/stat") || return 1
    s=${s##*) }
    awk '{ print $12 + $13 }' <<<"$s"
}

wakeups() { # PID -> context switches of the threads now alive
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { printf "%d\n", s }'
}

run_ns() { # PID -> nanoseconds on a CPU of the threads now alive (finer grained)
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'
}

e2e_start_app
e2e_wait_window "Тарвидон" 20 >/dev/null || e2e_fail "the main window did not appear"

minimal_pid=""
(cd "$E2E_HOME" && exec "${E2E_ENV[@]}" "$minimal" --clock) >"$E2E_TMP/minimal.log" 2>&1 &
minimal_pid=$!
E2E_PIDS+=("$minimal_pid")
e2e_wait_window "Minimal" 10 "$minimal_pid" >/dev/null || e2e_fail "the minimal window did not appear"

sleep 2 # let both finish their first paints
# A caret that has just taken the focus blinks for a while, as on any desktop.
sleep "${TV_IDLE_SETTLE:-10}"
hz=$(getconf CLK_TCK)
a0=$(cpu_ticks "$APP_PID") && b0=$(cpu_ticks "$minimal_pid") || e2e_fail "a program ended"
na0=$(run_ns "$APP_PID") nb0=$(run_ns "$minimal_pid")
wa0=$(wakeups "$APP_PID") wb0=$(wakeups "$minimal_pid")
t0=$(e2e_now_ms)
sleep "$seconds"
a1=$(cpu_ticks "$APP_PID") && b1=$(cpu_ticks "$minimal_pid") || e2e_fail "a program ended"
na1=$(run_ns "$APP_PID") nb1=$(run_ns "$minimal_pid")
wa1=$(wakeups "$APP_PID") wb1=$(wakeups "$minimal_pid")
t1=$(e2e_now_ms)

awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v hz="$hz" -v ms=$((t1 - t0)) \
    -v na=$((na1 - na0)) -v nb=$((nb1 - nb0)) -v wa=$((wa1 - wa0)) -v wb=$((wb1 - wb0)) 'BEGIN {
    pa = a / hz * 100000 / ms; pb = b / hz * 100000 / ms
    printf "idle over %.1f s under Xvfb + openbox (clock tick %d Hz)\n", ms / 1000, hz
    printf "tarvidon: %d ticks, %.3f%% of one core (target <= 0.200%%) %s\n", a, pa, (pa <= 0.2 ? "MET" : "NOT MET")
    printf "Qt window with a one-second clock: %d ticks, %.3f%% of one core\n", b, pb
    printf "scheduler run time: tarvidon %.3f%%, clock window %.3f%% of one core\n", na / ms / 1e4, nb / ms / 1e4
    qa = wa * 1000 / ms; qb = wb * 1000 / ms
    printf "wake-ups a second: tarvidon %.2f, clock window %.2f, ratio %.2f (target <= 1.00) %s\n", qa, qb, (qb > 0 ? qa / qb : 0), (qa <= qb ? "MET" : "NOT MET")
}'
