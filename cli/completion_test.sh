#!/bin/bash
# The bash completion as bash runs it: bash-completion's helpers and the
# completion script loaded, _torquel called on the words of a command line
# typed so far (split as bash splits them, at blanks and at '='), and what
# it offers compared with what each case expects.
#
#   cli/completion_test.sh COMPLETION_SCRIPT TORQUEL
set -u
completion=$(realpath "$1") torquel=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/outdir"
: > "$work/photo.png"
ln -s "$(realpath "$torquel")" "$work/bin/torquel"
PATH=$work/bin:$PATH
cd "$work" || exit 1

# Two presets as the plug-in's dialog exports them; "Broken" fails its check.
record=35,68,a3,2b,16,02,4a,09,98,a0,89,a0,a0,80,98$(printf ',00%.0s' $(seq 49))
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\n"My Look"=hex:%s\n"Broken"=hex:01,02\n' \
    "$record" > presets.reg

. /usr/share/bash-completion/bash_completion || exit 1
. "$completion" || exit 1
# Outside readline compopt only complains; what it would set is not checked.
compopt() { :; }

# COMP_WORDS as bash makes them: blanks split words unless quoted, and each
# '=' outside quotes is a word of its own.
split_line() {
    local line=$1 word="" quote="" c i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $quote ]]; then
            word+=$c
            [[ $c == "$quote" ]] && quote=""
        elif [[ $c == [\"\'] ]]; then
            word+=$c
            quote=$c
        elif [[ $c == " " ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word=""
        elif [[ $c == "=" ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            COMP_WORDS+=("=")
            word=""
        else
            word+=$c
        fi
    done
    COMP_WORDS+=("$word")  # the word being completed, maybe empty
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

failures=0
check() {  # the line typed (completed at its end), then what is offered, joined by '|'
    local line=$1 expected=$2 got
    split_line "$line"
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _torquel torquel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    got=$(IFS='|'; printf '%s' "${COMPREPLY[*]}")
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: "%s<TAB>" offers "%s", expected "%s"\n' "$line" "$got" "$expected"
        failures=$((failures + 1))
    fi
}

check 'torquel ' 'render|presets|help|--help|--version'
check 'torquel re' 'render'
check 'torquel --v' '--version'
check 'torquel render photo.png out.png --pr' '--preset'
check 'torquel render photo.png out.png --out' '--output-dir'
check 'torquel render photo.png out.png --preset tors' 'Torsion\ Field'
check 'torquel render photo.png out.png --preset TORS' 'Torsion\ Field'
check 'torquel render photo.png out.png --preset "tors' 'Torsion Field'
check 'torquel render photo.png out.png --preset=tors' 'Torsion\ Field'
check 'torquel render photo.png out.png --preset b' 'Beauty\ And\ The\ Beast|Braided'
check 'torquel render photo.png out.png --reg presets.reg --preset ' 'My\ Look'
check 'torquel render photo.png out.png --reg=presets.reg --preset "m' 'My Look'
check 'torquel render photo.png out.png --reg missing.reg --preset ' ''
check 'torquel render photo.png out.png --set li' 'LineWidth='
check 'torquel render photo.png out.png --set Mix=10,s' '10,Sharpness=|10,Saturation='
check 'torquel render photo.png out.png --set Mix=1' ''
check 'torquel render photo.png out.png -o ou' 'outdir'
check 'torquel render pho' 'photo.png'
check 'torquel presets --' '--reg'
check 'torquel presets --reg pre' 'presets.reg'

[ $failures -eq 0 ] && echo "completion: every case offers what it should"
[ $failures -eq 0 ]
