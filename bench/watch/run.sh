#!/usr/bin/env bash
# The file list following another program's changes in its folder: one new
# file in a quiet folder (ten trials, against a bare Qt window watching the
# same folder in the same run; target within 20 ms), then a burst of 10,000
# new files (against the time their making took; targets within 1.3x, no
# stall over 50 ms).
#
#   bench/watch/run.sh [BUILD_DIR]
#
# The folders are made under TV_BENCH_DATA (see bench/common/data.sh) and
# removed at the end.
set -euo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}" bench/watch/bench_watch
source "$here/../common/data.sh"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$bin" "$TV_BENCH_DATA" 2>/dev/null
