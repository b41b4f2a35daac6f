// The main dialog's setting commands that need no window: Reset All
// Settings, the Random Settings Generator and the rule that turns a preset
// list entry back into its resource name. Portable, so that they are tested
// without a dialog.
#pragma once

#include <cstdint>
#include <string>

#include "settings/parameters.h"

// lo + round((hi - lo) * x / 32767) for a C runtime draw x (0..32767), the
// fraction capped at 1; a result above 0xFFFFFF becomes 0.
int32_t RandomInRangeFrom(int32_t x, int32_t lo, int32_t hi);
// The same with the next rand() draw.
int32_t RandomInRange(int32_t lo, int32_t hi);

// The slider values of "Reset All Settings"; Preview and Mode keep theirs.
void ResetSliderSettings(int32_t values[kParameterCount]);

// The Random Settings Generator: seeds rand() with `tick` (the system's tick
// count), then draws Sharpness, Line Width, Turbulence, Angle (0..100),
// Radius (40..100), Mode (0, or 2 for a draw of 70 and more) and Mix (75..100
// with Mode 0, 40..70 with Mode 2). Preview, Brightness and Saturation keep
// theirs, so the same tick always gives the same settings.
void RandomSettings(int32_t values[kParameterCount], uint32_t tick);

// The resource name a list entry stands for: upper case, every blank but a
// final one turned into "_" ("Torsion Field" -> "TORSION_FIELD").
std::string PresetResourceName(const char* entryText);
