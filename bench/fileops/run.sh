#!/usr/bin/env bash
# File operation benchmark: a 1 GiB file and two folders (10,000 files of
# 4 KiB, 20 files of 50 MiB) copied and moved by the core and by cp in the
# same run, on the build folder's disk and /dev/shm; prints the ratios.
# Needs about 3 GiB free on the disk and 2 GiB in /dev/shm.
#
#   bench/fileops/run.sh [BUILD_DIR] [file|trees|all]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
bench=$build/bench/fileops/bench_fileops
[ -x "$bench" ] || { echo "not built: $bench (cmake --build $build)" >&2; exit 2; }
exec "$bench" "$build" /dev/shm 1024 "${2:-all}"
