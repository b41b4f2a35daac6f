#include "plugin-gimp/settings_dialog.h"

bool RunSettingsDialog(gint32, gint32, int32_t[kParameterCount]) { return true; }
