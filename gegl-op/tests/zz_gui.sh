. "$(dirname "$0")/gimp3-env.sh"
w=/work/wt/39/build/trixie/try/gui
make_gimp3_home $w/home /work/wt/39/build/trixie/linux/gegl-op/torquel-torsion.so
mkdir -p "$GIMP3_DIRECTORY"
printf '(show-welcome-dialog no)\n(show-tips no)\n' > "$GIMP3_DIRECTORY/gimprc"
convert /work/wt/39/samples/chelsea.png -strip $w/photo.png
Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp > $w/xvfb.log 2>&1 &
sleep 1
export DISPLAY=:77
gimp-3.0 --no-splash $w/photo.png > $w/gimp.log 2>&1 &
sleep 300
