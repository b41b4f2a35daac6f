// The seven presets that ship with the filter. They are kept here once, as
// values; the plug-in carries them as 64-byte resources of type 2000 (made
// from this table at build time) and the command-line renderer reads them
// from here.
#pragma once

#include <cstdint>

#include "settings/parameters.h"

struct BuiltinPreset {
    const char* resourceName;  // upper case, "_" for blanks
    int32_t values[kParameterCount];
};

constexpr int kBuiltinPresetCount = 7;
constexpr int kBuiltinPresetResourceType = 2000;

extern const BuiltinPreset kBuiltinPresets[kBuiltinPresetCount];

// The sealed 64-byte record of built-in preset i (version 2, UserFlag clear).
void BuiltinPresetRecord(int i, uint8_t record[64]);
