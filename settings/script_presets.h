// Presets kept in a registry script, the file the plug-in's dialog exports
// its user presets as: read so that `torquel render --reg FILE --preset
// NAME` renders with them as the plug-in does with that preset chosen in its
// dialog; and the user presets file that the GIMP plug-in and torquel share,
// a script of the same form, saved to and deleted from in place.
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
    // UserFlag of a valid record: the list shows the preset with "#".
    bool userFlag = false;
    // The ten values as the dialog's controls would take them; set when
    // valid.
    int32_t values[kParameterCount] = {};
};

// The presets stored under the filter's key in the script at path, in the
// file's order. Values under other keys are not presets and are left out.
// False with a one-line error naming the file (and the line) when the file
// cannot be read or is not a well-formed registry script.
bool ReadScriptPresets(const std::string& path, std::vector<ScriptPreset>& presets, std::string& error);

// The preset called name: the one of exactly that name, else the first whose
// name differs in case alone (the registry's names ignore case); false with
// a one-line error when there is none or its record is not valid.
bool FindScriptPreset(const std::string& path, const std::vector<ScriptPreset>& presets,
                      const std::string& name, int32_t values[kParameterCount], std::string& error);

// The user presets file: $XDG_CONFIG_HOME/torquel/presets.reg, else
// $HOME/.config/torquel/presets.reg; empty when neither variable is set.
std::string DefaultUserPresetsPath();

// Stores `values` under the name typed in a save dialog (StoredPresetName's
// rules: a final grave accent asks for UserFlag), replacing a preset of the
// same name (found as FindScriptPreset finds it) in its place or adding it
// at the end of the presets' key, creating the file and its folder when
// missing. Every other line of the file (comments, values to delete, other
// keys' empty sections) is kept as it is, in the file's own encoding and
// line ends; the file is written anew through a temporary file renamed over
// it (through a symbolic link to it, keeping its mode). Saves of several
// processes at once wait for each other, so none is lost. A file that cannot
// be read, is read-only, is not a well-formed script, or holds values other
// than binary ones under the presets' key is left as it is: false with a
// one-line error, as for a name that leaves nothing to store.
bool SaveScriptPreset(const std::string& path, const std::string& typedName,
                      const int32_t values[kParameterCount], std::string& error);

// Removes the preset called name in the same way; false with an error when
// there is none.
bool DeleteScriptPreset(const std::string& path, const std::string& name, std::string& error);
