// Writing the skin into a folder: one BMP per bitmap, the cursor, the icon,
// and a resource script per module that declares them by id.
#pragma once

#include <string>

#include "generators/skin/skin.h"

namespace skin {

// File names of the cursor and the icon inside the output folder.
extern const char kCursorFile[];
extern const char kIconFile[];
// Resource scripts: the plug-in's (also what the toolkit's tests use) and the
// setup program's.
extern const char kPluginScript[];
extern const char kSetupScript[];

// Text of the resource script of `module`; files are named by absolute paths
// inside `folder` (which must be absolute), so the script can be included
// from anywhere.
std::string ResourceScript(const Skin& skin, Module module, const std::string& folder);

// Writes everything; false with a message when a file cannot be written.
bool WriteSkinFiles(const Skin& skin, const std::string& folder, std::string* error);

}  // namespace skin
