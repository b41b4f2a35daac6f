# Shared by the GIMP tests: a private GIMP folder holding only the plug-in
# under test, installed as `make install-gimp` installs it, so no user's
# settings or plug-ins take part.
#   . gimp-env.sh; make_gimp_folder DIR PLUGIN
tests_folder=$(cd "$(dirname "$0")" && pwd)
make_gimp_folder() {
    folder=$1 plugin=$2
    rm -rf "$folder"
    for data in brushes dynamics fonts gradients palettes patterns tool-presets scripts; do
        mkdir -p "$folder/$data"
    done
    export GIMP2_DIRECTORY="$folder"
    "$tests_folder/../../tools/install-gimp-plugin" "$plugin" >/dev/null || exit 2
}

# An empty work folder WORK with the private GIMP folder in WORK/gimp.
#   fresh_gimp_work WORK PLUGIN
fresh_gimp_work() {
    rm -rf "$1"
    mkdir -p "$1"
    make_gimp_folder "$1/gimp" "$2"
}

# The batch tests' fixtures in WORK, without a colour profile so GIMP and
# torquel see the same bytes: photo.png, and photo-rgba.png with alpha
# falling from top to bottom.
#   make_photo_fixtures PHOTO WORK
make_photo_fixtures() {
    convert "$1" -strip "$2/photo.png" || exit 2
    fixture_size=$(identify -format '%wx%h' "$2/photo.png")
    convert "$2/photo.png" \( -size "$fixture_size" gradient:white-black \) -alpha off \
        -compose CopyOpacity -composite -strip "$2/photo-rgba.png" || exit 2
}

# The nine procedure arguments "10 50 ..." as a `torquel render --set` list.
set_list() {
    names="Sharpness|Line Width|Turbulence|Angle|Radius|Brightness|Saturation|Mode|Mix"
    list="" i=1
    for value in $1; do
        name=$(printf '%s' "$names" | cut -d'|' -f$i)
        list="$list${list:+,}$name=$value"
        i=$((i + 1))
    done
    printf '%s' "$list"
}

# Counts the pixels that differ between two pictures, colour and alpha
# apart (compare alone overlooks the colour of transparent pixels); an 8-bit
# picture compared with a 16-bit one stands for its values times 257. 0
# prints "ok", any difference is reported and fails.
same_pixels() {
    what=$1 a=$2 b=$3
    planes=$(mktemp -d)
    for plane in colour alpha; do
        option="-alpha off"
        [ $plane = alpha ] && option="-alpha extract"
        convert "$a" -strip $option "$planes/a-$plane.png"
        convert "$b" -strip $option "$planes/b-$plane.png"
    done
    colour=$(compare -metric AE "$planes/a-colour.png" "$planes/b-colour.png" null: 2>&1) || true
    alpha=$(compare -metric AE "$planes/a-alpha.png" "$planes/b-alpha.png" null: 2>&1) || true
    rm -rf "$planes"
    if [ "$colour" = "0" ] && [ "$alpha" = "0" ]; then
        echo "ok   $what"
        return 0
    fi
    echo "FAIL $what: $colour pixels differ in colour, $alpha in alpha ($a, $b)"
    return 1
}
