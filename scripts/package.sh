#!/usr/bin/env bash
# Builds the Debian package in build-package/ (Ninja, Release, without the
# tests and benchmarks) and prints the path of the .deb. Extra arguments go
# to the configure step, for example -DTV_MAINTAINER="Name <address>".
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=$repo/build-package
cmake -S "$repo" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@"
cmake --build "$out"
(cd "$out" && cpack -G DEB >/dev/null)
ls "$out"/*.deb
