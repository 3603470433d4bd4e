#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running, testing and
# packaging Тарвидон need, when any of them is missing. Runs apt-get as root
# directly, otherwise through sudo; never asks questions.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libjpeg62-turbo-dev libpng-dev libxcb1-dev libicu-dev
    # GIO: opening files, volumes, content types; file system labels
    libglib2.0-dev libblkid-dev
    # run: MIME types, icons, fonts with Cyrillic, Qt's Russian texts, Wayland
    shared-mime-info breeze-icon-theme hicolor-icon-theme libqt6svg6 qt6-wayland
    fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
    # the mounting tests make a small ext4 image on a loop device
    e2fsprogs mount util-linux
    # a slow or hung disk: the FUSE pass-through of the tests
    libfuse3-dev fuse3
    # end-to-end tests, benchmarks and the headless run
    xvfb xauth openbox xdotool wmctrl x11-utils imagemagick
    # a Wayland session without X: a headless compositor
    weston
    # what a screen reader sees: the session and accessibility buses, AT-SPI for Python
    dbus at-spi2-core python3-pyatspi
    # GLib's own Trash listing (gio trash --list), which the Trash tests check against
    gvfs
    # package tests (CPack finds the linked libraries through `file`)
    dpkg-dev file desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all required packages are installed"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "setup: these packages are missing and neither root nor sudo is available:" >&2
    echo "  ${missing[*]}" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}"
