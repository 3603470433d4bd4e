#!/usr/bin/env bash
# Pictures show as pictures in "Иконки": a photo and a drawing get their
# thumbnails, written to the shared cache in a form other file managers
# take; a thumbnail another program left in the cache is used without the
# file being read (here it could not be: it holds no picture); other files
# keep their icons; the window manager's pings are answered all along.
#   browse_thumbnails.sh PROGRAM PICTURE WMPING
source "$(dirname "$0")/scenario_lib.sh"
e2e_init "$1"
PIC=$2
PING=$3
[ -x "$PIC" ] || e2e_fail "the picture helper is not built: $PIC"
[ -x "$PING" ] || e2e_fail "the ping helper is not built: $PING"
e2e_start_x

D=$E2E_DESKTOP
# In name order: cached.jpg, note.txt, photo.jpg, picture.png (one row).
printf 'no picture in here\n' >"$D/cached.jpg"
printf 'hello\n' >"$D/note.txt"
"$PIC" make "$D/photo.jpg" 4000 3000 e01010 || e2e_fail "no photo made"
"$PIC" make "$D/picture.png" 900 600 1010e0 || e2e_fail "no picture made"
HOME=$E2E_HOME "$PIC" foreign "$D/cached.jpg" 10c010 || e2e_fail "no foreign thumbnail made"
sc_start

"$PING" "$MAIN" 30 100 1000 >"$E2E_TMP/pings" 2>&1 &
PINGER=$!

# rgb N: "R G B" a little below the middle of the N-th item's icon (0 first),
# where a picture wider than high stands.
rgb() {
    local sx sy _
    read -r sx sy _ <<<"$(e2e_client_rect "$MAIN" $((ICON1[0] + 77 * $1)) $((ICON1[1] + 6)) 1 1)"
    e2e_pixel "$sx" "$sy"
}
# shows N R G B: the item's icon is near that colour.
shows() {
    local r g b
    read -r r g b <<<"$(rgb "$1")"
    [ $((${r:-0} - $2)) -lt 40 ] && [ $(($2 - ${r:-0})) -lt 40 ] &&
        [ $((${g:-0} - $3)) -lt 40 ] && [ $(($3 - ${g:-0})) -lt 40 ] &&
        [ $((${b:-0} - $4)) -lt 40 ] && [ $(($4 - ${b:-0})) -lt 40 ]
}
e2e_check "the photo shows its picture" sc_wait 15 shows 2 224 16 16
e2e_check "the drawing shows its picture" sc_wait 5 shows 3 16 16 224
e2e_check "another program's thumbnail is used" sc_wait 5 shows 0 16 192 16
e2e_check "the text file keeps its icon" test "$(rgb 1)" != "$(rgb 2)"
e2e_check "the photo's thumbnail is valid for every program" env HOME="$E2E_HOME" "$PIC" check "$D/photo.jpg"
e2e_check "the drawing's thumbnail is valid for every program" env HOME="$E2E_HOME" "$PIC" check "$D/picture.png"
e2e_check "the photo's thumbnail has its colour" test "$(HOME=$E2E_HOME "$PIC" colour "$D/photo.jpg" | cut -c1-1)" = e
e2e_check "the unreadable file was not tried" \
    test -z "$(find "$E2E_HOME/.cache/thumbnails" -path '*fail*' -type f -print -quit)"
e2e_shot "${E2E_SHOTS:-$E2E_TMP}/thumbnails.png" "$MAIN"
e2e_check "the window manager's pings were answered" wait "$PINGER"
e2e_check "the program still runs" e2e_app_alive
