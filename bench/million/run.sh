#!/usr/bin/env bash
# A folder of 1,000,000 files in the file list: painted against readdir plus
# one stat per entry on one thread (the floor, measured in the same run), the
# worst UI stall while it loads, scrolling to its end and typing the name of
# its last file. Run on the whole machine, then on two cores (taskset -c 0,1);
# targets: painted in at most 1.0x the floor on the whole machine and 1.3x on
# two cores, no stall over 50 ms, scrolling and typing answered within 50 ms.
#
#   bench/million/run.sh [BUILD_DIR]
#
# The folder is made once under TV_BENCH_DATA (see bench/common/data.sh).
set -euo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}" bench/views/bench_views
source "$here/../common/data.sh"
export QT_QPA_PLATFORM=offscreen
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- the whole machine"
"$bin" --million "$TV_BENCH_DATA" 2>/dev/null
echo "-- two cores (taskset -c 0,1)"
taskset -c 0,1 "$bin" --million "$TV_BENCH_DATA" 2>/dev/null
