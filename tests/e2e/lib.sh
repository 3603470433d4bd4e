# End-to-end helpers: a private X server with a real window manager, the
# program started under a throw-away home, and the means to look at it and
# drive it from outside as a user would. Source this file from bash:
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$1"            # path of the built program
#   touch "$E2E_DESKTOP/a.txt"   # prepare the desktop folder before the start
#   e2e_start_x              # Xvfb + openbox, exports DISPLAY
#   e2e_start_app            # the program under $E2E_HOME, sets APP_PID
#   main=$(e2e_wait_window "Тарвидон" 12) || e2e_fail "no main window"
#   e2e_click "$main" 290 70
#   e2e_check "the copy dialog opens" e2e_wait_window "Копировать файл" 5
#
# and register the script in tests/e2e with tv_e2e_test(NAME SCRIPT [ARGS]).
#
# Windows: e2e_windows, e2e_find_window, e2e_wait_window, e2e_wait_gone,
#   e2e_is_viewable, e2e_geometry (client), e2e_frame, e2e_outer,
#   e2e_screen_size, e2e_client_rect
# Input: e2e_activate, e2e_click, e2e_double_click, e2e_keys, e2e_type,
#   e2e_resize, e2e_move_resize, e2e_drag_corner
# Looking: e2e_shot, e2e_shot_framed, e2e_pixels, e2e_pixel, e2e_count_dark
# Process: e2e_app_alive, e2e_wait_exit (APP_STATUS), e2e_stop
# Verdicts: e2e_check, e2e_ok, e2e_fail (with a screenshot into $E2E_SHOTS)
#
# Everything started here is ended by the EXIT trap, whatever happens.

set -uo pipefail

E2E_TMP=""
E2E_HOME=""
E2E_DESKTOP=""
E2E_APP=""
E2E_PIDS=()
APP_PID=""
XVFB_PID=""
WM_PID=""
E2E_FAILED=0
# Commands the exit trap runs first (before the processes are ended), such as
# taking off a disk that tests/slowfs/slowfs.sh mounted.
[ -n "${E2E_AT_EXIT+x}" ] || E2E_AT_EXIT=()
E2E_SCREEN=${E2E_SCREEN:-1600x1200x24}

e2e_log() { printf '[%s] %s\n' "$(date +%H:%M:%S.%N | cut -c1-12)" "$*" >&2; }

e2e_now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# e2e_init [PROGRAM]: temporary folders, a home with a Desktop folder, traps.
e2e_init() {
    E2E_APP=${1:-${TV_APP:-}}
    [ -z "$E2E_APP" ] || E2E_APP=$(realpath -m -- "$E2E_APP") # the program starts in $E2E_HOME
    local tool
    for tool in Xvfb openbox xdotool wmctrl xwininfo xprop import; do
        command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup.sh)" >&2; exit 2; }
    done
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tv-e2e.XXXXXX") || exit 2
    E2E_HOME=$E2E_TMP/home
    E2E_DESKTOP=$E2E_HOME/Desktop
    mkdir -p "$E2E_DESKTOP" "$E2E_TMP/runtime"
    chmod 700 "$E2E_TMP/runtime"
    trap e2e_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# e2e_stop PID: TERM, then KILL if it lingers; reaps our own children.
e2e_stop() {
    local pid=$1 i
    [ -n "$pid" ] || return 0
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    kill -TERM "$pid" 2>/dev/null
    for i in $(seq 1 40); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

e2e_cleanup() {
    local rc=$? i
    [ "$E2E_FAILED" = 0 ] || rc=1
    for i in "${E2E_AT_EXIT[@]}"; do $i; done
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do e2e_stop "${E2E_PIDS[i]}"; done
    e2e_stop "$APP_PID"
    e2e_stop "$WM_PID"
    e2e_stop "$XVFB_PID"
    if [ "$rc" != 0 ] && [ -n "$E2E_TMP" ]; then
        local f
        for f in "$E2E_TMP"/*.log; do
            [ -s "$f" ] || continue
            echo "---- $(basename "$f")" >&2
            tail -n 40 "$f" >&2
        done
    fi
    if [ -n "${E2E_KEEP:-}" ]; then
        echo "kept $E2E_TMP" >&2
    elif [ -n "$E2E_TMP" ]; then
        rm -rf "$E2E_TMP"
    fi
    exit "$rc"
}

# e2e_fail MESSAGE: ends the scenario as failed (after a screenshot).
e2e_fail() {
    echo "FAIL: $*" >&2
    E2E_FAILED=1
    if [ -n "${DISPLAY:-}" ] && [ -n "${E2E_SHOTS:-}" ]; then
        mkdir -p "$E2E_SHOTS"
        import -window root "$E2E_SHOTS/failure-$(basename "$0" .sh).png" 2>/dev/null &&
            echo "screenshot: $E2E_SHOTS/failure-$(basename "$0" .sh).png" >&2
    fi
    exit 1
}

e2e_ok() { echo "ok: $*"; }

# e2e_check DESCRIPTION COMMAND...: runs COMMAND, fails the scenario if it fails.
e2e_check() {
    local what=$1
    shift
    if "$@"; then e2e_ok "$what"; else e2e_fail "$what"; fi
}

# e2e_start_x [WxHxD]: Xvfb on a free display (chosen by the server itself)
# and openbox on it; exports DISPLAY once the window manager answers.
e2e_start_x() {
    local screen=${1:-$E2E_SCREEN} i
    : >"$E2E_TMP/display"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
        3>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 1 200); do
        grep -q '^[0-9]' "$E2E_TMP/display" 2>/dev/null && break
        kill -0 "$XVFB_PID" 2>/dev/null || { cat "$E2E_TMP/xvfb.log" >&2; e2e_fail "Xvfb did not start"; }
        sleep 0.05
    done
    grep -q '^[0-9]' "$E2E_TMP/display" || e2e_fail "Xvfb gave no display number"
    export DISPLAY=":$(head -n1 "$E2E_TMP/display" | tr -dc 0-9)"
    # The first key xdotool sends moves the server's keyboard over to its
    # XTEST device, which tells every client that the keymap changed; openbox
    # then lets go of its key bindings and takes them again, and a key that
    # comes in between (Alt+F4) goes past it to the window. So that happens
    # now, before the window manager is there to hear it.
    xdotool key shift
    HOME=$E2E_HOME XDG_RUNTIME_DIR=$E2E_TMP/runtime openbox --sm-disable \
        >"$E2E_TMP/openbox.log" 2>&1 &
    WM_PID=$!
    for i in $(seq 1 200); do
        wmctrl -m 2>/dev/null | grep -qi openbox && break
        kill -0 "$WM_PID" 2>/dev/null || e2e_fail "openbox did not start"
        sleep 0.05
    done
    wmctrl -m 2>/dev/null | grep -qi openbox || e2e_fail "openbox did not take the screen"
    e2e_log "X server $DISPLAY ($screen) with openbox"
}

# e2e_app_env: the program's environment in E2E_ENV, the same on every machine.
e2e_app_env() {
    E2E_ENV=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$E2E_HOME" USER="${USER:-root}"
        LOGNAME="${USER:-root}" LANG=ru_RU.UTF-8 DISPLAY="$DISPLAY"
        XDG_RUNTIME_DIR="$E2E_TMP/runtime" QT_QPA_PLATFORM=xcb)
    # A sanitizer build's settings go along, so that its reports are kept.
    local v
    for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
        [ -z "${!v:-}" ] || E2E_ENV+=("$v=${!v}")
    done
}

# e2e_start_app [VAR=value...]: starts the program under the temporary home
# (extra environment may be given); APP_PID, APP_START_MS are set.
e2e_start_app() {
    [ -x "$E2E_APP" ] || e2e_fail "program not built: $E2E_APP"
    e2e_app_env
    APP_START_MS=$(e2e_now_ms)
    (cd "$E2E_HOME" && exec "${E2E_ENV[@]}" "$@" "$E2E_APP") >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    e2e_log "program started, pid $APP_PID"
}

# e2e_app_alive: the program is still running.
e2e_app_alive() { [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; }

# e2e_wait_exit TIMEOUT_S: waits for the program to end; APP_STATUS is its
# exit status. Fails (returns 1) if it is still running after the timeout.
e2e_wait_exit() {
    local deadline=$(($(e2e_now_ms) + ${1:-5} * 1000))
    while e2e_app_alive; do
        [ "$(e2e_now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
    wait "$APP_PID" 2>/dev/null
    APP_STATUS=$?
    APP_PID=""
    return 0
}

# e2e_windows [PID]: the managed top-level windows of the program as the
# window manager lists them, one "ID<TAB>TITLE" a line.
e2e_windows() {
    local pid=${1:-$APP_PID}
    wmctrl -lp 2>/dev/null | awk -v pid="$pid" '$3 == pid {
        id = $1; sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ ?/, ""); print id "\t" $0 }'
}

# e2e_find_window TITLE [PID]: the id of the program's mapped window with
# exactly this title, or nothing.
e2e_find_window() {
    local id
    id=$(e2e_windows "${2:-$APP_PID}" | awk -F'\t' -v t="$1" '$2 == t { print $1; exit }')
    [ -n "$id" ] && e2e_is_viewable "$id" && echo "$id"
}

e2e_is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# e2e_wait_window TITLE [TIMEOUT_S] [PID]: waits until the program (or the
# process PID) shows a window with this title; prints its id. Returns 1 on
# timeout or when the process has ended.
e2e_wait_window() {
    local title=$1 deadline=$(($(e2e_now_ms) + ${2:-10} * 1000)) pid=${3:-$APP_PID} id
    while :; do
        id=$(e2e_find_window "$title" "$pid")
        [ -n "$id" ] && { echo "$id"; return 0; }
        [ "$(e2e_now_ms)" -lt "$deadline" ] || return 1
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.03
    done
}

# e2e_wait_gone TITLE [TIMEOUT_S]: waits until no such window is shown.
e2e_wait_gone() {
    local deadline=$(($(e2e_now_ms) + ${2:-5} * 1000))
    while [ -n "$(e2e_find_window "$1")" ]; do
        [ "$(e2e_now_ms)" -lt "$deadline" ] || return 1
        sleep 0.03
    done
}

# e2e_geometry WID: "X Y W H" of the client area, X and Y on the screen.
e2e_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# e2e_frame WID: "LEFT RIGHT TOP BOTTOM" of the window manager's frame.
e2e_frame() {
    local v
    v=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
    [ -n "$v" ] && echo "$v" || echo "0 0 0 0"
}

# e2e_outer WID: "X Y W H" of the window with its frame.
e2e_outer() {
    local x y w h l r t b
    read -r x y w h <<<"$(e2e_geometry "$1")"
    read -r l r t b <<<"$(e2e_frame "$1")"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# e2e_screen: "W H" of the screen.
e2e_screen_size() { xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }'; }

# e2e_resize WID W H: asks the window manager for a client size, as a
# pager or tiling command would; waits for the window to settle.
e2e_resize() {
    wmctrl -ir "$1" -e "0,-1,-1,$2,$3"
    e2e_settle "$1"
}

# e2e_move_resize WID X Y W H: the same with a position of the frame.
e2e_move_resize() {
    wmctrl -ir "$1" -e "0,$2,$3,$4,$5"
    e2e_settle "$1"
}

# e2e_drag_corner WID DX DY: drags the frame's bottom-right corner with the
# mouse by DX, DY pixels, as a user resizing the window.
e2e_drag_corner() {
    local x y w h
    read -r x y w h <<<"$(e2e_outer "$1")"
    local cx=$((x + w - 2)) cy=$((y + h - 2))
    xdotool mousemove "$cx" "$cy" sleep 0.1 mousedown 1 sleep 0.1 \
        mousemove $((cx + $2 / 2)) $((cy + $3 / 2)) sleep 0.1 \
        mousemove $((cx + $2)) $((cy + $3)) sleep 0.1 mouseup 1
    e2e_settle "$1"
}

# e2e_settle WID: waits until the geometry stops changing (at most 2 s).
e2e_settle() {
    local last="" now i
    for i in $(seq 1 40); do
        now=$(e2e_geometry "$1")
        [ "$now" = "$last" ] && [ "$i" -gt 3 ] && return 0
        last=$now
        sleep 0.05
    done
}

# e2e_activate WID: raises and focuses the window.
e2e_activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || wmctrl -ia "$1"; }

# e2e_click WID X Y [BUTTON]: clicks at a client position of the window.
e2e_click() {
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.05 click "${4:-1}"
}

# e2e_double_click WID X Y
e2e_double_click() {
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.05 click --repeat 2 --delay 80 1
}

# e2e_keys WID KEY...: presses keys (xdotool names: Return, alt+F4, ...) in
# the focused window after activating it.
e2e_keys() {
    local wid=$1
    shift
    e2e_activate "$wid"
    xdotool key --delay 40 "$@"
}

# e2e_type WID TEXT: types text into the window.
e2e_type() {
    e2e_activate "$1"
    xdotool type --delay 30 -- "$2"
}

# e2e_shot FILE [WID]: a screenshot of the screen, or of one window.
e2e_shot() {
    mkdir -p "$(dirname "$1")"
    if [ -n "${2:-}" ]; then import -window "$2" "$1"; else import -window root "$1"; fi
}

# e2e_shot_framed FILE WID: a screenshot of one window with its frame, as the
# user sees it on the screen.
e2e_shot_framed() {
    local x y w h
    read -r x y w h <<<"$(e2e_outer "$2")"
    mkdir -p "$(dirname "$1")"
    import -window root -crop "${w}x$h+$x+$y" +repage "$1"
}

# e2e_pixels X Y W H: the screen's pixels in a rectangle, "X Y R G B" a line
# (8 bits per channel).
e2e_pixels() {
    import -window root -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        awk -v ox="$1" -v oy="$2" -F'[,:() ]+' '/^[0-9]/ { print $1 + ox, $2 + oy, $3, $4, $5 }'
}

# e2e_pixel X Y: "R G B" of one screen pixel.
e2e_pixel() { e2e_pixels "$1" "$2" 1 1 | awk '{ print $3, $4, $5 }'; }

# e2e_client_rect WID X Y W H: a rectangle given in client coordinates,
# turned into screen coordinates.
e2e_client_rect() {
    local wx wy ww wh
    read -r wx wy ww wh <<<"$(e2e_geometry "$1")"
    echo "$((wx + $2)) $((wy + $3)) $4 $5"
}

# e2e_count_dark X Y W H [LIMIT]: "DARK TOTAL DISTINCT" for a screen rectangle:
# pixels whose channels are all at or below LIMIT (default 8), all pixels,
# and the number of distinct colours.
e2e_count_dark() {
    e2e_pixels "$1" "$2" "$3" "$4" | awk -v lim="${5:-8}" '
        { n++; if ($3 <= lim && $4 <= lim && $5 <= lim) d++; c[$3 " " $4 " " $5] = 1 }
        END { k = 0; for (i in c) k++; print d + 0, n + 0, k }'
}
