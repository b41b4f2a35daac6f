#!/bin/sh
# plug-in-torquel stopped in the middle of a render of a 9020 x 6000 layer,
# run by gimp-console-2.10 in batch mode:
# - SIGTERM to the plug-in: it ends, the procedure fails (the plug-in is not
#   reported as crashed), the layer is untouched and GIMP goes on with the script;
# - SIGINT to GIMP and the plug-in together, as Ctrl-C in GIMP's terminal
#   sends it: both end.
# Neither leaves a plug-in process behind. The only bound on time is a
# generous one on ending at all.
#   gimp_stop_test.sh PLUGIN PHOTO WORKDIR
set -u
plugin=$1 photo=$2 work=$3
. "$(dirname "$0")/gimp-env.sh"

fresh_gimp_work "$work" "$plugin"
convert "$photo" -strip -resize '9020x6000!' "$work/big.png" || exit 2
# Two of the engine's threads: a render of some 15 s of processor time.
export TORQUEL_THREADS=2
# The copy GIMP runs, and only that one, is found by its path.
installed="$work/gimp/plug-ins/plug-in-torquel/plug-in-torquel"

cat > "$work/stop.scm" <<SCHEME
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "$work/big.png" "big.png")))
       (layer (car (gimp-image-get-active-drawable image)))
       (rendered (catch #f (begin (plug-in-torquel RUN-NONINTERACTIVE image layer 10 50 60 60 50 50 50 0 50) #t))))
  (let ((port (open-output-file "$work/outcome"))) (write rendered port) (close-output-port port))
  (file-png-save2 RUN-NONINTERACTIVE image layer "$work/after.png" "after.png" 0 1 0 0 0 0 0 0 1))
SCHEME

# Starts GIMP on the script in a process group of its own and waits until
# the plug-in has rendered for 3 s of processor time (loading and reading
# the layer take well under one). Sets gimp and pid, the plug-in's.
start_render() {
    rm -f "$work/outcome" "$work/after.png"
    # A process group of its own (setsid does not fork here: a background
    # job is no group's leader).
    setsid gimp-console-2.10 -i -d -f -b "(load \"$work/stop.scm\")" -b '(gimp-quit 0)' >"$work/$1.log" 2>&1 &
    gimp=$!
    for _ in $(seq 600); do
        pid=$(pgrep -f -x "$installed.*" | head -1)
        if [ -n "$pid" ] && [ "$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)" -ge 300 ]; then
            return 0
        fi
        sleep 0.1
    done
    echo "FAIL $1: the plug-in never rendered (log: $work/$1.log)"
    kill -KILL "-$gimp"
    return 1
}

# Waits up to 120 s for the processes to end.
ended() {
    for _ in $(seq 1200); do
        alive=0
        for p in "$@"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ $alive -eq 0 ] && return 0
        sleep 0.1
    done
    return 1
}

failed=0
fail() { echo "FAIL $*"; failed=1; }

# SIGTERM to the plug-in alone.
if start_render sigterm; then
    kill -TERM "$pid"
    ended "$pid" || fail "sigterm: the plug-in did not end"
    ended "$gimp" || { fail "sigterm: GIMP did not end"; kill -KILL "-$gimp"; }
    wait "$gimp" || fail "sigterm: GIMP failed (log: $work/sigterm.log)"
    [ "$(cat "$work/outcome" 2>/dev/null)" = "#f" ] || fail "sigterm: the procedure did not fail"
    grep -i "crash" "$work/sigterm.log" && fail "sigterm: the plug-in was reported as crashed"
    # (compare's pixel cache is too small for the picture.)
    if [ -f "$work/after.png" ]; then
        [ "$(convert "$work/big.png" -depth 8 rgb:- | md5sum)" = "$(convert "$work/after.png" -depth 8 rgb:- | md5sum)" ] ||
            fail "sigterm: the layer was changed"
    else
        fail "sigterm: GIMP did not go on with the script (log: $work/sigterm.log)"
    fi
else
    failed=1
fi

# SIGINT to GIMP's process group.
if start_render sigint; then
    kill -INT "-$gimp"
    ended "$pid" "$gimp" || { fail "sigint: the plug-in or GIMP did not end"; kill -KILL "-$gimp"; }
    [ -f "$work/after.png" ] && fail "sigint: GIMP went on with the script"
else
    failed=1
fi

if left=$(pgrep -f -x "$installed.*"); then
    fail "a plug-in process was left behind: $left"
    kill -KILL $left
fi
[ $failed -eq 0 ] && echo "ok   the plug-in stopped mid-render ended and left the image untouched"
exit $failed
