#!/usr/bin/env bash
# Files whose names say nothing are shown with the icon of what they hold:
# a PNG picture named "photo" looks like "real.png", a shell script named
# "build" like "script.sh"; a file whose name says something keeps its type.
#   browse_types.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
e2e_start_x

D=$E2E_DESKTOP
png() { printf '\211PNG\r\n\032\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\10\6\0\0\0'; }
# In name order: build, photo, real.png, script.sh (one row of icons).
printf '#!/bin/sh\nmake\n' >"$D/build"
png >"$D/photo"
png >"$D/real.png"
printf '#!/bin/sh\nmake\n' >"$D/script.sh"
sc_start

# icon N: the large icon of the N-th item (0 first), 32 x 32.
icon() { sc_sig "$MAIN" $((ICON1[0] + 77 * $1 - 16)) $((ICON1[1] - 14)) 32 32; }
same() { [ "$(icon "$1")" = "$(icon "$2")" ]; }
e2e_check "\"photo\" has the icon of \"real.png\"" sc_wait 5 same 1 2
e2e_check "\"build\" has the icon of \"script.sh\"" sc_wait 5 same 0 3
e2e_check "a picture and a script look different" test "$(icon 1)" != "$(icon 0)"
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/types.png" "$MAIN"
e2e_check "the program still runs" e2e_app_alive
