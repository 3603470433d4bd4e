# A disk that answers slowly or not at all, for shell scenarios and benches:
# a pass-through of a backing folder mounted by tv_slowfs, whose every call
# waits as told. Source this file from bash after tests/e2e/lib.sh, whose
# exit trap then takes every disk off first:
#
#   source "$(dirname "$0")/../slowfs/slowfs.sh"
#   slowfs_private_mounts "$@"          # as root: the rest runs in a mount
#                                       # namespace of its own
#   slowfs_available || { echo "skip: $SLOWFS_WHY"; exit 77; }
#   slowfs_mount "$SLOWFS" "$BACKING" "$E2E_DESKTOP/Сеть"
#   slowfs_delay "$POINT" 30            # every call waits 30 ms
#   slowfs_hang "$POINT"                # every call is held...
#   slowfs_wait_held "$POINT" 1 5       # ...and one has come within 5 s
#   slowfs_release "$POINT"             # calls are answered at once
#   slowfs_fail "$POINT" EIO            # calls fail with EIO
#   slowfs_unmount "$POINT"             # (or slowfs_unmount_all)
#
# A disk is named by its POINT as given to slowfs_mount. Nothing here looks at
# the mounted folder itself (not even to resolve its path): while the disk
# hangs, that look would hang too. The mount table tells what is mounted.

declare -gA SLOWFS_PID=() SLOWFS_CTL=() SLOWFS_REAL=()
SLOWFS_WHY=""

# slowfs_private_mounts ARGS...: as root, runs the calling script again in a
# mount namespace of its own, so that no other test sees its disks and they
# go with the namespace whatever happens. Ordinary users mount where they are.
slowfs_private_mounts() {
    [ "$(id -u)" -eq 0 ] && [ -z "${SLOWFS_OWN_MOUNTS:-}" ] || return 0
    command -v unshare >/dev/null || return 0
    SLOWFS_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
}

# slowfs_available: whether a FUSE disk can be mounted here at all; if not,
# SLOWFS_WHY says why.
slowfs_available() {
    if ! { exec 9<>/dev/fuse; } 2>/dev/null; then
        SLOWFS_WHY="FUSE is not available here: /dev/fuse cannot be opened by $(id -un)"
        return 1
    fi
    exec 9>&-
    if [ "$(id -u)" -ne 0 ] && ! command -v fusermount3 >/dev/null; then
        SLOWFS_WHY="FUSE is not available here: no fusermount3 (package fuse3)"
        return 1
    fi
    return 0
}

# slowfs_mounted POINT: the disk is mounted at POINT (from the mount table,
# whose fields write a space, a tab, a newline and "\" in octal).
slowfs_mounted() {
    local want
    want=$(printf '%s' "${SLOWFS_REAL[$1]:-$1}" | sed 's/\\/\\134/g; s/ /\\040/g; s/\t/\\011/g')
    awk -v p="$want" '{ for (i = 7; i <= NF; i++) if ($i == "-") break }
        $5 == p && $(i + 1) == "fuse.slowfs" { found = 1 } END { exit !found }' /proc/self/mountinfo
}

# slowfs_mount PROGRAM BACKING POINT [LOG]: mounts BACKING at POINT (made
# when missing) with PROGRAM (tv_slowfs); LOG gets a line per call.
slowfs_mount() {
    local program=$1 backing=$2 point=$3 ctl i
    [ -x "$program" ] || { echo "slowfs: not built: $program" >&2; return 1; }
    mkdir -p "$point"
    SLOWFS_REAL[$point]=$(realpath -- "$point")
    ctl=$(mktemp "${TMPDIR:-/tmp}/tv-slowfs.XXXXXX") || return 1
    local log=()
    [ -z "${4:-}" ] || log=(--log "$4")
    # Started by this shell, so that it ends with it.
    "$program" "$backing" "${SLOWFS_REAL[$point]}" "$ctl" "${log[@]}" >"$ctl.log" 2>&1 &
    SLOWFS_PID[$point]=$!
    SLOWFS_CTL[$point]=$ctl
    for i in $(seq 1 200); do
        slowfs_mounted "$point" && return 0
        kill -0 "${SLOWFS_PID[$point]}" 2>/dev/null || break
        sleep 0.05
    done
    echo "slowfs: $point was not mounted: $(cat "$ctl.log")" >&2
    slowfs_unmount "$point"
    return 1
}

# slowfs_tell POINT WHAT: writes the control file as a whole (a new file
# renamed over the old, so the daemon never reads half of it).
slowfs_tell() {
    local ctl=${SLOWFS_CTL[$1]:-}
    [ -n "$ctl" ] || { echo "slowfs: no disk at $1" >&2; return 1; }
    printf '%s\n' "$2" >"$ctl.new" && mv -f "$ctl.new" "$ctl"
}
slowfs_delay() { slowfs_tell "$1" "$2"; }
slowfs_hang() { slowfs_tell "$1" hang; }
slowfs_release() { slowfs_tell "$1" 0; }
slowfs_fail() { slowfs_tell "$1" "fail ${2:-EIO}"; }

# slowfs_held POINT: how many calls the disk holds now.
slowfs_held() { cat "${SLOWFS_CTL[$1]:-/nonexistent}.held" 2>/dev/null || echo 0; }

# slowfs_wait_held POINT [COUNT] [TIMEOUT_S]: waits until the disk holds at
# least COUNT calls (1); returns 1 on timeout.
slowfs_wait_held() {
    local deadline=$(($(date +%s%N) / 1000000 + ${3:-10} * 1000))
    until [ "$(slowfs_held "$1")" -ge "${2:-1}" ]; do
        [ $(($(date +%s%N) / 1000000)) -lt "$deadline" ] || return 1
        sleep 0.03
    done
}

# slowfs_unmount POINT: ends the daemon (held calls fail) and takes the disk
# off, lazily, even while files are open there; the folder stays.
slowfs_unmount() {
    local point=$1
    e2e_stop "${SLOWFS_PID[$point]:-}"
    if slowfs_mounted "$point"; then
        local real=${SLOWFS_REAL[$point]:-$point}
        if [ "$(id -u)" -eq 0 ]; then umount -l "$real"; else fusermount3 -u -z "$real"; fi
    fi
    local ctl=${SLOWFS_CTL[$point]:-}
    [ -z "$ctl" ] || rm -f "$ctl" "$ctl.new" "$ctl.held" "$ctl.log"
    unset 'SLOWFS_PID[$point]' 'SLOWFS_CTL[$point]' 'SLOWFS_REAL[$point]'
    return 0
}

slowfs_unmount_all() {
    local point
    for point in "${!SLOWFS_PID[@]}"; do slowfs_unmount "$point"; done
}

# lib.sh's exit trap takes the disks off before it removes the folders.
E2E_AT_EXIT+=(slowfs_unmount_all)
