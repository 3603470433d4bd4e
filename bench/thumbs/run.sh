#!/usr/bin/env bash
# Thumbnails of 2,000 photos of 12 megapixels in the large-icon style: the
# first screen's, made, against libjpeg's scaled decode of the same files on
# all cores (the floor, measured in the same run); the same from the cache;
# the worst UI stall meanwhile; memory before, at most and after leaving.
# Run on the whole machine, then on two cores (taskset -c 0,1); targets:
# made within 1.5x the floor, no stall over 50 ms, memory back after leaving.
#
#   bench/thumbs/run.sh [BUILD_DIR]
#
# The photos (about 2 GB) are made under TV_BENCH_DATA (see
# bench/common/data.sh) and removed at the end unless TV_BENCH_KEEP is set.
set -euo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}" bench/thumbs/bench_thumbs
source "$here/../common/data.sh"
data=$TV_BENCH_DATA/thumbs
mkdir -p "$data"
[ -n "${TV_BENCH_KEEP:-}" ] || trap 'rm -rf "$data"' EXIT
export QT_QPA_PLATFORM=offscreen
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- the whole machine"
"$bin" "$data" 2>/dev/null
echo "-- two cores (taskset -c 0,1)"
taskset -c 0,1 "$bin" "$data" 2>/dev/null
