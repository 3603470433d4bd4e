#!/usr/bin/env bash
# Configures and builds the project in build/ (Ninja, Release).
# Optional arguments are build targets; without them everything is built.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
if [ $# -gt 0 ]; then
    cmake --build "$repo/build" --target "$@"
else
    cmake --build "$repo/build"
fi
