// The settings dialog GIMP shows before an interactive run.
#pragma once

#include <libgimp/gimp.h>

#include <cstdint>

#include "settings/parameters.h"

// Shows the dialog on `values` over the drawable; true when the user chose
// OK, `values` then holding the dialog's settings.
bool RunSettingsDialog(gint32 image, gint32 drawable, int32_t values[kParameterCount]);
