// The filter's side of the host protocol: one named function per selector,
// and the dispatch that the exported entry point calls. Portable: what the
// run needs from the system comes in as FilterServices.
#pragma once

#include <cstdint>

#include "settings/settings_record.h"
#include "host_interface/plugin_interface.h"
#include "settings/settings_registry.h"

struct FilterServices {
    SettingsRegistry* registry = nullptr;
    // Reports presets that cannot be loaded while no dialog is open.
    PresetMessages* messages = nullptr;
    // Runs the main dialog modally for this run and leaves its outcome in
    // RunResult (0 Apply; userCanceledErr on Cancel or when it cannot be
    // shown). Null: the run goes on with the loaded settings.
    void (*runMainDialog)(SettingsStore& store, FilterRun& run) = nullptr;
};

// Runs one selector and writes RunResult to *result. Unknown selectors do
// nothing and report 0. Never throws.
void DispatchSelector(int16_t selector, FilterRecord* record, int16_t* result,
                      const FilterServices& services);
