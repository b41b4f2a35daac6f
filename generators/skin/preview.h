// PNG previews of the skin for looking at it: every picture at its own size
// and enlarged, and one overview sheet of everything with its id.
#pragma once

#include <string>

#include "generators/skin/skin.h"

namespace skin {

// The overview sheet: every picture on a neutral grey, keyed white left out,
// small ones enlarged three times, each under its id.
Picture OverviewSheet(const Skin& skin);

bool WritePreviews(const Skin& skin, const std::string& folder, std::string* error);
bool WritePng(const std::string& path, const Picture& picture);

}  // namespace skin
