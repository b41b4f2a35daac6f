// The settings dialog GIMP shows before an interactive run, in GIMP's own
// style: a live preview of the area the render covers (reduced as the
// filter's dialog reduces it, rendered by the engine's preview path), the
// ten controls, the preset list (built-in presets, then the user presets
// file's), saving and deleting user presets, Reset, Cancel and OK.
#pragma once

#include <libgimp/gimp.h>

#include <cstdint>

#include "settings/parameters.h"

// Shows the dialog on `values` over the drawable; true when the user chose
// OK, `values` then holding the dialog's settings.
bool RunSettingsDialog(gint32 image, gint32 drawable, int32_t values[kParameterCount]);
