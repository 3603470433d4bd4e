#!/usr/bin/env bash
# Builds the Debian package from the build folder's install rules, unpacks it
# into a temporary root and checks what a user's machine would get: the
# files, their validity for the desktop, the dependencies, and that the
# program starts from its installed path through its desktop entry.
#   check_deb.sh BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
build=$1
e2e_init ""
out=$E2E_TMP/out
root=$E2E_TMP/root

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$E2E_TMP/cpack.log" 2>&1 ||
    e2e_fail "cpack did not build the package"
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || e2e_fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}
e2e_ok "package built: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
e2e_check "package name tarvidon" test "$(field Package)" = tarvidon
e2e_check "version 1.1.1.1" test "$(field Version)" = 1.1.1.1
depends=$(field Depends)
has_dep() { tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }
for p in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 libjpeg62-turbo breeze-icon-theme hicolor-icon-theme \
    fonts-liberation2 shared-mime-info xdg-utils qt6-translations-l10n libc6 libstdc++6; do
    e2e_check "depends on $p" has_dep "$p"
done

# Nothing but the program and its desktop files.
unexpected=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's,^\./,,' | grep -v '/$' |
    grep -vxE 'usr/bin/tarvidon|usr/share/applications/tarvidon\.desktop|usr/share/metainfo/org\.tarvidon\.Tarvidon\.metainfo\.xml|usr/share/icons/hicolor/(16x16|32x32|48x48|128x128)/apps/tarvidon\.png|usr/share/doc/tarvidon/.*')
e2e_check "no other files in the package ${unexpected:+($unexpected)}" test -z "$unexpected"

dpkg-deb -x "$deb" "$root" || e2e_fail "dpkg-deb -x failed"
e2e_check "program installed to /usr/bin" test -x "$root/usr/bin/tarvidon"

desktop=$root/usr/share/applications/tarvidon.desktop
e2e_check "desktop entry validates" desktop-file-validate "$desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
e2e_check "desktop entry name" test "$(entry Name)" = "Тарвидон"
e2e_check "desktop entry comment" test "$(entry Comment)" = "Программа для операций с файлами"
e2e_check "desktop entry categories" test "$(entry Categories)" = "System;FileTools;FileManager;"
e2e_check "desktop entry icon" test "$(entry Icon)" = "tarvidon"

metainfo=$root/usr/share/metainfo/org.tarvidon.Tarvidon.metainfo.xml
e2e_check "metainfo validates" appstreamcli validate --no-net "$metainfo"
e2e_check "metainfo names the product" grep -q '<name>Тарвидон</name>' "$metainfo"
e2e_check "metainfo carries version 1.1.1.1" grep -q '<release version="1.1.1.1"' "$metainfo"
e2e_check "metainfo has a description" grep -q '<description>' "$metainfo"

png_size() { # FILE -> "W H" from the PNG header
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}
for s in 16 32 48 128; do
    icon=$root/usr/share/icons/hicolor/${s}x$s/apps/tarvidon.png
    e2e_check "hicolor icon at $s px" test "$(png_size "$icon" 2>/dev/null)" = "$s $s"
done

# The installed program starts through its desktop entry's command.
exec_cmd=$(entry Exec)
E2E_APP=$root/usr/bin/${exec_cmd%% *}
e2e_start_x
e2e_start_app
e2e_check "the installed program shows its splash" e2e_wait_window "SplashForm" 15
