#!/usr/bin/env bash
# A Wayland session without an X display (only WAYLAND_DISPLAY set, no
# QT_QPA_PLATFORM): the program starts on Wayland, hands over from the
# splash and shows its main window, as a screen reader finds it.
#   wayland_only.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
command -v weston >/dev/null || e2e_fail "missing weston (run scripts/setup.sh)"
touch "$E2E_DESKTOP/отчёт.txt"

runtime=$E2E_TMP/runtime
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=tv-wayland --no-config \
    >"$E2E_TMP/weston.log" 2>&1 &
E2E_PIDS+=("$!")
sc_wait 10 test -S "$runtime/tv-wayland" || e2e_fail "weston did not start"
unset DISPLAY
sc_start_bus

APP_START_MS=$(e2e_now_ms)
(cd "$E2E_HOME" && exec env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$E2E_HOME" LANG=ru_RU.UTF-8 \
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=tv-wayland "${SC_READER_ENV[@]}" \
    ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} "$E2E_APP") >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!

here=$(cd "$(dirname "$0")" && pwd)
main_shown() {
    /usr/bin/python3 "$here/atspi_tree.py" "Тарвидон" >"$E2E_TMP/view" 2>/dev/null &&
        grep -qx '1|frame|Тарвидон|' "$E2E_TMP/view" && grep -qx 'item|отчёт.txt' "$E2E_TMP/view"
}
e2e_check "the main window comes, with the desktop's file in its list" sc_wait 20 main_shown
e2e_check "the program still runs" e2e_app_alive
e2e_check "no word of a missing platform plugin" sh -c "! grep -q 'platform plugin' '$E2E_TMP/app.log'"
