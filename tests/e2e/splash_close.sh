#!/usr/bin/env bash
# Closing the splash through the window manager while it is shown ends the
# program at once, before the main window ever appears.
#   splash_close.sh PROGRAM HOW    HOW: wmctrl (the window manager's close
#   command, as a task bar sends it) or altf4 (openbox's close key)
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
how=${2:-wmctrl}
e2e_start_x

e2e_start_app
splash=$(e2e_wait_window "SplashForm" 10) || e2e_fail "no splash window within 10 s of start"
sleep 1
case $how in
wmctrl) wmctrl -ic "$splash" ;;
altf4)
    # The key goes to the focused window: wait until the splash has the focus.
    for _ in $(seq 1 60); do
        e2e_activate "$splash"
        [ "$(($(xdotool getactivewindow 2>/dev/null || echo 0)))" = "$((splash))" ] && break
        sleep 0.05
    done
    xdotool key alt+F4
    ;;
*) e2e_fail "unknown way of closing: $how" ;;
esac
e2e_log "asked the window manager to close the splash ($how)"

deadline=$(($(e2e_now_ms) + 3000))
while e2e_app_alive && [ "$(e2e_now_ms)" -lt "$deadline" ]; do
    [ -z "$(e2e_find_window "Тарвидон")" ] || e2e_fail "the main window appeared after the splash was closed"
    sleep 0.05
done
e2e_check "the program ended within 3 s of the close" e2e_wait_exit 0
e2e_check "it ended normally (status $APP_STATUS)" test "$APP_STATUS" -eq 0
