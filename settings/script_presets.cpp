#include "settings/script_presets.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "settings/atomic_file.h"
#include "settings/input_file.h"
#include "settings/preset_record.h"
#include "settings/registry_script.h"
#include "settings/suggest.h"
#include "settings/settings_record.h"
#include "settings/user_presets.h"
#include "settings/writer_lock.h"

namespace fs = std::filesystem;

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

// The script's bytes and values (and its keys, when asked for); false with a
// one-line error naming the file.
bool ReadScriptValues(const std::string& path, std::string& bytes, std::vector<RegistryScriptValue>& values,
                      std::string& error, std::vector<RegistryScriptKey>* keys = nullptr) {
    values.clear();
    const std::string kind = WhyNotAFileToRead(path);
    if (!kind.empty()) {
        error = "cannot read '" + path + "': " + kind;
        return false;
    }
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
    std::ostringstream read;
    read << in.rdbuf();
    bytes = read.str();
    std::string why;
    if (!ReadRegistryScript(bytes, values, why, keys)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

bool ReadScriptPresets(const std::string& path, std::vector<ScriptPreset>& presets, std::string& error) {
    presets.clear();
    std::string bytes;
    std::vector<RegistryScriptValue> values;
    if (!ReadScriptValues(path, bytes, values, error)) return false;
    for (const RegistryScriptValue& value : values) {
        if (!SameRegistryKey(value.key, PresetsKey())) continue;
        ScriptPreset preset;
        preset.name = value.name;
        preset.line = value.line;
        preset.valid = value.type == kBinaryType && DecodeRecord(value.data, preset.values, preset.userFlag);
        presets.push_back(preset);
    }
    return true;
}

bool FindScriptPreset(const std::string& path, const std::vector<ScriptPreset>& presets,
                      const std::string& name, int32_t values[kParameterCount], std::string& error) {
    // The preset of exactly that name, else the first that differs in case.
    auto exact = std::find_if(presets.begin(), presets.end(), [&](const ScriptPreset& p) { return p.name == name; });
    for (const ScriptPreset& preset : presets) {
        if (exact != presets.end() ? &preset != &*exact : Lower(preset.name) != Lower(name)) continue;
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

// A presets file as it is rewritten: its lines as they were, with the lines
// of each preset known, so a save or a delete changes those lines alone and
// comments, values to delete and other sections stay as they are.
struct PresetsText {
    std::vector<std::string> lines;  // each with its own line end, if it had one
    std::string lineEnd = "\r\n";   // the file's own, for the lines added
    RegistryScriptEncoding encoding;
    std::vector<RegistryScriptValue> presets;
    int sectionEnd = 0;  // the last line of the presets' last section, 0 for none
    int sectionKey = 0;  // that section's key line
};

// The physical lines of `text`, split where the reader splits them.
std::vector<std::string> PhysicalLines(const std::string& text, std::string& lineEnd) {
    std::vector<std::string> lines;
    bool firstEnd = true;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        const size_t end = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
        if (firstEnd) lineEnd = text.substr(i, end - i);
        firstEnd = false;
        lines.push_back(text.substr(start, end - start));
        start = end;
        i = end - 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The file read for a rewrite; a file holding values that are not presets
// is refused. A missing file is a new export with no presets.
bool ReadPresetsForRewrite(const std::string& path, PresetsText& file, std::string& error) {
    file = PresetsText{};
    std::error_code ec;
    std::string bytes = RegistryScriptText(kSettingsSubkey, {});
    std::vector<RegistryScriptValue> values;
    std::vector<RegistryScriptKey> keys;
    if (fs::exists(path, ec) || ec) {
        if (!ReadScriptValues(path, bytes, values, error, &keys)) {
            error += "; the file is left as it is";
            return false;
        }
    } else {
        std::string why;
        ReadRegistryScript(bytes, values, why, &keys);
    }
    for (const RegistryScriptValue& value : values) {
        if (!SameRegistryKey(value.key, PresetsKey()) || value.type != kBinaryType) {
            error = path + ": line " + std::to_string(value.line) +
                    ": not a Torquel preset; the file is left as it is";
            return false;
        }
    }
    for (const RegistryScriptKey& key : keys) {
        if (SameRegistryKey(key.key, PresetsKey())) {
            file.sectionKey = key.line;
            file.sectionEnd = key.lastLine;
        }
    }
    std::string text;
    RegistryScriptLines(bytes, text, file.encoding);
    file.lines = PhysicalLines(text, file.lineEnd);
    file.presets = std::move(values);
    return true;
}

// The preset called `name`: the one of exactly that name, else the first
// whose name differs only in case, as the registry does not tell them apart.
const RegistryScriptValue* FindNamed(const std::vector<RegistryScriptValue>& presets, const std::string& name) {
    for (const RegistryScriptValue& p : presets) {
        if (p.name == name) return &p;
    }
    for (const RegistryScriptValue& p : presets) {
        if (Lower(p.name) == Lower(name)) return &p;
    }
    return nullptr;
}

// Replaces the lines first..last (from 1) with `replacement`; first past
// the end appends, last < first inserts.
void ReplaceLines(PresetsText& file, int first, int last, const std::vector<std::string>& replacement) {
    if (first > 1 && size_t(first - 1) <= file.lines.size()) {
        std::string& before = file.lines[size_t(first) - 2];
        if (before.empty() || (before.back() != '\n' && before.back() != '\r')) before += file.lineEnd;
    }
    const auto begin = file.lines.begin() + std::min<size_t>(size_t(first - 1), file.lines.size());
    const auto end = file.lines.begin() + std::min<size_t>(size_t(std::max(last, first - 1)), file.lines.size());
    file.lines.insert(file.lines.erase(begin, end), replacement.begin(), replacement.end());
}

// Reads the file under the writer lock, lets `change` edit it, and writes it
// back through a temporary file renamed into place (through a link to the
// file, keeping its mode). Its folder is made when missing.
template <typename Change>
bool RewritePresets(const std::string& path, std::string& error, Change change) {
    const std::string file = WrittenFile(path);
    const fs::path folder = fs::path(file).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot make the folder '" + folder.string() + "' for '" + path + "': " + ec.message();
            return false;
        }
    }
    const std::string why = WhyNotReplaced(path);
    if (!why.empty()) {
        error = "cannot write '" + path + "': " + why + "; it is left as it is";
        return false;
    }
    // Another process saving at the same time waits here, so neither save
    // is lost.
    const WriterLock lock(file);
    if (!lock.held()) {
        error = lock.error();
        return false;
    }
    PresetsText text;
    if (!ReadPresetsForRewrite(path, text, error)) return false;
    if (!change(text)) return false;
    std::string joined;
    for (const std::string& line : text.lines) joined += line;
    const std::string bytes = RegistryScriptBytes(joined, text.encoding);
    return WriteFileAtomically(
        path, [&bytes](std::FILE* out) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); },
        error);
}

}  // namespace

bool SaveScriptPreset(const std::string& path, const std::string& typedName,
                      const int32_t values[kParameterCount], std::string& error) {
    const UserPresetName name = StoredPresetName(typedName);
    if (name.name.empty()) {
        error = "a preset needs a name";
        return false;
    }
    std::vector<uint8_t> record(kRecordLength);
    BuildRecord(record.data(), values, name.userFlag);
    return RewritePresets(path, error, [&](PresetsText& file) {
        const RegistryScriptValue* same = FindNamed(file.presets, name.name);
        // A preset saved again keeps the name it was stored under.
        const std::string line = RegistryValueLine({same ? same->name : name.name, record}) + file.lineEnd;
        if (same) {
            ReplaceLines(file, same->line, same->lastLine, {line});
        } else if (file.sectionEnd > 0) {
            // The first value goes after the blank line an export puts
            // below the key.
            int after = file.sectionEnd;
            if (after == file.sectionKey && size_t(after) < file.lines.size() &&
                file.lines[size_t(after)].find_first_not_of("\r\n") == std::string::npos)
                ++after;
            ReplaceLines(file, after + 1, after, {line});
        } else {
            const int end = int(file.lines.size());
            ReplaceLines(file, end + 1, end,
                         {file.lineEnd, "[HKEY_CURRENT_USER\\" + std::string(kSettingsSubkey) + "]" + file.lineEnd,
                          file.lineEnd, line});
        }
        return true;
    });
}

bool DeleteScriptPreset(const std::string& path, const std::string& name, std::string& error) {
    return RewritePresets(path, error, [&](PresetsText& file) {
        const RegistryScriptValue* same = FindNamed(file.presets, name);
        if (!same) {
            error = path + ": no preset '" + name + "'";
            return false;
        }
        ReplaceLines(file, same->line, same->lastLine, {});
        return true;
    });
}
