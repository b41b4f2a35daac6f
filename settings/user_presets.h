// User presets: the names they are stored under, saving the current record
// under a typed name, and the registry script that exports them.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings_record.h"
#include "settings/settings_registry.h"

// The longest preset name the save dialog takes, in characters.
constexpr int kUserPresetNameLength = 22;

// A name typed in the save dialog as it is stored: a final grave accent asks
// for UserFlag (the list then shows the preset with "#") and is removed;
// then one leading "#", ">" or "?" (a list prefix) and all trailing blanks
// are removed.
struct UserPresetName {
    std::string name;
    bool userFlag = false;
};
UserPresetName StoredPresetName(const std::string& typed);

// The list's text of a stored preset: "#" or ">" by UserFlag, then the name.
std::string ListedPresetName(const UserPresetName& name);

// The save dialog's first text: the main list's entry without one leading
// prefix and without trailing blanks.
std::string SaveDialogStartName(const std::string& listEntry);

enum class SaveOutcome {
    Saved,
    // Nothing is left of the name: it would be stored as the key's unnamed
    // value.
    EmptyName,
    WriteFailed,
};

// Seals the store's record with the UserFlag the name asks for and writes it
// under the stored name. An empty name writes nothing.
SaveOutcome SaveUserPreset(SettingsStore& store, SettingsRegistry& registry, const UserPresetName& name);

// Every value of the store's subkey, in enumeration order, as a registry
// script. A value whose name or data does not fit the record length is left
// out, as the list leaves it out; the values after it are written.
std::string ExportUserPresets(SettingsRegistry& registry, const char* subkey, int recordLength);

// The export file's first name: "Presets", or the subkey's last part and
// " Presets" when the subkey has a backslash after its first character.
std::string DefaultExportFileName(const std::string& subkey);
