#!/usr/bin/env bash
# Builds the Debian package from the build folder's install rules, checks it
# as Debian would (lintian: any error or warning fails, unless the package's
# overrides explain it), unpacks it into a temporary root and checks what a
# user's machine would get: the files, their validity for the desktop and
# software centres, the dependencies, and that the program starts from its
# installed path through its desktop entry.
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

lintian --fail-on error,warning "$deb" >"$E2E_TMP/lintian.log" 2>&1 ||
    { cat "$E2E_TMP/lintian.log" >&2; e2e_fail "lintian finds errors or unexplained warnings"; }
e2e_ok "lintian: no errors, no unexplained warnings"

field() { dpkg-deb -f "$deb" "$1"; }
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
e2e_check "package name tarvidon" test "$(field Package)" = tarvidon
e2e_check "version 1.1.1.1" test "$(field Version)" = 1.1.1.1
e2e_check "maintainer from the build's setting" test "$(field Maintainer)" = "$(setting TV_MAINTAINER)"
e2e_check "home page from the build's setting" test "$(field Homepage)" = "$(setting TV_HOMEPAGE)"
depends=$(field Depends)
has_dep() { tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }
for p in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 qt6-wayland libjpeg62-turbo breeze-icon-theme hicolor-icon-theme \
    fonts-liberation2 shared-mime-info qt6-translations-l10n libglib2.0-0 libblkid1 libc6 libstdc++6; do
    e2e_check "depends on $p" has_dep "$p"
done

recommends=$(field Recommends)
for p in gvfs-daemons gvfs-fuse udisks2; do
    e2e_check "recommends $p" grep -qE "(^|, )$p(,|$)" <<<"$recommends"
done

# Nothing but the program, its desktop files, manual pages and documents.
unexpected=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's,^\./,,' | grep -v '/$' |
    grep -vxE 'usr/bin/tarvidon|usr/share/applications/tarvidon\.desktop|usr/share/metainfo/org\.tarvidon\.tarvidon\.metainfo\.xml|usr/share/icons/hicolor/((16x16|32x32|48x48|128x128|256x256)/apps/tarvidon\.png|scalable/apps/tarvidon\.svg)|usr/share/man/(ru/)?man1/tarvidon\.1\.gz|usr/share/doc/tarvidon/(copyright|changelog\.gz)|usr/share/lintian/overrides/tarvidon')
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

doc=$root/usr/share/doc/tarvidon
e2e_check "copyright file in the machine-readable format" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
e2e_check "copyright: GPL-3 or later for everything" \
    grep -qx 'License: GPL-3+' "$doc/copyright"
e2e_check "changelog names this version" sh -c "zcat '$doc/changelog.gz' | head -1 | grep -q '^tarvidon (1.1.1.1) '"
e2e_check "Russian manual page" sh -c "zcat '$root/usr/share/man/ru/man1/tarvidon.1.gz' | grep -qx '.SH ОПИСАНИЕ'"
e2e_check "English manual page" sh -c "zcat '$root/usr/share/man/man1/tarvidon.1.gz' | grep -qx '.SH DESCRIPTION'"

metainfo=$root/usr/share/metainfo/org.tarvidon.tarvidon.metainfo.xml
# The validator takes a first letter for a capital only if it is a Latin one,
# so it says every Russian summary and description starts in lower case;
# those two notes are its mistake. Anything else it says fails the test.
# Without the network: the site's addresses are the build's settings.
appstreamcli validate --pedantic --no-net "$metainfo" >"$E2E_TMP/appstream.log" 2>&1
notes=$(grep -E '^[EWIP]: ' "$E2E_TMP/appstream.log" |
    grep -vE ': (summary|description)-first-word-not-capitalized$')
[ -z "$notes" ] || cat "$E2E_TMP/appstream.log" >&2
e2e_check "metainfo validates pedantically ${notes:+($notes)}" test -z "$notes"
for want in '<name>Тарвидон</name>' '<release version="1.1.1.1"' '<project_license>GPL-3.0-or-later</project_license>' \
    '<developer_name>Разработчики Тарвидона</developer_name>' "<url type=\"homepage\">$(setting TV_HOMEPAGE)</url>" \
    '<content_rating type="oars-1.1"/>'; do
    e2e_check "metainfo has $want" grep -qF "$want" "$metainfo"
done
# Every screenshot is one scripts/screenshots.sh makes, each with a caption.
shots=$(sed -n 's,.*<image type="source">.*/\([^/]*\.png\)</image>.*,\1,p' "$metainfo")
e2e_check "metainfo lists screenshots" test -n "$shots"
for shot in $shots; do
    e2e_check "screenshot $shot is made by scripts/screenshots.sh" \
        test -f "$(dirname "$0")/../../docs/screenshots/$shot"
done
e2e_check "each screenshot has a caption" \
    test "$(grep -c '<caption>' "$metainfo")" = "$(grep -c '<screenshot[ >]' "$metainfo")"

png_size() { # FILE -> "W H" from the PNG header
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}
for s in 16 32 48 128 256; do
    icon=$root/usr/share/icons/hicolor/${s}x$s/apps/tarvidon.png
    e2e_check "hicolor icon at $s px" test "$(png_size "$icon" 2>/dev/null)" = "$s $s"
done
e2e_check "scalable hicolor icon" grep -q '<svg ' "$root/usr/share/icons/hicolor/scalable/apps/tarvidon.svg"

# The installed program starts through its desktop entry's command.
exec_cmd=$(entry Exec)
E2E_APP=$root/usr/bin/${exec_cmd%% *}
e2e_start_x
e2e_start_app
e2e_check "the installed program shows its splash" e2e_wait_window "SplashForm" 15
