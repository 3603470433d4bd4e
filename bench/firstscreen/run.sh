#!/usr/bin/env bash
# A folder's first screen: a folder of 10,000 files shown in each style of
# the file list, and in the main window of the whole program (chosen in its
# tree), on a private X server; every paint is looked at, and the time from
# the first paint with rows to the last that changed the screen is printed,
# against the bare Qt window (QFileSystemModel in a QTreeView) in the same
# run. Target: no change later than 100 ms after the first paint. Run on
# the whole machine, then on two cores (taskset -c 0,1).
#
#   bench/firstscreen/run.sh [BUILD_DIR]
#
# The folder is made once under TV_BENCH_DATA (see bench/common/data.sh).
set -uo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}" bench/firstscreen/bench_firstscreen
source "$here/../common/data.sh"
source "$repo/tests/e2e/lib.sh"
e2e_init ""
e2e_start_x
export QT_QPA_PLATFORM=xcb
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- the whole machine"
"$bin" "$TV_BENCH_DATA" 2>/dev/null
"$bin" --program "$TV_BENCH_DATA" 2>/dev/null | tail -n +2
echo "-- two cores (taskset -c 0,1)"
taskset -c 0,1 "$bin" "$TV_BENCH_DATA" 2>/dev/null
taskset -c 0,1 "$bin" --program "$TV_BENCH_DATA" 2>/dev/null | tail -n +2
