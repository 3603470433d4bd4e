#!/usr/bin/env bash
# The program loads GIO, GObject and libblkid on their first call, after the
# splash is on the screen: none of them may be among the libraries it is
# linked with (and so loaded with it). Where one cannot be loaded, the
# program says which and ends, as the dynamic loader would have.
#   check_late_libraries.sh PROGRAM
set -euo pipefail
needed=$(readelf -d "$1" | grep NEEDED) || { echo "no libraries listed in $1" >&2; exit 1; }
if late=$(grep -E 'lib(gio|gobject|gmodule)-2\.0|libblkid|libmount' <<<"$needed"); then
    echo "linked, and so loaded at start: $late" >&2
    exit 1
fi
grep -q 'libQt6Widgets' <<<"$needed" || { echo "unexpected library list: $needed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home/Desktop" "$tmp/lib" "$tmp/runtime"
chmod 700 "$tmp/runtime"
echo "not a library" >"$tmp/lib/libgio-2.0.so.0"
status=0
HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/runtime LD_LIBRARY_PATH=$tmp/lib QT_QPA_PLATFORM=offscreen \
    timeout 60 "$1" >"$tmp/out" 2>&1 || status=$?
[ "$status" = 127 ] || { cat "$tmp/out" >&2; echo "status $status, not 127, without GIO" >&2; exit 1; }
grep -q "error while loading shared libraries: .*libgio-2\.0\.so\.0" "$tmp/out" ||
    { cat "$tmp/out" >&2; echo "GIO's absence not named" >&2; exit 1; }
