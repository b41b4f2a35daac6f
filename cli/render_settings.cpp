/*
 * Turns command-line text into parameter values and preset indexes, and the built-in tables into
 * names for messages and files. ApplySetList takes each item through splitting, trimming, name
 * lookup, number parsing and the range check, and stops at the first failure with a message in
 * `error`. It works on a copy, so the caller's values change only when the whole list is good.
 * Preset lookup compares folded forms of the same display names that the lists give out.
 */
#include "cli/render_settings.h"

#include <cctype>
#include <cstring>

#include "settings/suggest.h"
#include "settings/builtin_presets.h"
#include "settings/preset_names.h"

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    // Cannot fail here, since a character other than a blank was found above.
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// An optional sign and up to nine digits, nothing else.
bool ParseWholeNumber(const std::string& text, int32_t& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    const size_t digits = text.size() - i;
    // Nine digits give at most 999999999, which fits in int32_t, so the loop below cannot
    // overflow. A sign alone leaves no digits and is refused.
    if (digits == 0 || digits > 9) return false;
    int32_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// The dialog's name for a parameter; Mode has no label there.
const char* DisplayName(int index) {
    const ParameterInfo& p = kParameters[index];
    return p.label[0] ? p.label : p.name;
}

}  // namespace

std::string BuiltinPresetDisplayName(int i) {
    char text[kPresetNameCapacity] = {};
    // strncpy writes no terminator when the name fills the space; the zeroed array and the byte
    // held back supply it, and a longer name is cut.
    std::strncpy(text, kBuiltinPresets[i].resourceName, sizeof text - 1);
    return PrettifyPresetName(text);
}

int FindBuiltinPreset(const std::string& name) {
    const std::string wanted = FoldedName(name);
    // A name that folds to nothing is refused before it can equal a preset's folded name.
    if (wanted.empty()) return -1;
    for (int i = 0; i < kBuiltinPresetCount; ++i) {
        if (FoldedName(BuiltinPresetDisplayName(i)) == wanted) return i;
    }
    return -1;
}

std::string BuiltinPresetNameList() {
    std::string list;
    for (int i = 0; i < kBuiltinPresetCount; ++i) {
        if (i) list += ", ";
        list += BuiltinPresetDisplayName(i);
    }
    return list;
}

std::vector<std::string> BuiltinPresetDisplayNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kBuiltinPresetCount; ++i) names.push_back(BuiltinPresetDisplayName(i));
    return names;
}

std::vector<std::string> ParameterDisplayNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kParameterCount; ++i) names.push_back(DisplayName(i));
    return names;
}

// Lowercases letters and digits and turns each run of other characters into one hyphen, with none
// at either end: "Soft  Glow (2)" becomes "soft-glow-2". A name without letters or digits gives an
// empty stem.
std::string BuiltinPresetFileStem(int i) {
    std::string stem;
    for (char ch : BuiltinPresetDisplayName(i)) {
        // std::isalnum and std::tolower are undefined for negative values, which a plain char can
        // hold.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c)) {
            stem += static_cast<char>(std::tolower(c));
        } else if (!stem.empty() && stem.back() != '-') {
            stem += '-';
        }
    }
    while (!stem.empty() && stem.back() == '-') stem.pop_back();
    return stem;
}

bool CheckParameterValue(int index, int32_t value, std::string& error) {
    if (ParameterValueAllowed(index, value)) return true;
    const ParameterInfo& p = kParameters[index];
    // A toggle takes two separate values, so a message giving a range would wrongly suggest that 1
    // is accepted.
    if (p.control == ControlKind::Toggle) {
        error = std::string(DisplayName(index)) + " must be 0 or 2, not " + std::to_string(value);
        return false;
    }
    error = std::string(DisplayName(index)) + " must be between " + std::to_string(p.minimum) +
            " and " + std::to_string(p.maximum) + ", not " + std::to_string(value);
    return false;
}

bool ApplySetList(const std::string& list, int32_t values[kParameterCount], std::string& error) {
    int32_t updated[kParameterCount];
    // Starting from the current values keeps every parameter the list does not name.
    std::memcpy(updated, values, sizeof updated);

    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        // An empty list or a trailing comma yields an empty item, which is refused below as
        // malformed.
        const std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Only the first equals sign splits the item: "A=1=2" leaves "1=2" as the value, which
        // then fails as a number.
        const size_t equals = item.find('=');
        const std::string name = Trimmed(item.substr(0, equals));
        if (equals == std::string::npos || name.empty()) {
            error = "malformed --set item '" + item + "': expected Name=Value";
            return false;
        }
        const int index = FindParameter(name.c_str());
        if (index < 0) {
            std::string list = "; parameters are ";
            for (int i = 0; i < kParameterCount; ++i) list += std::string(i ? ", " : "") + DisplayName(i);
            error = "unknown parameter '" + name + "'" + DidYouMean(name, ParameterDisplayNames(), list);
            return false;
        }
        const std::string text = Trimmed(item.substr(equals + 1));
        int32_t value = 0;
        if (!ParseWholeNumber(text, value)) {
            error = "malformed --set item '" + item + "': '" + text + "' is not a whole number";
            return false;
        }
        if (!CheckParameterValue(index, value, error)) return false;
        // A parameter named twice takes its last value, though the earlier one must also pass the
        // checks.
        updated[index] = value;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::memcpy(values, updated, sizeof updated);
    return true;
}
