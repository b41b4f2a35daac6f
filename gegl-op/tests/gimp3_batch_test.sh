#!/bin/sh
# torquel:torsion applied by gimp-console-3.0 in batch mode, each export
# compared pixel for pixel with `torquel render` of the same 8-bit pixels:
# a table of settings applied with gimp-drawable-merge-new-filter on the
# whole picture, a rectangular and an elliptic selection (the render of the
# selection's bounding box, blended through the selection), an RGBA layer
# (its alpha kept; GIMP's blending leaves no colour under alpha 0, so only
# the visible pixels' colour is compared) and a 16-bit image (the 8-bit
# render's values times 257); a live filter added with
# gimp-drawable-append-new-filter, saved in an XCF and loaded again: still on
# the layer and exported as rendered. Then from Python (script-fu cannot
# send a changed filter back to GIMP): a live filter through an XCF round
# trip, re-tuned with new settings after the reload.
#   gimp3_batch_test.sh OPERATION_MODULE TORQUEL PHOTO WORKDIR
set -u
module=$1 torquel=$2 photo=$3 work=$4
. "$(dirname "$0")/gimp3-env.sh"

fresh_gimp3_work "$work" "$module"
make_photo_fixtures "$photo" "$work"

# name | picture | selection | precision | the nine settings as `--set`
# takes them (Mode 0 or 2) | live: a live filter through an XCF round trip
cases="defaults|photo|none|8|10 50 60 60 50 50 50 0 50|
braided|photo|none|8|0 100 0 100 100 0 100 2 100|
fine|photo|none|8|100 0 100 0 0 100 0 2 80|
mixed|photo|none|8|35 20 45 71 12 66 28 0 63|
rectangle|photo|rect 37 21 200 150|8|35 20 45 71 12 66 28 0 100|
ellipse|photo|ellipse 120 40 260 190|8|0 100 0 100 100 0 100 2 100|
rgba|photo-rgba|none|8|35 20 45 71 12 66 28 2 100|
sixteen|photo|none|16|35 20 45 71 12 66 28 0 100|
live|photo|none|8|64 30 15 85 40 35 75 2 90|live"
# From Python: the live filter's settings, then those it is re-tuned to.
python_live="64 30 15 85 40 35 75 2 90|20 70 40 30 60 45 55 0 100"

script="$work/batch.scm"
cat > "$script" <<'SCHEME'
; GIMP blends a filter's result through the selection itself, in its own
; arithmetic; the engine blends through a mask in its own. Selections
; without soft edges make the two the same.
(gimp-context-set-antialias FALSE)
(define (write-list path l)
  (let ((port (open-output-file path))) (write l port) (close-output-port port)))
; The nine settings as the operation's properties, Mode as a boolean.
(define (properties s)
  (list "sharpness" (list-ref s 0) "line-width" (list-ref s 1) "turbulence" (list-ref s 2)
        "angle" (list-ref s 3) "radius" (list-ref s 4) "brightness" (list-ref s 5)
        "saturation" (list-ref s 6) "mode" (if (= (list-ref s 7) 2) TRUE FALSE) "mix" (list-ref s 8)))
(define (first-layer image) (vector-ref (car (gimp-image-get-selected-layers image)) 0))
(define (select image selection)
  (cond ((eq? (car selection) 'rect)
         (apply gimp-image-select-rectangle (cons image (cons CHANNEL-OP-REPLACE (cdr selection)))))
        ((eq? (car selection) 'ellipse)
         (apply gimp-image-select-ellipse (cons image (cons CHANNEL-OP-REPLACE (cdr selection)))))))
; The selection as GIMP draws it: white through it on black.
(define (export-selection dir image selection)
  (let* ((mask (car (gimp-image-new (car (gimp-image-get-width image)) (car (gimp-image-get-height image)) RGB)))
         (layer (car (gimp-layer-new mask "mask" (car (gimp-image-get-width image))
                                     (car (gimp-image-get-height image)) RGB-IMAGE 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer mask layer 0 0)
    (gimp-context-push)
    (gimp-context-set-foreground '(0 0 0))
    (gimp-drawable-fill layer FILL-FOREGROUND)
    (select mask selection)
    (gimp-context-set-foreground '(255 255 255))
    (gimp-drawable-edit-fill layer FILL-FOREGROUND)
    (gimp-context-pop)
    (gimp-file-save RUN-NONINTERACTIVE mask (string-append dir "/selection.png"))
    (gimp-image-delete mask)))
(define (torquel-case dir picture selection precision settings live)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE picture)))
         (layer (first-layer image)))
    (if (= precision 16) (gimp-image-convert-precision image PRECISION-U16-NON-LINEAR))
    (if (not (eq? (car selection) 'none))
        (begin (select image selection)
               (write-list (string-append dir "/bounds") (cdr (gimp-selection-bounds image)))
               (export-selection dir image selection)))
    (if (null? live)
        (apply gimp-drawable-merge-new-filter
               (append (list layer "torquel:torsion" 0 LAYER-MODE-REPLACE 1.0) (properties settings)))
        ; A live filter through an XCF round trip.
        (let ((xcf (string-append dir "/live.xcf")))
          (apply gimp-drawable-append-new-filter
                 (append (list layer "torquel:torsion" 0 LAYER-MODE-REPLACE 1.0) (properties settings)))
          (gimp-file-save RUN-NONINTERACTIVE image xcf)
          (gimp-image-delete image)
          (set! image (car (gimp-file-load RUN-NONINTERACTIVE xcf)))
          (set! layer (first-layer image))
          (write-list (string-append dir "/filters")
                      (map (lambda (f) (car (gimp-drawable-filter-get-operation-name f)))
                           (vector->list (car (gimp-drawable-get-filters layer)))))))
    (gimp-file-save RUN-NONINTERACTIVE image (string-append dir "/gimp.png"))
    (gimp-image-delete image)))
SCHEME
echo "$cases" | while IFS='|' read -r name picture selection precision settings live; do
    mkdir -p "$work/$name"
    printf '(torquel-case "%s" "%s" (quote (%s)) %s (quote (%s)) (quote (%s)))\n' \
        "$work/$name" "$work/$picture.png" "$selection" "$precision" "$settings" "$live" >> "$script"
done

echo "gimp-console-3.0: $(echo "$cases" | wc -l) cases from script-fu, one from Python"
run_gimp3_batch "$script" "$work/gimp.log" || exit 1
mkdir -p "$work/python/retuned"
first=${python_live%|*} second=${python_live#*|}
TORQUEL_LIVE="$work/photo.png $work/python $(echo $first | tr ' ' ,) $(echo $second | tr ' ' ,)" \
    run_gimp3_batch "$(dirname "$0")/gimp3_live_filter.py" "$work/python.log" python || exit 1

# The render `torquel render` makes of PICTURE with SETTINGS into OUT, of the
# selection's bounding box when the case has one, blended through it.
expected() {
    case_dir=$1 picture=$2 selection=$3 settings=$4 out=$5
    if [ "$selection" = none ]; then
        "$torquel" render "$work/$picture.png" "$out" --quiet --set "$(set_list "$settings")" || exit 2
        return
    fi
    # (x1 y1 x2 y2): the selection's bounding box.
    set -- $(tr -d '()' < "$case_dir/bounds")
    box="$(($3 - $1))x$(($4 - $2))+$1+$2"
    convert "$case_dir/selection.png" -crop "$box" +repage -colorspace gray "$case_dir/crop-mask.png"
    convert "$work/$picture.png" -crop "$box" +repage "$case_dir/crop.png"
    "$torquel" render "$case_dir/crop.png" "$case_dir/crop-torquel.png" --quiet --mask "$case_dir/crop-mask.png" \
        --set "$(set_list "$settings")" || exit 2
    convert "$work/$picture.png" "$case_dir/crop-torquel.png" -geometry "+$1+$2" -compose Copy -composite "$out"
    same_pixels "$name: the render changed the picture" "$work/$picture.png" "$out" >/dev/null &&
        { echo "FAIL $name: the selection's render changed nothing"; return 1; }
    return 0
}

failed=0
echo "$cases" | {
while IFS='|' read -r name picture selection precision settings live; do
    dir="$work/$name"
    set -- $selection
    if [ ! -f "$dir/gimp.png" ]; then
        echo "FAIL $name: GIMP wrote no result"
        failed=1
        continue
    fi
    expected "$dir" "$picture" "$1" "$settings" "$dir/torquel.png" || failed=1
    same_visible_pixels "$name" "$dir/gimp.png" "$dir/torquel.png" || failed=1
    if [ -n "$live" ]; then
        [ "$(cat "$dir/filters")" = '("torquel:torsion")' ] ||
            { echo "FAIL $name: after the XCF round trip the layer's filters are $(cat "$dir/filters")"; failed=1; }
    fi
done
exit $failed
} || failed=1

dir=$work/python
[ "$(cat "$dir/filters")" = "torquel:torsion" ] ||
    { echo "FAIL python: after the XCF round trip the layer's filters are $(cat "$dir/filters")"; failed=1; }
expected "$dir" photo none "$first" "$dir/torquel.png"
same_pixels "python: the live filter after the XCF round trip" "$dir/gimp.png" "$dir/torquel.png" || failed=1
expected "$dir/retuned" photo none "$second" "$dir/retuned/torquel.png"
same_pixels "python: the live filter re-tuned after the round trip" "$dir/retuned/gimp.png" "$dir/retuned/torquel.png" ||
    failed=1
exit $failed
