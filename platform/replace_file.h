// Writing a whole file so that an earlier file of the name is either
// replaced by the complete new contents or left as it was.
#pragma once

#include <string>

// Writes bytes to path through a temporary file in the same folder, renamed
// over path only once every byte is on disk. False (and no temporary file
// left) on any failure; path is then untouched.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);
