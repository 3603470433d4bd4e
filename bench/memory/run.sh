#!/usr/bin/env bash
# Memory held by the program as its main window walks from a small desktop
# into folders of 10,000, 100,000, 300,000 and 1,000,000 files and back, in
# the large-icon and the report style: resident memory fresh, bytes per shown
# row above the program just before, and back on the desktop against fresh.
# Targets: at most 250 bytes a row, back at most 1.3x fresh.
#
#   bench/memory/run.sh [BUILD_DIR]
#
# The folders are made once under TV_BENCH_DATA (see bench/common/data.sh).
set -euo pipefail
source "$(dirname "$0")/../common/prologue.sh" "${1:-}" bench/memory/bench_memory
source "$here/../common/data.sh"
QT_QPA_PLATFORM=offscreen "$bin" "$TV_BENCH_DATA" 2>/dev/null
