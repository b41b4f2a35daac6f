/*
 * Turns a registry script into a list of presets and picks one of them by name. ReadScriptPresets
 * loads the whole file, has it parsed and keeps the values under the plug-in's own key, decoding
 * them through DecodeRecord. A value that does not decode stays in the list marked invalid, so a
 * listing can show it and FindScriptPreset can name its line. Callers read first, then pass the
 * list on with the same path, which the find uses in its messages.
 */
#include "cli/script_presets.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/suggest.h"
#include "settings/preset_record.h"
#include "settings/registry_script.h"
#include "settings/settings_record.h"

namespace {

constexpr uint32_t kBinaryType = 3;
// The largest script worth reading: a thousand presets take about 200 KB.
constexpr std::streamoff kMaxScriptBytes = 64 << 20;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A stored value as the plug-in's store reads it: a record of at most 64
// bytes (a shorter one zero-filled), valid, upgraded from the earlier
// format, its sliders limited to their ranges as the dialog's controls
// limit them.
bool DecodeRecord(const std::vector<uint8_t>& data, int32_t values[kParameterCount]) {
    // Checked before the copy below, which would run past the end of the buffer with longer data.
    if (data.size() > size_t(kRecordLength)) return false;
    uint8_t record[kRecordLength] = {};
    std::copy(data.begin(), data.end(), record);
    // Validity is judged on the record as stored, so this has to come before the upgrade changes
    // it.
    if (!RecordIsValid(record)) return false;
    UpgradeRecord(record);
    UnpackParameters(record, values);
    for (const ParameterInfo& p : kParameters) {
        if (p.control == ControlKind::Slider)
            values[p.index] = std::min(std::max(values[p.index], int32_t(p.minimum)), int32_t(p.maximum));
    }
    return true;
}

}  // namespace

bool ReadScriptPresets(const std::string& path, std::vector<ScriptPreset>& presets, std::string& error) {
    presets.clear();
    // Opening at the end makes tellg give the file's size, so the limit applies before any content
    // is read; seekg then goes back to the start.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read '" + path + "'";
        return false;
    }
    if (in.tellg() > kMaxScriptBytes) {
        error = "'" + path + "' is too large for a registry script of presets";
        return false;
    }
    in.seekg(0);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<RegistryScriptValue> values;
    std::string why;
    if (!ReadRegistryScript(bytes.str(), values, why)) {
        error = path + ": " + why;
        return false;
    }
    const std::string key = std::string("HKEY_CURRENT_USER\\") + kSettingsSubkey;
    for (const RegistryScriptValue& value : values) {
        if (!SameRegistryKey(value.key, key)) continue;
        ScriptPreset preset;
        preset.name = value.name;
        preset.line = value.line;
        // The type is tested first, so a text value under the key becomes an invalid preset
        // without being decoded.
        preset.valid = value.type == kBinaryType && DecodeRecord(value.data, preset.values);
        presets.push_back(preset);
    }
    return true;
}

bool FindScriptPreset(const std::string& path, const std::vector<ScriptPreset>& presets,
                      const std::string& name, int32_t values[kParameterCount], std::string& error) {
    // The first match decides, even an invalid one: a later preset whose name differs only in case
    // is not tried.
    for (const ScriptPreset& preset : presets) {
        if (Lower(preset.name) != Lower(name)) continue;
        if (!preset.valid) {
            error = path + ": line " + std::to_string(preset.line) + ": '" + preset.name +
                    "' is not a valid Torquel preset";
            return false;
        }
        std::copy(preset.values, preset.values + kParameterCount, values);
        return true;
    }
    std::string names;
    std::vector<std::string> candidates;
    for (const ScriptPreset& preset : presets) {
        names += (names.empty() ? "" : ", ") + preset.name;
        candidates.push_back(preset.name);
    }
    error = path + ": no preset '" + name + "'" +
            (names.empty() ? std::string(" (the file holds no Torquel presets)")
                           : DidYouMean(name, candidates, "; it holds " + names));
    return false;
}
