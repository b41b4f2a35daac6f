/*
 * Returns at once with both arguments untouched, so RunResult keeps its value.
 */
#include "plugin/host/main_dialog_seam.h"

void RunMainDialog(SettingsStore& store, FilterRun& run) {
    (void)store;
    (void)run;
}
