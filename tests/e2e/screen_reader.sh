#!/usr/bin/env bash
# What a screen reader finds over AT-SPI: the main window and an open dialog
# name every control, in Russian, and say what the buttons are for.
#   screen_reader.sh PROGRAM
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
touch "$E2E_DESKTOP/отчёт.txt"
e2e_start_x
sc_start_bus

start_app() { # the program asks for the accessibility bus on the session bus
    e2e_start_app "${SC_READER_ENV[@]}"
    MAIN=$(e2e_wait_window "Тарвидон" 15) || e2e_fail "no main window within 15 s of start"
    e2e_settle "$MAIN"
}
start_app
here=$(cd "$(dirname "$0")" && pwd)
view() { /usr/bin/python3 "$here/atspi_tree.py" "Тарвидон" >"$E2E_TMP/view" 2>"$E2E_TMP/view.err"; }
sees() { view && grep -q "$1" "$E2E_TMP/view"; }
sc_wait 10 sees '^item|отчёт.txt$' ||
    { cat "$E2E_TMP/view.err" >&2; e2e_fail "the screen reader never sees the file list's file"; }
e2e_ok "the file list's file is read out"

has() { grep -qxF "$1" "$E2E_TMP/view"; }
unnamed() { awk -F'|' '$1 != "item" && $3 == ""' "$E2E_TMP/view"; }
for want in "1|frame|Тарвидон|" \
    "2|combo box|Выбор папки|Текущая папка; в списке рабочий стол, диски и папки до текущей" \
    "2|tree|Дерево папок|Выбранная папка показывается в списке файлов" \
    "3|list|Список файлов|Файлы текущей папки; выбранный файл можно скопировать, переместить или удалить" \
    "2|push button|Копировать в...|Копировать выбранный файл в другую папку" \
    "2|push button|Обновить папку|Заново прочитать папки внутри выбранной в дереве папки" \
    "3|radio button|Иконки|"; do
    e2e_check "main window: $want" has "$want"
done
e2e_check "main window: the clock reads the time" grep -qE '^2\|label\|Текущее время: [0-9]{2}:[0-9]{2}:[0-9]{2}\|$' "$E2E_TMP/view"
e2e_check "main window: nothing unnamed $(unnamed | tr '\n' ' ')" test -z "$(unnamed)"

e2e_click "$MAIN" "${ICON1[@]}"
e2e_click "$MAIN" "${BTN_DEL[@]}"
e2e_wait_window "Удаление файла" 5 >/dev/null || e2e_fail "no delete dialog"
question="Вы хотите удалить файл $E2E_DESKTOP/отчёт.txt?"
sc_wait 5 sees '^1|dialog|' ||
    e2e_fail "the screen reader never sees the dialog"
for want in "1|dialog|Удаление файла|$question" "2|label|$question|" "2|push button|Да|Удалить файл" \
    "2|push button|Нет|Закрыть окно, ничего не удаляя"; do
    e2e_check "delete dialog: $want" has "$want"
done
e2e_check "delete dialog: nothing unnamed $(unnamed | tr '\n' ' ')" test -z "$(unnamed)"
