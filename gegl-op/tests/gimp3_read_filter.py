# Reads back what GIMP 3 saved (python-fu-eval): the XCF's first layer's live
# filters, as "OPERATION name=value ..." lines (Mode 0 or 2, as `torquel
# render --set` takes it), into FOLDER/filters, and the image exported to
# FOLDER/gimp.png.
#   TORQUEL_XCF="XCF FOLDER"
import os

import gi

gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio  # noqa: E402

NAMES = ["sharpness", "line-width", "turbulence", "angle", "radius", "brightness", "saturation", "mode", "mix"]

xcf, folder = os.environ["TORQUEL_XCF"].split()
image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(xcf))
layer = image.get_layers()[0]
with open(os.path.join(folder, "filters"), "w") as out:
    for live in layer.get_filters():
        config = live.get_config()
        values = []
        for name in NAMES:
            value = config.get_property(name)
            values.append("%s=%d" % (name, (2 if value else 0) if name == "mode" else value))
        out.write(live.get_operation_name() + " " + " ".join(values) + "\n")
Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(os.path.join(folder, "gimp.png")), None)
image.delete()
