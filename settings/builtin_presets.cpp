/*
 * Holds the built-in presets as rows of parameter values and packs a row into a sealed record on
 * request.
 */
#include "settings/builtin_presets.h"

#include <cstring>

#include "settings/settings_record.h"
#include "settings/preset_record.h"

// Columns follow ParameterIndex, so the last two numbers of STAMPING are Mode 2 and Mix 50.
const BuiltinPreset kBuiltinPresets[kBuiltinPresetCount] = {
    //                       Prev Sharp Width Turb Angle Rad Bright Sat Mode Mix
    {"BEAUTY_AND_THE_BEAST", {2, 70, 20, 80, 45, 100, 65, 60, 0, 100}},
    {"BRAIDED", {2, 20, 100, 70, 65, 100, 65, 65, 0, 100}},
    {"EMBOSS", {2, 50, 100, 75, 85, 85, 65, 50, 2, 60}},
    {"FLORAL", {2, 100, 75, 25, 100, 100, 70, 90, 0, 100}},
    {"SHAGGY", {2, 40, 20, 70, 10, 75, 65, 65, 0, 75}},
    {"STAMPING", {2, 100, 15, 40, 20, 50, 55, 50, 2, 50}},
    {"TORSION_FIELD", {2, 30, 50, 25, 25, 60, 65, 65, 0, 100}},
};

// The index is not checked: i must lie in 0..kBuiltinPresetCount - 1.
void BuiltinPresetRecord(int i, uint8_t record[64]) {
    BuildRecord(record, kBuiltinPresets[i].values, /*userFlag=*/false);
}
