/*
 * Turns the text typed in the save dialog into a stored name and flag, writes the current record
 * under that name, and renders stored values as a registry script. StoredPresetName's result feeds
 * both SaveUserPreset, which seals the store's own record before writing it, and ListedPresetName.
 */
#include "settings/user_presets.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "settings/preset_record.h"
#include "settings/registry_script.h"
#include "settings/settings_store_io.h"

namespace {

// Bounds the byte count used by both the save and the export; a negative length becomes 0.
int Clamped(int recordLength) { return std::clamp(recordLength, 0, kRecordBufferSize); }

bool IsListPrefix(char c) { return c == '#' || c == '>' || c == '?'; }

std::string WithoutPrefixAndTrailingBlanks(std::string name) {
    if (!name.empty() && IsListPrefix(name[0])) name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

UserPresetName StoredPresetName(const std::string& typed) {
    UserPresetName result;
    std::string name = typed;
    // The accent goes before blanks are trimmed: "?  `" ends up empty, while in "Tilde` " the
    // blank is last and the accent stays in the name.
    if (!name.empty() && name.back() == '`') {
        result.userFlag = true;
        name.pop_back();
    }
    result.name = WithoutPrefixAndTrailingBlanks(name);
    return result;
}

std::string ListedPresetName(const UserPresetName& name) {
    return (name.userFlag ? "#" : ">") + name.name;
}

std::string SaveDialogStartName(const std::string& listEntry) {
    return WithoutPrefixAndTrailingBlanks(listEntry);
}

SaveOutcome SaveUserPreset(SettingsStore& store, SettingsRegistry& registry, const UserPresetName& name) {
    if (name.name.empty()) return SaveOutcome::EmptyName;
    // Seals in place, before the write, so the stored bytes carry the new flag. The store's record
    // stays changed even when the write fails.
    SealRecord(store.record, name.userFlag, store.productCode, store.formatVersion);
    const int32_t status =
        registry.WriteBinaryValue(store.subkey, name.name.c_str(), store.record, Clamped(store.recordLength));
    return status == kRegistryOk ? SaveOutcome::Saved : SaveOutcome::WriteFailed;
}

std::string ExportUserPresets(SettingsRegistry& registry, const char* subkey, int recordLength) {
    recordLength = Clamped(recordLength);
    std::vector<ExportedValue> values;
    ForEachStoredValue(registry, subkey, recordLength, std::numeric_limits<int>::max(),
                       [&](const std::string& name, const uint8_t* data) {
                           // Copied, because the script is built after the enumeration has ended.
                           values.push_back({name, std::vector<uint8_t>(data, data + recordLength)});
                       });
    return RegistryScriptText(subkey, values);
}

std::string DefaultExportFileName(const std::string& subkey) {
    const size_t last = subkey.rfind('\\');
    if (last == std::string::npos || last == 0) return "Presets";
    return subkey.substr(last + 1) + " Presets";
}
