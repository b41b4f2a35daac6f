// Display names of resource-style names: TORSION_FIELD becomes
// "Torsion Field". Used for the built-in presets, the help file's name and
// the installer's file names.
#pragma once

#include <string>

// Longest text the rule looks at, as the path buffers hold it.
constexpr int kPresetNameCapacity = 400;

// Rewrites a zero-terminated text in place and returns it: lower case, then
// upper case for the first character and after every character that is not
// a letter (except "'", "." and "8"); "_" becomes a blank, "__" vanishes and
// upper-cases what follows, ":" is removed. Only the first 400 characters
// are looked at. Letters and case are those of the 8-bit Western code page.
char* PrettifyPresetName(char* text);

std::string PrettifyPresetName(const std::string& text);
