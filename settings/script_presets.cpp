/*
 * Keeps presets in a registry script file and finds, reads, saves and deletes them by name.
 * Reading takes the script's values, picks those under the presets key and decodes each record,
 * marking bad ones instead of failing. Saving and deleting work on the whole file:
 * ReadPresetsForRewrite loads the raw records, one entry is changed in memory, and WritePresets
 * writes everything back. Names compare without regard to case throughout. Failures return false
 * with a message in error.
 */
#include "settings/script_presets.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "settings/atomic_file.h"
#include "settings/preset_record.h"
#include "settings/registry_script.h"
#include "settings/suggest.h"
#include "settings/settings_record.h"
#include "settings/user_presets.h"

namespace {

constexpr uint32_t kBinaryType = 3;
// The largest script worth reading: a thousand presets take about 200 KB.
constexpr std::streamoff kMaxScriptBytes = 64 << 20;

std::string Lower(std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A stored value as the plug-in's store reads it: a record of at most 64
// bytes (a shorter one zero-filled), valid, upgraded from the earlier
// format, its sliders limited to their ranges as the dialog's controls
// limit them.
bool DecodeRecord(const std::vector<uint8_t>& data, int32_t values[kParameterCount], bool& userFlag) {
    // Has to come before the copy, which would otherwise run past the 64-byte buffer.
    if (data.size() > size_t(kRecordLength)) return false;
    uint8_t record[kRecordLength] = {};
    std::copy(data.begin(), data.end(), record);
    if (!RecordIsValid(record)) return false;
    userFlag = UserFlag(record);
    // Comes after validation, which needs the stored bytes, and before unpacking, so that a record
    // of the earlier format yields Mix 100.
    UpgradeRecord(record);
    UnpackParameters(record, values);
    for (const ParameterInfo& p : kParameters) {
        if (p.control == ControlKind::Slider)
            values[p.index] = std::min(std::max(values[p.index], int32_t(p.minimum)), int32_t(p.maximum));
    }
    return true;
}

}  // namespace

namespace {

const std::string& PresetsKey() {
    static const std::string key = std::string("HKEY_CURRENT_USER\\") + kSettingsSubkey;
    return key;
}

// The script's values; false with a one-line error naming the file.
bool ReadScriptValues(const std::string& path, std::vector<RegistryScriptValue>& values, std::string& error) {
    values.clear();
    // Opened at its end, so that tellg gives the size before anything is read; seekg then goes
    // back to the start.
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
    std::string why;
    if (!ReadRegistryScript(bytes.str(), values, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

bool ReadScriptPresets(const std::string& path, std::vector<ScriptPreset>& presets, std::string& error) {
    presets.clear();
    std::vector<RegistryScriptValue> values;
    if (!ReadScriptValues(path, values, error)) return false;
    for (const RegistryScriptValue& value : values) {
        // Values under other keys are passed over here, whereas a rewrite refuses the file because
        // of them.
        if (!SameRegistryKey(value.key, PresetsKey())) continue;
        ScriptPreset preset;
        preset.name = value.name;
        preset.line = value.line;
        // A value of another type is not decoded at all. Bad values stay in the list with valid
        // false, so that FindScriptPreset can name their line instead of calling them missing.
        preset.valid = value.type == kBinaryType && DecodeRecord(value.data, preset.values, preset.userFlag);
        presets.push_back(preset);
    }
    return true;
}

bool FindScriptPreset(const std::string& path, const std::vector<ScriptPreset>& presets,
                      const std::string& name, int32_t values[kParameterCount], std::string& error) {
    // The first match decides, even if it is invalid: a later preset whose name differs in case
    // alone is not tried.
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
    // Collected for the message alone, after the search has failed; invalid presets are listed
    // too.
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

std::string DefaultUserPresetsPath() {
#if defined(_WIN32)
    // Windows keeps the user presets in the registry.
    return std::string();
#endif
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A value that is unset, empty or relative is ignored, and HOME is tried next. With neither
    // usable the result is empty, so callers must expect an empty path.
    if (config && config[0] == '/') return std::string(config) + "/torquel/presets.reg";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.config/torquel/presets.reg";
    return std::string();
}

namespace {

// The file's presets as they will be written back; a file holding anything
// that would not survive that unchanged is refused. A missing file is empty.
bool ReadPresetsForRewrite(const std::string& path, std::vector<ExportedValue>& presets, std::string& error) {
    presets.clear();
    std::error_code ec;
    // An error while checking does not count as a missing file. It goes on to the read below, so
    // an existing file that cannot be examined is not taken for empty and then overwritten.
    if (!std::filesystem::exists(path, ec) && !ec) return true;
    std::vector<RegistryScriptValue> values;
    if (!ReadScriptValues(path, values, error)) {
        error += "; the file is left as it is";
        return false;
    }
    for (const RegistryScriptValue& value : values) {
        // WritePresets writes one key and binary values alone, so a value elsewhere or of another
        // type would be lost or changed.
        if (!SameRegistryKey(value.key, PresetsKey()) || value.type != kBinaryType) {
            error = path + ": line " + std::to_string(value.line) +
                    ": not a Torquel preset; the file is left as it is";
            return false;
        }
        // The raw bytes are kept without decoding, so a record that is not valid is written back
        // as it was.
        presets.push_back({value.name, value.data});
    }
    return true;
}

bool WritePresets(const std::string& path, const std::vector<ExportedValue>& presets, std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // The result in ec is not looked at: if the folder cannot be made, opening the file in it
    // fails and is reported there.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    const std::string text = RegistryScriptText(kSettingsSubkey, presets);
    // The callback reports success when the full length was written, so a short write, as on a
    // full disk, counts as a failure.
    return WriteFileAtomically(
        path, [&text](std::FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); },
        error);
}

std::vector<ExportedValue>::iterator FindNamed(std::vector<ExportedValue>& presets, const std::string& name) {
    return std::find_if(presets.begin(), presets.end(),
                        [&name](const ExportedValue& p) { return Lower(p.name) == Lower(name); });
}

}  // namespace

bool SaveScriptPreset(const std::string& path, const std::string& typedName,
                      const int32_t values[kParameterCount], std::string& error) {
    // The typed name is split into the name to store and the user flag, which goes into the record
    // and not into the file's text.
    const UserPresetName name = StoredPresetName(typedName);
    if (name.name.empty()) {
        error = "a preset needs a name";
        return false;
    }
    std::vector<ExportedValue> presets;
    if (!ReadPresetsForRewrite(path, presets, error)) return false;
    std::vector<uint8_t> record(kRecordLength);
    BuildRecord(record.data(), values, name.userFlag);
    const auto same = FindNamed(presets, name.name);
    if (same != presets.end()) {
        // Replaces the data alone, so the entry keeps its place and its spelling: saving "glow"
        // over "Glow" leaves "Glow".
        same->data = record;
    } else {
        presets.push_back({name.name, record});
    }
    return WritePresets(path, presets, error);
}

bool DeleteScriptPreset(const std::string& path, const std::string& name, std::string& error) {
    std::vector<ExportedValue> presets;
    if (!ReadPresetsForRewrite(path, presets, error)) return false;
    const auto same = FindNamed(presets, name);
    // A missing file ends here as well, since it reads as an empty list; nothing is written then.
    if (same == presets.end()) {
        error = path + ": no preset '" + name + "'";
        return false;
    }
    // Removing the last preset still leaves a file, with the header and the key line but no
    // values.
    presets.erase(same);
    return WritePresets(path, presets, error);
}
