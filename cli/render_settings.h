// Choosing the ten effect values from the command line: the built-in presets
// by their display names and single parameters by their dialog names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/parameters.h"

// The name the preset list shows for built-in preset i ("Torsion Field").
std::string BuiltinPresetDisplayName(int i);

// Finds a built-in preset by display name, forgiving case, blanks, "_" and
// "-" ("torsion field", "TORSION_FIELD", "torsion-field"); -1 when unknown.
int FindBuiltinPreset(const std::string& name);

// "Beauty And The Beast, Braided, ..." for error messages.
std::string BuiltinPresetNameList();

// The built-in presets' display names, in the list's order.
std::vector<std::string> BuiltinPresetDisplayNames();

// The ten parameters by the dialog's names ("Sharpness", "Line Width", ...;
// "Mode", which has no label there), in record order.
std::vector<std::string> ParameterDisplayNames();

// The file name the demo and the docs use for preset i: "torsion-field".
std::string BuiltinPresetFileStem(int i);

// Checks one value against its parameter's range: 0..100 for the sliders,
// 0 or 2 for the two toggles.
bool CheckParameterValue(int index, int32_t value, std::string& error);

// Applies "Name=Value,Name=Value" to `values`. Names are those of the dialog,
// with case and blanks forgiven. Nothing is changed unless the whole list is
// valid.
bool ApplySetList(const std::string& list, int32_t values[kParameterCount], std::string& error);
