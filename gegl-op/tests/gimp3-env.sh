# Shared by the GIMP 3 tests: a private home and GIMP folder holding only the
# operation under test, installed where `make install-gimp` puts it for
# GIMP 3, so no user's settings, presets or plug-ins take part.
#   . gimp3-env.sh; make_gimp3_home DIR OPERATION_MODULE
. "$(dirname "$0")/../../plugin-gimp/tests/gimp-env.sh"
gimp3_tests_folder=$(cd "$(dirname "$0")" && pwd)

make_gimp3_home() {
    home=$1 module=$2
    rm -rf "$home"
    mkdir -p "$home"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" GIMP3_DIRECTORY="$home/.config/GIMP/3.0"
    "$gimp3_tests_folder/../../tools/install-gimp3-operation" "$module" >/dev/null || exit 2
}

# An empty work folder WORK with the private home in WORK/home.
#   fresh_gimp3_work WORK OPERATION_MODULE
fresh_gimp3_work() {
    rm -rf "$1"
    mkdir -p "$1"
    make_gimp3_home "$1/home" "$2"
}

# gimp-console-3.0 running FILE in batch mode, script-fu or (with
# "python") Python, then quitting; the log in LOG. Fails with the log shown
# when GIMP fails or the script stops with an error (script-fu's own
# complaints at GIMP's exit do not count).
run_gimp3_batch() {
    script=$1 log=$2
    if [ "${3:-}" = python ]; then
        set -- --batch-interpreter=python-fu-eval -b "exec(open('$script').read())"
    else
        set -- --batch-interpreter=plug-in-script-fu-eval -b "(load \"$script\")"
    fi
    timeout 600 gimp-console-3.0 -i -d -f --quit "$@" > "$log" 2>&1
    status=$?
    if [ $status -ne 0 ] || grep -q "execution error\|calling error" "$log" || ! grep -q "batch command executed successfully" "$log"; then
        echo "gimp-console-3.0 failed (status $status):"
        cat "$log"
        return 1
    fi
}

# same_pixels for the pixels one sees: the colour of fully transparent
# pixels, which GIMP's layer blending does not keep, counts as black.
same_visible_pixels() {
    what=$1 a=$2 b=$3
    visible=$(mktemp -d)
    convert "$a" -background black -alpha background "$visible/a.png"
    convert "$b" -background black -alpha background "$visible/b.png"
    same_pixels "$what" "$visible/a.png" "$visible/b.png"
    status=$?
    rm -rf "$visible"
    return $status
}
