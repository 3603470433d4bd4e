#!/usr/bin/env bash
# File operation benchmark: a 1 GiB file and two folders (10,000 files of
# 4 KiB, 20 files of 50 MiB) copied and moved by the core and by cp in the
# same run, on the build folder's disk and /dev/shm; prints the ratios.
# Needs about 3 GiB free on the disk and 2 GiB in /dev/shm.
#
#   bench/fileops/run.sh [BUILD_DIR] [file|trees|all]
set -euo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}" bench/fileops/bench_fileops
exec "$bin" "$build" /dev/shm 1024 "${2:-all}"
