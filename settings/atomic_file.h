// Whole-file replacement: the content goes to a fresh file beside the target,
// which is renamed over the target only once everything was written.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes the content through `writeBody`, which returns false when it could
// not write everything. On any failure the temporary file is removed, the
// target is left as it was, and `error` says why.
//
// A symbolic link is written through: its target is replaced, the link
// stays. A target that exists keeps its permission bits (and, where the
// process may set them, its owner and group); one marked read-only, or that
// the user may not write, is left as it is and refused.
bool WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& writeBody,
                         std::string& error);

// Why a write to `path` would be refused before anything is written (a
// folder, a device, a read-only file), or "" when it may go ahead.
std::string WhyNotReplaced(const std::string& path);

// True when a new file can be made in `folder`, found by making one there
// and removing it; else false with the system's reason in `reason`.
bool FolderTakesNewFiles(const std::string& folder, std::string& reason);

// The file a write to `path` replaces: `path` with its symbolic links
// followed (a link to a missing file names that file).
std::string WrittenFile(const std::string& path);

// For a process about to end on a signal: removes every temporary file a
// write in progress has made, and holds back every write from here on (each
// waits for the end), so that the process leaves no partial file. Finished
// files stay. Called from an ordinary thread, never a signal handler.
void AbandonTemporaryFiles();
