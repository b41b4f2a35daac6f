#!/bin/sh
# plug-in-torquel run interactively by GIMP under a private X display, its
# dialog driven by key events from xdotool as a user would: the user presets
# file is a preset file exported on Windows, whose last preset is chosen from
# the list; the Line Width slider is moved; the settings are saved as a new
# user preset; a screenshot is taken; OK. The result must equal `torquel
# render` with the Windows preset and that Line Width, and `torquel render
# --preset` of the preset saved in GIMP must give the same picture.
#   gimp_dialog_test.sh PLUGIN TORQUEL PHOTO WORKDIR [SCREENSHOT]
# (run under lanes/with-display, or with DISPLAY set)
set -u
plugin=$1 torquel=$2 photo=$3 work=$4 screenshot=${5:-}
here=$(dirname "$0")
. "$here/gimp-env.sh"

rm -rf "$work"
mkdir -p "$work/config/torquel"
make_gimp_folder "$work/gimp" "$plugin"
export XDG_CONFIG_HOME="$work/config"
cp "$here/windows-presets.reg" "$work/config/torquel/presets.reg"
convert "$photo" -strip "$work/photo.png" || exit 2

cat > "$work/run.scm" <<SCHEME
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "$work/photo.png" "$work/photo.png")))
       (layer (car (gimp-image-get-active-drawable image))))
  (plug-in-torquel RUN-INTERACTIVE image layer 0 0 0 0 0 0 0 0 0)
  (file-png-save2 RUN-NONINTERACTIVE image layer "$work/gimp.png" "$work/gimp.png" 0 9 0 0 0 0 0 0 1))
SCHEME
timeout 900 gimp-console-2.10 -i -d -f -b "(load \"$work/run.scm\")" -b '(gimp-quit 0)' \
    > "$work/gimp.log" 2>&1 &
gimp=$!

# Every step waits for what it needs; a step that fails ends the run.
fail() {
    echo "FAIL $1"
    xdotool search --name '^Torquel$' >/dev/null 2>&1 && import -window root "$work/failed.png"
    kill $gimp 2>/dev/null
    cat "$work/gimp.log"
    exit 1
}
window=$(timeout 600 xdotool search --sync --onlyvisible --name '^Torquel$' 2>/dev/null | head -1)
[ -n "$window" ] || fail "the dialog did not open"
xdotool windowfocus --sync "$window" || fail "cannot focus the dialog"
sleep 2
keys() { xdotool key --delay 150 "$@" || fail "xdotool key $*"; sleep 1; }
# The preset list: seven built-in presets, then the file's two; End picks
# the last, "Dry Grass".
keys alt+p End
keys alt+l ctrl+a
xdotool type --delay 100 "33" || fail "typing the Line Width"
keys Tab
keys alt+n ctrl+a
xdotool type --delay 100 "From GIMP" || fail "typing the preset name"
keys alt+s
sleep 3
import -window "$window" "$work/dialog.png" || fail "the screenshot"
[ -n "$screenshot" ] && cp "$work/dialog.png" "$screenshot"
keys alt+o
timeout 120 sh -c "while xdotool search --onlyvisible --name '^Torquel\$' >/dev/null 2>&1; do sleep 1; done" ||
    fail "the dialog did not close on OK"
wait $gimp
status=$?
[ $status -eq 0 ] && [ -f "$work/gimp.png" ] || fail "GIMP ended with status $status and no result"

failed=0
"$torquel" render "$work/photo.png" "$work/windows.png" --quiet --reg "$here/windows-presets.reg" \
    --preset "Dry Grass" --set "Line Width=33" || exit 2
same_pixels "the dialog's result: the Windows preset with Line Width 33" "$work/gimp.png" "$work/windows.png" || failed=1
"$torquel" render "$work/photo.png" "$work/saved.png" --quiet --preset "From GIMP" || failed=1
same_pixels "torquel render --preset of the preset saved in GIMP" "$work/saved.png" "$work/windows.png" || failed=1
# The Windows presets are still in the file, byte for byte.
for name in "Velvet Twist" "Dry Grass"; do
    grep -F "\"$name\"=" "$here/windows-presets.reg" | tr -d '\r' > "$work/line"
    grep -q -F -f "$work/line" "$work/config/torquel/presets.reg" ||
        { echo "FAIL the preset '$name' of the Windows file was lost"; failed=1; }
done
exit $failed
