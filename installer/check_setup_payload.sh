#!/bin/sh
# The setup program's payload step: with both plug-in modules it names both
# in the resource script; with either missing or empty it fails and names
# the module, so that no setup program is built without it.
#   check_setup_payload.sh cmake SetupPayload.cmake
set -u
cmake=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

printf 'x86 module' > "$work/Torquel.8bf"
printf 'x64 module' > "$work/Torquel(x64).8bf"
: > "$work/empty.8bf"

run() {  # out x86 x64
    mkdir -p "$1"
    "$cmake" "-DOUT=$1" "-DX86=$2" "-DX64=$3" -P "$script" > "$1.log" 2>&1
}

if run "$work/both" "$work/Torquel.8bf" "$work/Torquel(x64).8bf"; then
    grep -q '"TORQUEL.8BF" 3000' "$work/both/payload.rc" || fail "payload.rc lacks the x86 module"
    grep -q '"TORQUEL(X64).8BF" 3001' "$work/both/payload.rc" || fail "payload.rc lacks the x86-64 module"
    cmp -s "$work/both/payload_x86.bin" "$work/Torquel.8bf" || fail "the x86 copy differs"
    cmp -s "$work/both/payload_x64.bin" "$work/Torquel(x64).8bf" || fail "the x86-64 copy differs"
else
    fail "both modules present, yet the step failed: $(cat "$work/both.log")"
fi

for case in "x86-missing $work/none.8bf $work/Torquel(x64).8bf X86" \
            "x64-missing $work/Torquel.8bf $work/none.8bf X64" \
            "x86-empty $work/empty.8bf $work/Torquel(x64).8bf X86"; do
    set -- $case
    if run "$work/$1" "$2" "$3"; then
        fail "$1: the step succeeded"
    else
        grep -q "$4 module" "$work/$1.log" || fail "$1: the error does not name the $4 module: $(cat "$work/$1.log")"
    fi
    [ -e "$work/$1/payload.rc" ] && fail "$1: a resource script was written"
done

[ $failures -eq 0 ] && echo "setup payload step: all checks passed"
exit $failures
