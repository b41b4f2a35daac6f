// The main dialog: the window in which the user tunes the effect over a live
// preview, and the preset list it carries.
#pragma once

#include "settings/settings_record.h"

// Runs the dialog "MAIN" modally over the host's window for this run and
// leaves the outcome in RunResult: 0 after Apply, userCanceledErr after
// Cancel, memFullErr when the dialog cannot be created (the user is then
// told with a message box) or set up. Why it ended goes to the debug
// output. The dialog's host exists, and is the current one, only while this
// call runs.
void RunMainDialog(SettingsStore& store, FilterRun& run);
