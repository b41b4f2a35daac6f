#!/bin/sh
# The `gegl` command with the operation installed for the user, as `make
# install-gimp` installs it: its renders of a fixture, RGB and RGBA, are
# `torquel render`'s pixel for pixel.
#   gegl_command_test.sh OPERATION_MODULE TORQUEL PHOTO WORKDIR
set -u
module=$1 torquel=$2 photo=$3 work=$4
. "$(dirname "$0")/gimp3-env.sh"

fresh_gimp3_work "$work" "$module"
make_photo_fixtures "$photo" "$work"

# name | picture | the operation's properties | the same as `--set` takes them
cases="defaults|photo||
mixed|photo|sharpness=35 line-width=20 turbulence=45 angle=71 radius=12 brightness=66 saturation=28 mode=true mix=63|Sharpness=35,Line Width=20,Turbulence=45,Angle=71,Radius=12,Brightness=66,Saturation=28,Mode=2,Mix=63
rgba|photo-rgba|line-width=80 mix=100|Line Width=80,Mix=100"

failed=0
echo "$cases" | {
while IFS='|' read -r name picture properties settings; do
    # shellcheck disable=SC2086
    if ! gegl "$work/$picture.png" -o "$work/$name-gegl.png" -- torquel:torsion $properties > "$work/$name.log" 2>&1; then
        echo "FAIL $name: gegl failed:"
        cat "$work/$name.log"
        failed=1
        continue
    fi
    "$torquel" render "$work/$picture.png" "$work/$name-torquel.png" --quiet ${settings:+--set "$settings"} || exit 2
    same_pixels "$name" "$work/$name-gegl.png" "$work/$name-torquel.png" || failed=1
done
exit $failed
}
