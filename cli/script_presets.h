// Presets exported from the plug-in's dialog as a registry script: read so
// that `torquel render --reg FILE --preset NAME` renders with them, as the
// plug-in does with that preset chosen in its dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/parameters.h"

struct ScriptPreset {
    std::string name;
    int line = 0;
    // A 64-byte record of this product whose check value holds.
    bool valid = false;
    // The ten values as the dialog's controls would take them; set when
    // valid.
    int32_t values[kParameterCount] = {};
};

// The presets stored under the filter's key in the script at path, in the
// file's order. Values under other keys are not presets and are left out.
// False with a one-line error naming the file (and the line) when the file
// cannot be read or is not a well-formed registry script.
bool ReadScriptPresets(const std::string& path, std::vector<ScriptPreset>& presets, std::string& error);

// The preset called name (the registry's names ignore case); false with a
// one-line error when there is none or its record is not valid.
bool FindScriptPreset(const std::string& path, const std::vector<ScriptPreset>& presets,
                      const std::string& name, int32_t values[kParameterCount], std::string& error);
