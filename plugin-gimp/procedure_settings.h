// The GIMP procedure's view of the ten effect parameters: its nine INT32
// arguments after run-mode, image and drawable (every parameter but
// Preview, in the dialog's order), their names and checks, and the last
// values kept for "Repeat" and "Re-show". No GIMP here: the rules are the
// settings core's, the same ones `torquel render --set` applies.
#pragma once

#include <cstdint>
#include <string>

#include "settings/parameters.h"

constexpr char kProcedureName[] = "plug-in-torquel";

// Sharpness .. Mix: parameters 1..9.
constexpr int kProcedureSettingCount = kParameterCount - 1;
constexpr int kFirstProcedureParameter = Sharpness;

// The argument's name in the procedure database: the dialog's name in lower
// case with "-" for blanks ("line-width"); and its description, with the
// values it takes ("Line Width (0..100)", "Mode (0 or 2)").
std::string ProcedureArgumentName(int argument);
std::string ProcedureArgumentDescription(int argument);

// The ten values for nine arguments, Preview on. False, with a one-line
// reason naming the first argument out of range, when any is; `values` is
// then left as it was.
bool SettingsFromArguments(const int32_t arguments[kProcedureSettingCount],
                           int32_t values[kParameterCount], std::string& error);
void ArgumentsFromSettings(const int32_t values[kParameterCount],
                           int32_t arguments[kProcedureSettingCount]);

// What GIMP keeps between runs in its data store under the procedure's
// name. Anything that does not read back as a checked record (another
// version's, a short one) gives the "Reset All Settings" values.
struct LastValues {
    uint32_t tag;
    int32_t values[kParameterCount];
};
LastValues MakeLastValues(const int32_t values[kParameterCount]);
void ReadLastValues(const void* bytes, size_t size, int32_t values[kParameterCount]);
