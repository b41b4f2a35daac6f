#!/bin/sh
# The compiled help document is complete: every page and picture the
# contents name is inside it, every link and picture of every page resolves
# inside the document, and the contents and index are there.
#   check_help_document.sh Torquel.chm
set -u
chm=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

chmls extractall "$chm" "$work" >/dev/null 2>&1 || { echo "FAILED: chmls cannot read $chm"; exit 1; }
for page in index.html dialog.html presets.html keyboard.html install.html about.html \
            style.css toc.hhc index.hhk; do
    [ -s "$work/$page" ] || fail "$page is missing"
done
[ -s "$work/images/dialog.png" ] || fail "the dialog's picture is missing"
# Seven built-in presets, each with its picture and ten values.
pictures=$(grep -o 'src="images/[^"]*"' "$work/presets.html" | wc -l)
[ "$pictures" -eq 7 ] || fail "presets.html shows $pictures pictures, not 7"
rows=$(grep -c '<td class="n">' "$work/presets.html")
[ "$rows" -eq 7 ] || fail "presets.html lists $rows value rows, not 7"

for page in "$work"/*.html "$work"/*.hhc "$work"/*.hhk; do
    grep -o -E '(href|src|value)="[^"#]*\.(html|css|png|jpg)(#[^"]*)?"' "$page" |
        sed -E 's/^[a-z]+="//; s/"$//; s/#.*$//' | sort -u > "$work/targets"
    while IFS= read -r target; do
        [ -e "$work/$target" ] || fail "$(basename "$page") links to $target, which is not in the document"
    done < "$work/targets"
done

[ $failures -eq 0 ] && echo "help document: every page, picture and link is inside it"
exit $failures
