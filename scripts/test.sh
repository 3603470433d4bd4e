#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# (unit, widget, end-to-end and package tests) through ctest. Then builds the
# program and its tests again with AddressSanitizer and UndefinedBehavior-
# Sanitizer in build-sanitize/ and runs the unit, widget and end-to-end tests
# there: a test that fails or any sanitizer report (also from a program a
# test started) fails the run. TV_SANITIZE=0 leaves the second build out.
# Arguments go to both ctest runs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"
jobs=$(nproc 2>/dev/null || echo 2)
(cd "$repo/build" && ctest --output-on-failure -j "$jobs" "$@")
[ "${TV_SANITIZE:-1}" != 0 ] || exit 0

san=$repo/build-sanitize
# -O1 keeps the instrumented tests quick without hiding line numbers.
cmake -S "$repo" -B "$san" -G Ninja -DTV_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
cmake --build "$san"
reports=$san/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
chmod 1777 "$reports" # some tests run a step as another user
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$repo/tests/lsan.supp:print_suppressions=0"
status=0
(cd "$san" && ctest --output-on-failure -j "$jobs" -LE packaging "$@") || status=$?
if [ -n "$(ls -A "$reports")" ]; then
    echo "sanitizer reports:" >&2
    for f in "$reports"/*; do
        echo "---- $(basename "$f")" >&2
        cat "$f" >&2
    done
    status=1
fi
exit $status
