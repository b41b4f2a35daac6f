/*
 * Translates between the procedure's argument list, the full parameter array and the record kept
 * between runs. Argument a always stands for parameter kFirstProcedureParameter + a, and names,
 * limits and checks come from the shared parameter table, so the procedure follows that table.
 */
#include "plugin-gimp/procedure_settings.h"

#include <cctype>
#include <cstring>

namespace {

// "TQL1": the record's layout; another layout reads as no last values.
constexpr uint32_t kLastValuesTag = 0x314C5154;

// The dialog's name; Mode has no label there.
const char* DisplayName(int index) {
    const ParameterInfo& p = kParameters[index];
    return p.label[0] ? p.label : p.name;
}

std::string Range(int index) {
    const ParameterInfo& p = kParameters[index];
    if (p.control == ControlKind::Toggle) return "0 or 2";
    return std::to_string(p.minimum) + ".." + std::to_string(p.maximum);
}

}  // namespace

// Turns the label into a procedure argument name: "Sharpness" becomes "sharpness", and a space
// becomes a hyphen.
std::string ProcedureArgumentName(int argument) {
    std::string name;
    for (const char* c = DisplayName(kFirstProcedureParameter + argument); *c; ++c)
        name += *c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(*c)));
    return name;
}

std::string ProcedureArgumentDescription(int argument) {
    const int index = kFirstProcedureParameter + argument;
    return std::string(DisplayName(index)) + " (" + Range(index) + ")";
}

// Checks every argument before writing any, so on failure values is unchanged and error names the
// first setting refused.
bool SettingsFromArguments(const int32_t arguments[kProcedureSettingCount],
                           int32_t values[kParameterCount], std::string& error) {
    for (int a = 0; a < kProcedureSettingCount; ++a) {
        const int index = kFirstProcedureParameter + a;
        if (!ParameterValueAllowed(index, arguments[a])) {
            const ParameterInfo& p = kParameters[index];
            error = std::string(DisplayName(index)) + " must be " +
                    (p.control == ControlKind::Toggle
                         ? std::string("0 or 2")
                         : "between " + std::to_string(p.minimum) + " and " + std::to_string(p.maximum)) +
                    ", not " + std::to_string(arguments[a]);
            return false;
        }
    }
    values[Preview] = 2;
    for (int a = 0; a < kProcedureSettingCount; ++a) values[kFirstProcedureParameter + a] = arguments[a];
    return true;
}

// The reverse of the copy in SettingsFromArguments; parameters outside the procedure's range are
// dropped.
void ArgumentsFromSettings(const int32_t values[kParameterCount],
                           int32_t arguments[kProcedureSettingCount]) {
    for (int a = 0; a < kProcedureSettingCount; ++a) arguments[a] = values[kFirstProcedureParameter + a];
}

LastValues MakeLastValues(const int32_t values[kParameterCount]) {
    LastValues last{};
    last.tag = kLastValuesTag;
    std::memcpy(last.values, values, sizeof last.values);
    return last;
}

void ReadLastValues(const void* bytes, size_t size, int32_t values[kParameterCount]) {
    // The defaults go in first, so each early return below leaves a complete, usable set.
    DefaultParameters(values);
    if (!bytes || size != sizeof(LastValues)) return;
    LastValues last;
    // Copied into a local record because the bytes come untyped and may not be aligned for it.
    std::memcpy(&last, bytes, sizeof last);
    if (last.tag != kLastValuesTag) return;
    for (int i = 0; i < kParameterCount; ++i) {
        // One value out of range rejects the whole record, so stored values and defaults are not
        // mixed.
        if (!ParameterValueAllowed(i, last.values[i])) return;
    }
    std::memcpy(values, last.values, sizeof last.values);
}
