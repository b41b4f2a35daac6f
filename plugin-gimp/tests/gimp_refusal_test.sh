#!/bin/sh
# plug-in-torquel refuses, before it renders and with an error of its own,
# what cannot take its render: the procedure fails and the pixels stay as
# they were. Cases: a layer group, a layer whose pixels are locked, a layer
# in a group whose pixels are locked, and a selection away from the layer.
#   gimp_refusal_test.sh PLUGIN PHOTO WORKDIR
set -u
plugin=$1 photo=$2 work=$3
. "$(dirname "$0")/gimp-env.sh"

fresh_gimp_work "$work" "$plugin"
convert "$photo" -strip -resize 200x "$work/photo.png" || exit 2

# name | the refusal GIMP's log must show
cases="group|cannot render a layer group
locked|pixels are locked
in-locked-group|pixels are locked
selection-elsewhere|the selection does not touch the layer"

cat > "$work/refusal.scm" <<SCHEME
(define (refusal-case name)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "$work/photo.png" "photo.png")))
         (layer (car (gimp-image-get-active-drawable image)))
         (target layer))
    (if (or (equal? name "group") (equal? name "in-locked-group"))
        (let ((group (car (gimp-layer-group-new image))))
          (gimp-image-insert-layer image group 0 0)
          (gimp-image-reorder-item image layer group 0)
          (if (equal? name "group") (set! target group) (gimp-item-set-lock-content group TRUE))))
    (if (equal? name "locked") (gimp-item-set-lock-content layer TRUE))
    (if (equal? name "selection-elsewhere")
        (begin (gimp-image-resize image 400 400 0 0)
               (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 300 300 50 50)))
    (gimp-message (string-append "case " name))
    (let ((port (open-output-file (string-append "$work/" name ".outcome"))))
      (write (catch #f (begin (plug-in-torquel RUN-NONINTERACTIVE image target 10 50 60 60 50 50 50 0 50) #t))
             port)
      (close-output-port port))
    (file-png-save2 RUN-NONINTERACTIVE image layer (string-append "$work/" name ".png") "after.png" 0 1 0 0 0 0 0 0 1)
    (gimp-image-delete image)))
SCHEME
echo "$cases" | while IFS='|' read -r name refusal; do
    printf '(refusal-case "%s")\n' "$name" >> "$work/refusal.scm"
done

timeout 600 gimp-console-2.10 -i -d -f -b "(load \"$work/refusal.scm\")" -b '(gimp-quit 0)' \
    > "$work/gimp.log" 2>&1 || { echo "gimp-console-2.10 failed:"; cat "$work/gimp.log"; exit 1; }

failed=0
echo "$cases" | {
while IFS='|' read -r name refusal; do
    if [ "$(cat "$work/$name.outcome" 2>/dev/null)" != "#f" ]; then
        echo "FAIL $name: the procedure did not fail"
        failed=1
    fi
    # The case's lines of the log: from its marker to the next one.
    awk -v marker="Warning: case $name" '/Warning: case / { inside = index($0, marker) > 0 && \
        substr($0, index($0, marker) + length(marker)) == "" } inside' "$work/gimp.log" | grep -q "$refusal" ||
        { echo "FAIL $name: no refusal '$refusal' in $work/gimp.log"; failed=1; }
    same_pixels "$name: the layer is untouched" "$work/photo.png" "$work/$name.png" || failed=1
done
exit $failed
}
