#!/bin/sh
# plug-in-torquel run non-interactively by gimp-console-2.10 in batch mode,
# each result compared pixel for pixel with `torquel render` of the same
# 8-bit pixels: a table of settings on the whole picture, a rectangular and
# an elliptic selection (the render of the selection's bounding box with the
# selection as the mask, pasted back), an RGBA layer (its alpha kept) and a
# 16-bit image (the 8-bit render's values times 257), a 16-bit picture with
# fine values under an elliptic selection (the 16-bit result of `torquel
# render`, which keeps every sample the effect leaves), a selection over a
# layer away from the canvas's origin, a layer handed over with another
# image (its own image's selection counts), and Repeat, which runs with the
# last values.
#   gimp_batch_test.sh PLUGIN TORQUEL PHOTO WORKDIR
set -u
plugin=$1 torquel=$2 photo=$3 work=$4
. "$(dirname "$0")/gimp-env.sh"

fresh_gimp_work "$work" "$plugin"
make_photo_fixtures "$photo" "$work"
# 16 bits a sample whose low bytes are no copies of the high ones.
convert "$work/photo.png" -depth 16 -seed 7 -attenuate 0.3 +noise Uniform -strip "PNG48:$work/photo16.png" || exit 2

# name | picture | selection | precision (0: 8 bits, run again with the last
# values) | the nine settings
cases="defaults|photo|none|8|10 50 60 60 50 50 50 0 50
braided|photo|none|8|0 100 0 100 100 0 100 2 100
fine|photo|none|8|100 0 100 0 0 100 0 2 80
mixed|photo|none|8|35 20 45 71 12 66 28 0 63
rectangle|photo|rect 37 21 200 150|8|35 20 45 71 12 66 28 0 100
ellipse|photo|ellipse 120 40 260 190|8|0 100 0 100 100 0 100 2 100
rgba|photo-rgba|none|8|35 20 45 71 12 66 28 2 100
sixteen|photo|none|16|35 20 45 71 12 66 28 0 100
deep|photo16|ellipse 120 40 260 190|16|35 20 45 71 12 66 28 0 63
repeat|photo|none|0|64 30 15 85 40 35 75 2 90
offset|photo|offset-ellipse 60 50 300 200|8|35 20 45 71 12 66 28 0 100
foreign|photo|foreign-ellipse 120 40 260 190|8|0 100 0 100 100 0 100 2 100"

script="$work/batch.scm"
cat > "$script" <<'SCHEME'
(define (write-list path l)
  (let ((port (open-output-file path))) (write l port) (close-output-port port)))
(define (export-png image drawable path)
  (file-png-save2 RUN-NONINTERACTIVE image drawable path path 0 9 0 0 0 0 0 0 1))
(define (torquel-case dir picture selection precision settings)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE picture picture)))
         (layer (car (gimp-image-get-active-drawable image)))
         (given image))
    (gimp-context-push)
    (if (= precision 16)
        ; A hard-edged selection: its 16-bit channel then reads as 0 or 255
        ; in 8 bits whichever way it is reduced.
        (begin (if (not (= (car (gimp-image-get-precision image)) PRECISION-U16-GAMMA))
                   (gimp-image-convert-precision image PRECISION-U16-GAMMA))
               (gimp-context-set-antialias FALSE)))
    ; A layer that is not at the canvas's origin.
    (if (eq? (car selection) 'offset-ellipse)
        (begin (gimp-image-resize image (+ (car (gimp-image-width image)) 40)
                                  (+ (car (gimp-image-height image)) 30) 25 17)
               (set! selection (cons 'ellipse (cdr selection)))))
    ; Handed over with another image, whose own selection covers a corner.
    (if (eq? (car selection) 'foreign-ellipse)
        (begin (set! given (car (gimp-file-load RUN-NONINTERACTIVE picture picture)))
               (gimp-image-select-rectangle given CHANNEL-OP-REPLACE 0 0 50 50)
               (set! selection (cons 'ellipse (cdr selection)))))
    (cond ((eq? (car selection) 'rect)
           (apply gimp-image-select-rectangle (cons image (cons CHANNEL-OP-REPLACE (cdr selection)))))
          ((eq? (car selection) 'ellipse)
           (apply gimp-image-select-ellipse (cons image (cons CHANNEL-OP-REPLACE (cdr selection))))))
    (if (not (eq? (car selection) 'none))
        (let ((saved (car (gimp-selection-save image))))
          (write-list (string-append dir "/bounds") (cdr (gimp-selection-bounds image)))
          (export-png image saved (string-append dir "/selection.png"))
          (gimp-image-remove-channel image saved)))
    (if (= precision 0)
        ; Filters > Repeat: the last values, set by a run on another image.
        (let* ((other (car (gimp-file-load RUN-NONINTERACTIVE picture picture))))
          (apply plug-in-torquel (append (list RUN-NONINTERACTIVE other
                                               (car (gimp-image-get-active-drawable other))) settings))
          (gimp-image-delete other)
          (plug-in-torquel RUN-WITH-LAST-VALS image layer 0 0 0 0 0 0 0 0 0))
        (apply plug-in-torquel (append (list RUN-NONINTERACTIVE given layer) settings)))
    (if (not (= given image)) (gimp-image-delete given))
    (gimp-context-pop)
    (export-png image layer (string-append dir "/gimp.png"))
    (gimp-image-delete image)))
SCHEME
echo "$cases" | while IFS='|' read -r name picture selection precision settings; do
    mkdir -p "$work/$name"
    printf '(torquel-case "%s" "%s" (quote (%s)) %s (quote (%s)))\n' \
        "$work/$name" "$work/$picture.png" "$selection" "$precision" "$settings" >> "$script"
done

echo "gimp-console-2.10: $(echo "$cases" | wc -l) renders"
timeout 900 gimp-console-2.10 -i -d -f -b "(load \"$script\")" -b '(gimp-quit 0)' \
    > "$work/gimp.log" 2>&1
status=$?
if [ $status -ne 0 ] || grep -q -i "error" "$work/gimp.log"; then
    echo "gimp-console-2.10 failed (status $status):"
    cat "$work/gimp.log"
    exit 1
fi

failed=0
echo "$cases" | {
while IFS='|' read -r name picture selection precision settings; do
    dir="$work/$name"
    set -- $selection
    if [ ! -f "$dir/gimp.png" ]; then
        echo "FAIL $name: GIMP wrote no result"
        failed=1
        continue
    fi
    if [ "$1" = none ]; then
        "$torquel" render "$work/$picture.png" "$dir/torquel.png" --quiet --set "$(set_list "$settings")" || exit 2
    else
        # (x1 y1 x2 y2): the selection's bounding box on the canvas; the
        # offset layer lies at (25, 17) on it.
        set -- $(tr -d '()' < "$dir/bounds")
        box="$(($3 - $1))x$(($4 - $2))+$1+$2"
        convert "$dir/selection.png" -crop "$box" +repage "$dir/crop-mask.png"
        [ "$name" = offset ] && set -- $(($1 - 25)) $(($2 - 17)) $(($3 - 25)) $(($4 - 17))
        box="$(($3 - $1))x$(($4 - $2))+$1+$2"
        convert "$work/$picture.png" -crop "$box" +repage "$dir/crop.png"
        "$torquel" render "$dir/crop.png" "$dir/crop-torquel.png" --quiet --mask "$dir/crop-mask.png" \
            --set "$(set_list "$settings")" || exit 2
        convert "$work/$picture.png" "$dir/crop-torquel.png" -geometry "+$1+$2" -compose Copy -composite \
            "$dir/torquel.png"
        # The selection must have left pixels both changed and untouched.
        same_pixels "$name: the render changed the picture" "$work/$picture.png" "$dir/torquel.png" >/dev/null &&
            { echo "FAIL $name: the selection's render changed nothing"; failed=1; }
    fi
    same_pixels "$name" "$dir/gimp.png" "$dir/torquel.png" || failed=1
done
exit $failed
}
