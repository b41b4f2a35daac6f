// What the operation renders, over plain bytes: the whole picture as the
// final render renders it, or a reduced level of it as the dialog's preview
// renders (for GIMP's canvas at reduced zoom).
#pragma once

#include <cstdint>
#include <vector>

#include "settings/parameters.h"

// Renders width x height pixels of `planes` bytes (3, or 4 with alpha the
// engine leaves as it is), rows packed, in place, as `torquel render` does.
// Returns the engine's status (0 for done).
int16_t RenderWholePicture(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t planes,
                           const int32_t values[kParameterCount]);

// Renders a reduced level (levelWidth x levelHeight) of a fullWidth x
// fullHeight picture in place as the dialog previews the whole picture: the
// level resampled to the preview's size, rendered on the preview path, and
// resampled back to the level's size.
int16_t RenderReducedLevel(std::vector<uint8_t>& pixels, int32_t levelWidth, int32_t levelHeight,
                           int32_t planes, int32_t fullWidth, int32_t fullHeight,
                           const int32_t values[kParameterCount]);
