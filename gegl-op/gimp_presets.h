// The operation's presets in GIMP 3's filter dialog. GIMP keeps an
// operation's named settings, and the settings it last used, in one file of
// the user's GIMP folder (filters/GimpGegl-torquel-torsion-config.settings)
// and has no system-wide place for them, so the operation brings its
// presets there itself when GIMP loads it: the seven built-in presets, then
// the valid presets of the user presets file shared with `torquel` and the
// GIMP 2.10 dialog, listed as that dialog lists them ("#" or ">" first).
// Everything else in the file (presets saved in GIMP, its last-used
// settings) is kept as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/parameters.h"

struct NamedSettings {
    std::string name;
    int32_t values[kParameterCount];
};

// The built-in presets, then the user presets file's valid ones (none when
// it does not exist; false with `error` when it cannot be read).
bool OperationPresets(const std::string& userPresetsPath, std::vector<NamedSettings>& presets,
                      std::string& error);

// One preset as GIMP writes it: (GimpGegl-torquel-torsion-config "NAME" (time 0) (sharpness 10) ...).
std::string GimpSettingsEntry(const NamedSettings& preset);

// The settings file's text with `ours` in place of the presets it holds of
// ours (the built-in names, and names starting with "#" or ">"), the rest in
// its order. False when `existing` is not a settings file GIMP wrote (then
// it is not to be touched).
bool MergeGimpSettings(const std::string& existing, const std::vector<NamedSettings>& ours, std::string& merged);

// The file, in the folder GIMP 3 itself uses: $GIMP3_DIRECTORY (relative to
// the home folder unless absolute), else $XDG_CONFIG_HOME/GIMP/3.0, else
// ~/.config/GIMP/3.0.
std::string GimpSettingsPath();

// Brings the presets into the file, rewriting it (atomically) only when it
// changes. False with `error` when the file or the presets cannot be read
// or written.
bool SyncGimpPresets(const std::string& settingsPath, const std::string& userPresetsPath, std::string& error);
