// Where a filter run shows the main dialog.
#pragma once

#include "settings/settings_record.h"

// Runs the dialog "MAIN" modally over the host's window for this run and
// leaves the outcome in RunResult: 0 after Apply, userCanceledErr after
// Cancel or when the dialog cannot be created. Until the dialog is built,
// it leaves RunResult alone and the run renders with the loaded settings.
void RunMainDialog(SettingsStore& store, FilterRun& run);
