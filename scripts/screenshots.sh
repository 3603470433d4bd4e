#!/usr/bin/env bash
# Regenerates the README's screenshots (docs/screenshots/) on a virtual X
# server: the splash, the main window over a small sample desktop, and each
# dialog opened from the main window's buttons, as a user would open them.
#   scripts/screenshots.sh [BUILD_DIR]
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
if [ $# -eq 0 ]; then
    "$repo/scripts/setup.sh" && "$repo/scripts/build.sh" tarvidon || exit 1
fi
out=$repo/docs/screenshots
source "$repo/tests/e2e/lib.sh"
e2e_init "$build/app/tarvidon"
E2E_SCREEN=1024x768x24 e2e_start_x

# A small desktop to browse.
mkdir -p "$E2E_DESKTOP/Документы" "$E2E_DESKTOP/Фотографии"
printf 'Список дел\n' >"$E2E_DESKTOP/Заметки.txt"
printf '%s\n' 'a,b' '1,2' >"$E2E_DESKTOP/Отчёт за год.csv"
head -c 20000 /dev/zero >"$E2E_DESKTOP/Архив.zip"
mkdir -p "$out"

e2e_start_app
splash=$(e2e_wait_window "SplashForm" 15) || e2e_fail "no splash"
sleep 0.5
e2e_shot_framed "$out/splash.png" "$splash"
main=$(e2e_wait_window "Тарвидон" 15) || e2e_fail "no main window"
sleep 1.5
e2e_click "$main" 290 70 # the first file in the list
sleep 0.5
e2e_shot_framed "$out/main.png" "$main"

# BUTTON-X BUTTON-Y TITLE FILE: opens a dialog from the main window, takes its
# picture together with the main window behind it, closes it again.
dialog() {
    local wid
    e2e_activate "$main"
    e2e_click "$main" "$1" "$2"
    wid=$(e2e_wait_window "$3" 5) || { echo "no window \"$3\"" >&2; return 1; }
    sleep 0.7
    e2e_shot_framed "$out/$4" "$wid"
    wmctrl -ic "$wid"
    e2e_wait_gone "$3" 3 || e2e_keys "$wid" Escape
}
status=0
dialog 720 99 "Копировать файл" copy.png || status=1
dialog 720 139 "Переместить файл" move.png || status=1
dialog 721 179 "Удаление файла" delete.png || status=1
dialog 719 453 "О программе" about.png || status=1
dialog 720 493 "Выход" quit.png || status=1
ls -1 "$out"
exit $status
