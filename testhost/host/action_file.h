// An action file: the sixteen scripting integers of a recorded filter step,
// signed decimal, one a line, in key order kk00 .. kk0?.
#pragma once

#include <cstdint>
#include <string>

constexpr int kActionIntegerCount = 16;

// False with a reason naming the line when the file cannot be read or does
// not hold exactly sixteen integers.
bool ReadActionFile(const std::string& path, int32_t values[kActionIntegerCount], std::string& error);
bool WriteActionFile(const std::string& path, const int32_t values[kActionIntegerCount],
                     std::string& error);
