#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# (unit, widget, end-to-end and package tests) through ctest.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"
cd "$repo/build"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --output-on-failure -j "$jobs" "$@"
