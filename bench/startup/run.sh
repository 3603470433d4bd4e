#!/usr/bin/env bash
# Start-up benchmark: milliseconds from process start to the first window
# being mapped, for the program (its splash) and for a minimal Qt Widgets
# window, alternated on one private X server with openbox. Prints the medians
# and their ratio; the target is a ratio of at most 1.15.
#
#   bench/startup/run.sh [BUILD_DIR] [RUNS]
set -uo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}"
runs=${2:-9}
source "$repo/tests/e2e/lib.sh"

app=$build/app/tarvidon
minimal=$build/bench/startup/tv_minimal_window
watch=$build/bench/startup/tv_mapwatch
for f in "$app" "$minimal" "$watch"; do
    [ -x "$f" ] || { echo "not built: $f (cmake --build $build)" >&2; exit 2; }
done

e2e_init "$app"
e2e_start_x
e2e_app_env

measure() { # PROGRAM -> milliseconds
    (cd "$E2E_HOME" && "${E2E_ENV[@]}" "$watch" 20000 "$1") 2>>"$E2E_TMP/mapwatch.log"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One warm-up of each so that both start from a warm file cache.
measure "$minimal" >/dev/null && measure "$app" >/dev/null ||
    e2e_fail "a program did not show a window"
: >"$E2E_TMP/minimal.txt"
: >"$E2E_TMP/app.txt"
for i in $(seq 1 "$runs"); do
    measure "$minimal" >>"$E2E_TMP/minimal.txt" || e2e_fail "minimal window run $i"
    measure "$app" >>"$E2E_TMP/app.txt" || e2e_fail "program run $i"
done
m_min=$(median <"$E2E_TMP/minimal.txt")
m_app=$(median <"$E2E_TMP/app.txt")
echo "runs: $runs each, alternating, X server $DISPLAY with openbox"
echo "minimal Qt window, ms: $(tr '\n' ' ' <"$E2E_TMP/minimal.txt")"
echo "tarvidon splash,   ms: $(tr '\n' ' ' <"$E2E_TMP/app.txt")"
printf 'median: minimal %.1f ms, tarvidon %.1f ms\n' "$m_min" "$m_app"
awk -v a="$m_app" -v b="$m_min" 'BEGIN { r = a / b; printf "ratio tarvidon/minimal: %.2f (target <= 1.15) %s\n", r, (r <= 1.15 ? "MET" : "NOT MET") }'
