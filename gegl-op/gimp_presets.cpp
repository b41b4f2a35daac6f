#include "gegl-op/gimp_presets.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "gegl-op/op_properties.h"
#include "settings/atomic_file.h"
#include "settings/builtin_presets.h"
#include "settings/preset_names.h"
#include "settings/script_presets.h"
#include "settings/user_presets.h"

namespace {

const char kConfigType[] = "GimpGegl-torquel-torsion-config";

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool IsOurs(const std::string& name, const std::vector<NamedSettings>& ours) {
    if (!name.empty() && (name[0] == '#' || name[0] == '>')) return true;
    for (const NamedSettings& p : ours)
        if (p.name == name) return true;
    return false;
}

// One top-level form of the file from `at` (its opening parenthesis): its
// end, and the name it starts with; false when it is not well formed.
bool ReadForm(const std::string& text, size_t at, size_t& end, std::string& name) {
    int depth = 0;
    bool haveName = false;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            std::string value;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value += text[i];
            }
            if (i >= text.size()) return false;
            if (depth == 1 && !haveName) {
                name = value;
                haveName = true;
            }
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) {
                end = i + 1;
                return true;
            }
        }
    }
    return false;
}

bool ReadWholeFile(const std::string& path, std::string& text, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = bool(in);
    if (!exists) return true;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

bool OperationPresets(const std::string& userPresetsPath, std::vector<NamedSettings>& presets,
                      std::string& error) {
    presets.clear();
    for (const BuiltinPreset& b : kBuiltinPresets) {
        NamedSettings p;
        p.name = PrettifyPresetName(std::string(b.resourceName));
        std::memcpy(p.values, b.values, sizeof p.values);
        presets.push_back(p);
    }
    struct stat info;
    if (userPresetsPath.empty() || stat(userPresetsPath.c_str(), &info) != 0) return true;
    std::vector<ScriptPreset> stored;
    if (!ReadScriptPresets(userPresetsPath, stored, error)) return false;
    for (const ScriptPreset& s : stored) {
        if (!s.valid) continue;
        NamedSettings p;
        p.name = ListedPresetName({s.name, s.userFlag});
        std::memcpy(p.values, s.values, sizeof p.values);
        presets.push_back(p);
    }
    return true;
}

std::string GimpSettingsEntry(const NamedSettings& preset) {
    std::string entry = std::string("(") + kConfigType + " " + Quoted(preset.name) + "\n    (time 0)";
    for (int i = 0; i < kOpPropertyCount; ++i) {
        const OpProperty& p = OpPropertyAt(i);
        const int value = PropertyValueOf(p, preset.values[p.parameter]);
        entry += "\n    (" + p.name + " " + (p.boolean ? (value ? "yes" : "no") : std::to_string(value)) + ")";
    }
    return entry + ")\n";
}

bool MergeGimpSettings(const std::string& existing, const std::vector<NamedSettings>& ours, std::string& merged) {
    std::string kept;
    for (size_t i = 0; i < existing.size();) {
        const char c = existing[i];
        if (c == '#') {
            const size_t end = existing.find('\n', i);
            i = end == std::string::npos ? existing.size() : end + 1;
        } else if (c == '(') {
            size_t end = 0;
            std::string name;
            if (!ReadForm(existing, i, end, name)) return false;
            const std::string form = existing.substr(i, end - i);
            if (form.compare(1, std::strlen(kConfigType), kConfigType) != 0) return false;
            if (!IsOurs(name, ours)) kept += form + "\n";
            i = end;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else {
            return false;
        }
    }
    merged = "# settings\n\n" + kept;
    for (const NamedSettings& p : ours) merged += GimpSettingsEntry(p);
    merged += "\n# end of settings\n";
    return true;
}

std::string GimpSettingsPath() {
    const char* home = std::getenv("HOME");
    std::string folder;
    if (const char* gimp = std::getenv("GIMP3_DIRECTORY"); gimp && *gimp) {
        folder = gimp[0] == '/' ? std::string(gimp) : std::string(home ? home : "") + "/" + gimp;
    } else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        folder = std::string(config) + "/GIMP/3.0";
    } else if (home && *home) {
        folder = std::string(home) + "/.config/GIMP/3.0";
    } else {
        return "";
    }
    return folder + "/filters/" + kConfigType + ".settings";
}

bool SyncGimpPresets(const std::string& settingsPath, const std::string& userPresetsPath, std::string& error) {
    std::vector<NamedSettings> presets;
    if (!OperationPresets(userPresetsPath, presets, error)) return false;
    std::string existing;
    bool exists = false;
    if (!ReadWholeFile(settingsPath, existing, exists)) {
        error = "cannot read " + settingsPath;
        return false;
    }
    std::string merged;
    if (!MergeGimpSettings(existing, presets, merged)) {
        error = settingsPath + " is not a settings file GIMP wrote; left as it is";
        return false;
    }
    if (exists && merged == existing) return true;
    if (!MakeFolders(settingsPath)) {
        error = "cannot make the folder of " + settingsPath;
        return false;
    }
    return WriteFileAtomically(
        settingsPath, [&merged](std::FILE* f) { return std::fwrite(merged.data(), 1, merged.size(), f) == merged.size(); },
        error);
}
