# Helpers shared by the browsing, dialog and quit scenarios, on top of lib.sh.
# Positions are client coordinates of the windows as the program lays them
# out at their creation size.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

MAIN=""

# Main window: buttons (centres) and views.
BTN_COPY=(719 99)
BTN_MOVE=(720 139)
BTN_DEL=(721 179)
BTN_ABOUT=(718 453)
BTN_QUIT=(720 493)
BTN_REFRESH=(95 517)
RADIO_REPORT=(669 264)
LIST_RECT=(261 42 383 460)   # inside the list's border
LIST_EMPTY=(560 470)         # a spot of the list no item covers (few files)
SELECTOR_RECT=(34 42 200 18) # the selector's text field
CLOCK_RECT=(47 535 90 24)    # the clock, a little wider than at design
# Large icons: the first item's icon; the next ones follow every 77 pixels.
ICON1=(299 58)

# Dialogs: Ok / Cancel of the copy and move dialogs, Yes / No of the delete
# dialog and of the quit window, Ok of the About box.
DLG_OK=(340 195)
DLG_CANCEL=(340 223)
DEL_YES=(140 107)
DEL_NO=(220 107)
QUIT_YES=(148 115)
QUIT_NO=(228 115)
ABOUT_OK=(396 171)

# tree_row_y N: the y of row N (0 = the desktop) of the main window's tree,
# while it is scrolled to the top; dlg_tree_row_y the same in a dialog.
tree_row_y() { echo $((75 + 18 * $1)); }
dlg_tree_row_y() { echo $((51 + 18 * $1)); }
# Where a node's name starts at depth D (1 = the desktop's folders).
tree_text_x() { echo $((78 + 19 * ($1 - 1) + 8)); }
dlg_tree_text_x() { echo $((94 + 19 * ($1 - 1) + 8)); }
# The expand button of a node at depth D in the main tree.
tree_button_x() { echo $((43 + 19 * ($1 - 1))); }

# sc_start_bus: a session bus of its own for the program and the screen
# reader, in a process group of its own so that what it starts (the
# accessibility bus, on the program's request) ends with it. Exports
# DBUS_SESSION_BUS_ADDRESS; start the program with SC_READER_ENV.
sc_start_bus() {
    local tool
    for tool in dbus-daemon setsid /usr/libexec/at-spi-bus-launcher; do
        command -v "$tool" >/dev/null || e2e_fail "missing $tool (run scripts/setup.sh)"
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_fail "missing pyatspi (run scripts/setup.sh)"
    # What the bus starts takes its runtime folder: the accessibility bus's
    # socket is made there, and with none it goes under the real home's
    # cache, one path for every scenario without a display, run at once.
    XDG_RUNTIME_DIR=$E2E_TMP/runtime setsid dbus-daemon --session --nofork --nopidfile \
        --print-address=3 3>"$E2E_TMP/bus" >"$E2E_TMP/dbus.log" 2>&1 &
    E2E_PIDS+=("-$!")
    sc_wait 5 test -s "$E2E_TMP/bus" || e2e_fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$E2E_TMP/bus")
    SC_READER_ENV=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
}

# sc_item_at NAME: "X Y W H" on the screen of the item of a list or tree
# that a screen reader reads as NAME; fails when there is none.
sc_item_at() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi_tree.py" "Тарвидон" --at "$1" 2>/dev/null; }

# sc_start [VAR=value...]: starts the program and waits for the main window
# (MAIN) with the desktop's files drawn; prepare the desktop before calling it.
sc_start() {
    e2e_start_app "$@"
    MAIN=$(e2e_wait_window "Тарвидон" 15) || e2e_fail "no main window within 15 s of start"
    e2e_settle "$MAIN"
    if [ -n "$(find "$E2E_DESKTOP" -mindepth 1 -maxdepth 1 ! -type d -print -quit)" ]; then
        sc_wait 5 sc_list_drawn || e2e_fail "the desktop's files were never drawn in the list"
    fi
}

# The list shows something other than plain white (an icon, a name).
sc_list_drawn() { [ "$(sc_lit "$MAIN" "${LIST_RECT[@]}" 200)" -gt 0 ]; }

# sc_icon_shown K: in the large-icon style, the list shows an icon in the
# K-th place of its first row (0 the first). A folder of one item is shown
# once the first place has one and the second none.
sc_icon_shown() { [ "$(sc_lit "$MAIN" $((ICON1[0] + 77 * $1 - 16)) $((ICON1[1] - 16)) 32 32)" -gt 0 ]; }
sc_shows_one_item() { sc_icon_shown 0 && ! sc_icon_shown 1; }

# sc_wait TIMEOUT_S COMMAND...: polls COMMAND until it succeeds.
sc_wait() {
    local deadline=$(($(e2e_now_ms) + $(awk -v s="$1" 'BEGIN { print int(s * 1000) }')))
    shift
    until "$@"; do
        [ "$(e2e_now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# sc_sig WID X Y W H: a fingerprint of what a client rectangle shows.
sc_sig() {
    local x y w h
    read -r x y w h <<<"$(e2e_client_rect "$@")"
    import -window root -crop "${w}x$h+$x+$y" +repage -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32
}

# sc_lit WID X Y W H [LIMIT]: how many pixels of a client rectangle are not
# near white (some channel below LIMIT, default 200): text and icons on a
# white view.
sc_lit() {
    local wid=$1 lim=${6:-200}
    e2e_pixels $(e2e_client_rect "$wid" "$2" "$3" "$4" "$5") |
        awk -v lim="$lim" '$3 < lim || $4 < lim || $5 < lim { n++ } END { print n + 0 }'
}

# sc_bright WID X Y W H [LIMIT]: pixels with every channel at or above LIMIT
# (default 240): white text on the dark background.
sc_bright() {
    local wid=$1 lim=${6:-240}
    e2e_pixels $(e2e_client_rect "$wid" "$2" "$3" "$4" "$5") |
        awk -v lim="$lim" '$3 >= lim && $4 >= lim && $5 >= lim { n++ } END { print n + 0 }'
}

# sc_sig_changes TIMEOUT_S WID X Y W H OLD: waits until the rectangle no
# longer shows the picture OLD.
sc_sig_differs() { [ "$(sc_sig "$2" "$3" "$4" "$5" "$6")" != "$1" ]; }
sc_sig_changes() {
    local t=$1 old=$7
    shift
    sc_wait "$t" sc_sig_differs "$old" "$1" "$2" "$3" "$4" "$5"
}

# sc_wait_drawn WID X Y W H: waits (2 s at most) until a client rectangle
# shows white text (a label drawn) and holds still for 150 ms, as a window
# just mapped may not have painted yet. Prints the rectangle's fingerprint.
sc_wait_drawn() {
    local last="" now i
    for i in $(seq 1 20); do
        now=$(sc_sig "$@")
        [ "$now" = "$last" ] && [ "$(sc_bright "$@" 200)" -gt 20 ] && { echo "$now"; return 0; }
        last=$now
        sleep 0.15
    done
    return 1
}

# sc_text_reaches WID X Y W H: a label's white text reaches into this client
# rectangle (its end, where a label cut short shows nothing).
sc_text_reaches() { [ "$(sc_bright "$@" 200)" -gt 10 ]; }

# sc_other_window TITLE NOT_WID: a shown window of the program with this
# title that is not NOT_WID (the error box bears the main window's title).
sc_other_window() {
    local id
    for id in $(e2e_windows | awk -F'\t' -v t="$1" '$2 == t { print $1 }'); do
        [ $((id)) -eq $(($2)) ] && continue
        e2e_is_viewable "$id" && { echo "$id"; return 0; }
    done
    return 1
}
sc_wait_other_window() {
    local deadline=$(($(e2e_now_ms) + $3 * 1000)) id
    while :; do
        id=$(sc_other_window "$1" "$2") && { echo "$id"; return 0; }
        [ "$(e2e_now_ms)" -lt "$deadline" ] || return 1
        sleep 0.03
    done
}

# sc_no_window_for TITLE SECONDS: no window with this title shows up within
# that time, and the program is still running.
sc_no_window_for() { ! e2e_wait_window "$1" "$2" >/dev/null && e2e_app_alive; }

# sc_open_dialog BUTTON_X BUTTON_Y TITLE: clicks a main window button and
# waits for the dialog; prints its id.
sc_open_dialog() {
    e2e_click "$MAIN" "$1" "$2"
    e2e_wait_window "$3" 5
}

# sc_focus WID: activates the window and waits until it has the input focus,
# as the window manager may hand the focus over a moment after another
# window of the program was hidden (its own keys, such as Alt+F4, go to the
# focused window).
sc_has_focus() { [ $(($(xdotool getwindowfocus -f 2>/dev/null || echo 0))) -eq $(($1)) ]; }
sc_focus() {
    e2e_activate "$1"
    sc_wait 3 sc_has_focus "$1" || e2e_log "window $1 did not get the focus"
    sleep 0.1
}

# sc_keys WID KEY...: presses keys in the window once it has the focus.
sc_keys() {
    sc_focus "$1"
    shift
    xdotool key --delay 40 "$@"
}

# sc_popups: how many pop-ups of the program are on the screen (a menu and
# its sub-menu make two, the selector's drop-down list one): windows that
# the window manager leaves unframed, so children of the root. Keys pressed
# before one is there go to the window below it.
sc_popups() {
    local id n=0
    for id in $(xdotool search --onlyvisible --maxdepth 1 '' 2>/dev/null); do
        [ "$(xprop -id "$id" _NET_WM_PID 2>/dev/null | sed -n 's/.*= *//p')" != "$APP_PID" ] ||
            n=$((n + 1))
    done
    echo "$n"
}
sc_popups_are() { [ "$(sc_popups)" -eq "$1" ]; }

# sc_menu_pick WID X Y KEYS...: a right click, then once the menu is shown
# the keys (Down, Right into a sub-menu, Return), each sub-menu waited for;
# waits for the menus to go.
sc_menu_pick() {
    local wid=$1 x=$2 y=$3 key open=1
    shift 3
    e2e_click "$wid" "$x" "$y" 3
    sc_wait 5 sc_popups_are 1 || e2e_fail "no menu after a right click at $x,$y"
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.06
        if [ "$key" = Right ]; then
            open=$((open + 1))
            sc_wait 5 sc_popups_are "$open" || e2e_fail "no sub-menu after Right"
        fi
    done
    sc_wait 5 sc_popups_are 0 || e2e_fail "the menu stayed after $*"
}

# sc_select NAME: selects a file of the list by typing its name, as a user
# would after clicking an empty spot of the list.
sc_select() {
    sc_focus "$MAIN"
    e2e_click "$MAIN" "${LIST_EMPTY[@]}"
    sleep 0.2
    xdotool type --delay 30 -- "$1"
    sleep 0.2
}

# sc_delete_through_ui: "Удалить", then "Да"; waits for the dialog to go.
sc_delete_through_ui() {
    local d
    d=$(sc_open_dialog "${BTN_DEL[@]}" "Удаление файла") || e2e_fail "no \"Удаление файла\" window after \"Удалить\""
    e2e_click "$d" "${DEL_YES[@]}"
    e2e_wait_gone "Удаление файла" 10 || e2e_fail "the delete dialog stayed open after \"Да\""
}

# sc_gone PATH / sc_there PATH: the file is absent / present.
sc_gone() { [ ! -e "$1" ] && [ ! -L "$1" ]; }
sc_there() { [ -e "$1" ]; }
