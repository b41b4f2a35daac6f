# The live filter from Python (GIMP 3's python-fu-eval): torquel:torsion
# appended to the layer with the first settings, the image saved as an XCF
# and loaded again, its export written, then the filter found on the loaded
# layer re-tuned to the second settings and the image exported again.
#   TORQUEL_LIVE="PICTURE DIR S1,S2,...,S9 R1,...,R9" (Mode 0 or 2)
import os

import gi

gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio  # noqa: E402

NAMES = ["sharpness", "line-width", "turbulence", "angle", "radius", "brightness", "saturation", "mode", "mix"]


def configure(drawable_filter, values):
    config = drawable_filter.get_config()
    for name, value in zip(NAMES, values):
        config.set_property(name, value == 2 if name == "mode" else value)
    drawable_filter.update()


def export(image, path):
    Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(path), None)


def load(path):
    return Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(path))


picture, folder, first, second = os.environ["TORQUEL_LIVE"].split()
first = [int(v) for v in first.split(",")]
second = [int(v) for v in second.split(",")]

image = load(picture)
layer = image.get_layers()[0]
live = Gimp.DrawableFilter.new(layer, "torquel:torsion", "")
configure(live, first)
layer.append_filter(live)
xcf = os.path.join(folder, "live.xcf")
export(image, xcf)
image.delete()

image = load(xcf)
layer = image.get_layers()[0]
filters = layer.get_filters()
with open(os.path.join(folder, "filters"), "w") as out:
    out.write(" ".join(f.get_operation_name() for f in filters) + "\n")
export(image, os.path.join(folder, "gimp.png"))
configure(filters[0], second)
export(image, os.path.join(folder, "retuned", "gimp.png"))
image.delete()
