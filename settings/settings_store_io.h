// Where a run's settings come from and where they go: the host's scripting
// record, "Last Used" and the stored presets in the registry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "settings/settings_record.h"
#include "settings/settings_registry.h"

constexpr char kLastUsedValueName[] = "Last Used";
// Nine trailing blanks: the text as the filter has always shown it.
constexpr char kNotValidPresetText[] = "Not Valid Preset         ";

// Reads the stored value at `position` (counted from 1) of the subkey. Only
// values that fit count: a name of fewer than `capacity` characters and at
// most `capacity` bytes of data, read into `data` zero-filled first. A value
// that does not fit (written by another program or a hand-made import) is
// passed over, so it hides none of the values after it. Returns the system's
// code: 0, or the code that ended the values before the position (their end,
// a missing key).
int32_t RegistryValueOp(SettingsRegistry& registry, const char* subkey, int position, char* name,
                        uint8_t* data, int capacity);

// The same values in one pass: visit(name, data) for each value that fits
// `capacity` (at most kRecordBufferSize), in enumeration order, at most
// `limit` of them. Positions in this walk are RegistryValueOp's. The name
// is whole: one holding a zero is not cut there.
void ForEachStoredValue(SettingsRegistry& registry, const char* subkey, int capacity, int limit,
                        const std::function<void(const std::string& name, const uint8_t* data)>& visit);

// Loads the stored record at enumeration position `position` (from 0) into
// the store when it validates (upgrading an older format), and refreshes the
// run's parameters and the controls when the store has a run. A stored
// record that fails validation is reported as "Not Valid Preset" and
// changes nothing. Returns false when the position holds no stored record
// (it then names a built-in preset or the save entry, which the dialog
// handles).
bool SelectStoredPreset(SettingsStore& store, SettingsRegistry& registry, PresetMessages& messages,
                        int position);

// The last step of building the store: fills its record and show-dialog flag
// from the scripting record (which then also becomes "Last Used"), else
// "Last Used", else the stored record at position 0, else the "Reset All
// Settings" values with Preview on and Mode 0. Sets the render scale to 1.
void LoadAtStart(SettingsStore& store, SettingsRegistry& registry, PresetMessages& messages);

// After a successful run (the filter record's inRect emptied), seals the
// record with UserFlag set, writes it as "Last Used" and hands its sixteen
// integers to the host's descriptor. After any other run it does nothing.
void SaveAtEnd(SettingsStore& store, SettingsRegistry& registry);
