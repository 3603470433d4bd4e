#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Without a
# display it runs the program on a private X server with openbox, saves a
# screenshot of the main window, prints its path and ends the program.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
"$repo/scripts/build.sh" tarvidon
app=$repo/build/app/tarvidon

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app"
fi

echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set);"
echo "run: starting the program on a virtual X server (Xvfb with openbox) for a screenshot"
set +e
source "$repo/tests/e2e/lib.sh"
e2e_init "$app"
e2e_start_x
QT_QPA_PLATFORM=xcb "$app" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!
e2e_wait_window "SplashForm" 20 >/dev/null && echo "run: splash shown, waiting for the main window"
shots=$repo/build/screenshots
shot=$shots/tarvidon-$(date +%Y%m%d-%H%M%S).png
if wid=$(e2e_wait_window "Тарвидон" 20); then
    sleep 1 # let it finish painting
    e2e_shot_framed "$shot" "$wid"
    echo "run: the main window is shown; screenshot: $shot"
else
    e2e_shot "$shot"
    echo "run: the main window did not appear; screenshot of the screen: $shot" >&2
    exit 1
fi
echo "run: ending the program"
