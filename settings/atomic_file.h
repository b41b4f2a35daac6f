// Whole-file replacement: the content goes to a fresh file beside the target,
// which is renamed over the target only once everything was written.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes the content through `writeBody`, which returns false when it could
// not write everything. On any failure the temporary file is removed, the
// target is left as it was, and `error` says why.
bool WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& writeBody,
                         std::string& error);
