#!/usr/bin/env bash
# The program loads GIO, GObject and libblkid on their first call, after the
# splash is on the screen: none of them may be among the libraries it is
# linked with (and so loaded with it).
#   check_late_libraries.sh PROGRAM
set -euo pipefail
needed=$(readelf -d "$1" | grep NEEDED) || { echo "no libraries listed in $1" >&2; exit 1; }
if late=$(grep -E 'lib(gio|gobject|gmodule)-2\.0|libblkid|libmount' <<<"$needed"); then
    echo "linked, and so loaded at start: $late" >&2
    exit 1
fi
grep -q 'libQt6Widgets' <<<"$needed" || { echo "unexpected library list: $needed" >&2; exit 1; }
