#!/bin/sh
# GIMP 3 with its window on a private Xvfb display, driven by xdotool as a
# user would: Filters > Artistic > Torquel... opens GIMP's filter dialog,
# whose preset list holds the built-in presets and those of the user presets
# file (a preset file exported on Windows); one of the file's presets is
# chosen, the Line Width slider dragged, a screenshot taken, OK; the image is
# saved as an XCF and GIMP quits. The XCF, read by GIMP again, must hold the
# live filter with the preset's settings but the dragged Line Width, and
# its export must equal `torquel render` with those settings.
#   gimp3_dialog_test.sh OPERATION_MODULE TORQUEL PHOTO WORKDIR SCREENSHOT
# The pointer's positions are those of this GIMP (3.0.4, the Debian 13
# root's) in a 1200 x 900 window at the screen's corner.
set -u
module=$1 torquel=$2 photo=$3 work=$4 screenshot=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$here/gimp3-env.sh"

rm -rf "$work"
mkdir -p "$work"
make_gimp3_home "$work/home" "$module"
mkdir -p "$GIMP3_DIRECTORY" "$XDG_CONFIG_HOME/torquel"
printf '(show-welcome-dialog no)\n(show-tips no)\n' > "$GIMP3_DIRECTORY/gimprc"
cp "$here/../../plugin-gimp/tests/windows-presets.reg" "$XDG_CONFIG_HOME/torquel/presets.reg"
convert "$photo" -strip "$work/photo.png" || exit 2

gimp_pid=""
fail() {
    echo "FAIL: $*"
    import -window root "$work/failure.png" 2>/dev/null && echo "the screen then: $work/failure.png"
    [ -n "$gimp_pid" ] && kill "$gimp_pid" 2>/dev/null
    exit 1
}
# Waits up to 60 s for a visible window whose name matches; prints its id.
window() {
    i=0
    while [ $i -lt 240 ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.25
        i=$((i + 1))
    done
    return 1
}
# Keys go to the focused window, as a user's do.
keys() {
    xdotool windowfocus --sync "$1" && shift && xdotool key "$@"
}

gimp-3.0 --no-splash "$work/photo.png" > "$work/gimp.log" 2>&1 &
gimp_pid=$!
main=$(window "^\[photo\].* GIMP$") || fail "GIMP's window with the photo did not appear"
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 1200 900
sleep 2

# Filters, then Artistic, then Torquel... in its submenu.
xdotool mousemove 426 12 click 1
sleep 0.5
xdotool mousemove 451 312
sleep 0.5
xdotool mousemove 700 313 mousemove 692 637
sleep 0.3
xdotool click 1
dialog=$(window "^Torquel") || fail "Filters > Artistic > Torquel... opened no dialog"
sleep 1

# The preset list as GIMP sorts it, from the presets the operation brought
# into GIMP's folder: the file's (listed with "#" or ">") before the
# built-in ones. "Dry Grass" is chosen with the keys.
names=$(sed -n 's/^(GimpGegl-torquel-torsion-config "\(.*\)"$/\1/p' \
        "$GIMP3_DIRECTORY/filters/GimpGegl-torquel-torsion-config.settings")
[ "$(printf '%s\n' "$names" | wc -l)" = 9 ] || fail "GIMP's preset list is not the seven built-in and two user presets: $names"
index=$(printf '%s\n' "$names" | LC_ALL=C sort | grep -n "^.Dry Grass$" | cut -d: -f1)
[ -n "$index" ] || fail "no Dry Grass among the presets: $names"
# The list opens with its first entry under the pointer.
xdotool mousemove --window "$dialog" 188 55 click 1
sleep 1
set --
i=1
while [ $i -lt "$index" ]; do set -- "$@" Down; i=$((i + 1)); done
xdotool key --delay 80 "$@" Return
sleep 2

# The Line Width slider, dragged to the left along its upper half.
xdotool mousemove --window "$dialog" 200 110
sleep 0.2
xdotool mousedown 1
for x in 190 170 150 130 110; do
    xdotool mousemove --window "$dialog" $x 110
    sleep 0.1
done
xdotool mouseup 1
# The canvas shows the live filter's render; wait for it.
sleep 4
import -window root -crop 1200x945+0+0 +repage "$screenshot" || fail "no screenshot"

# OK, then File > Save (Ctrl+S) as photo.xcf beside the photo, then quit.
xdotool mousemove --window "$dialog" 321 393 click 1
sleep 2
keys "$main" ctrl+s
save=$(window "^Save Image") || fail "Ctrl+S opened no save dialog"
sleep 1
keys "$save" Return
i=0
while [ ! -s "$work/photo.xcf" ] && [ $i -lt 120 ]; do sleep 0.25; i=$((i + 1)); done
[ -s "$work/photo.xcf" ] || fail "GIMP saved no photo.xcf"
sleep 1
keys "$main" ctrl+q
i=0
while kill -0 "$gimp_pid" 2>/dev/null && [ $i -lt 120 ]; do sleep 0.25; i=$((i + 1)); done
kill -0 "$gimp_pid" 2>/dev/null && fail "GIMP did not quit"
gimp_pid=""

# The saved filter, read back by GIMP, and its export.
mkdir -p "$work/read"
TORQUEL_XCF="$work/photo.xcf $work/read" run_gimp3_batch "$here/gimp3_read_filter.py" "$work/read.log" python || exit 1
read -r operation settings < "$work/read/filters"
[ "$operation" = "torquel:torsion" ] || fail "the saved layer's filter is '$operation'"
set -- $(echo "$settings" | tr ' ' '\n' | sed 's/.*=//')
line_width=$2
dry_grass=$(LC_ALL=C "$torquel" presets --reg "$XDG_CONFIG_HOME/torquel/presets.reg" | grep "^Dry Grass" |
    awk '{ print $4, $6, $7, $8, $9, $10, $11, $12 }')
[ "$1 $3 $4 $5 $6 $7 $8 $9" = "$dry_grass" ] ||
    fail "the saved settings ($settings) are not Dry Grass's ($dry_grass) but for Line Width"
[ "$line_width" != 15 ] || fail "Line Width is still Dry Grass's 15: the drag moved nothing"
"$torquel" render "$work/photo.png" "$work/torquel.png" --quiet \
    --reg "$XDG_CONFIG_HOME/torquel/presets.reg" --preset "Dry Grass" --set "Line Width=$line_width" || exit 2
same_pixels "the dialog's Dry Grass with Line Width $line_width" "$work/read/gimp.png" "$work/torquel.png"
