#!/usr/bin/env bash
# The build as a package makes it: without tests (BUILD_TESTING off), so
# neither the tests, nor the benchmarks, nor Qt Test are asked for; and the
# packager's fortification level stays the one the build uses.
#   check_configure.sh SOURCE_DIR
source "$(dirname "$0")/../e2e/lib.sh"
src=$1
e2e_init ""
out=$E2E_TMP/build
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=3" >"$E2E_TMP/configure.log" 2>&1 ||
    { cat "$E2E_TMP/configure.log" >&2; e2e_fail "the build without tests does not configure"; }
e2e_ok "the build without tests configures"

targets=$(cmake --build "$out" --target help | awk -F: '/^[^ ]/ { print $1 }')
e2e_check "the program is built" grep -qx tarvidon <<<"$targets"
none() { ! grep -qE "$1" <<<"$targets"; }
e2e_check "no test is built $(grep -E '^(tst_|tv_dndpeer|tv_wmping)' <<<"$targets" | tr '\n' ' ')" \
    none '^(tst_|tv_dndpeer|tv_wmping)'
e2e_check "no benchmark is built" none '^bench_'

e2e_check "no test is registered" sh -c "cd '$out' && ctest -N | grep -q 'Total Tests: 0'"
e2e_check "Qt Test is not looked for" sh -c "! grep -q '^Qt6Test_DIR:' '$out/CMakeCache.txt'"

# The compile command of one of the program's files, as the build runs it.
command=$(python3 -c 'import json, sys
for c in json.load(open(sys.argv[1])):
    if c["file"].endswith("/app/main.cpp"):
        print(c["command"])
        break' "$out/compile_commands.json")
e2e_check "the packager's _FORTIFY_SOURCE=3 is in the compile command" grep -q -- '-D_FORTIFY_SOURCE=3' <<<"$command"
e2e_check "and is neither undone nor lowered ($(grep -o -- '-[DU]_FORTIFY_SOURCE[=0-9]*' <<<"$command" | tr '\n' ' '))" \
    test "$(grep -o -- '-[DU]_FORTIFY_SOURCE[=0-9]*' <<<"$command" | tr '\n' ' ')" = "-D_FORTIFY_SOURCE=3 "
