// The plug-in's final render applied to a picture in memory: the same
// FilterRecord, settings store and run the filter builds when the host calls
// it without its dialog, so the output bytes are the plug-in's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/image_io.h"
#include "engine/render_pass.h"
#include "settings/parameters.h"

// Done of total for the current pass, as the host's progress callback sees it.
using ProgressSink = std::function<void(int32_t done, int32_t total)>;

// Renders `picture` (3 or 4 channels) with `values` into `result`, which gets
// the picture's size and channels; the fourth channel is kept as it is.
// `mask`, when given, has one channel and the picture's size. Returns 0, or
// the filter's code (memFullErr when memory runs out) with `error` set.
int16_t RenderPicture(const Image& picture, const Image* mask,
                      const int32_t values[kParameterCount], Image& result,
                      const ProgressSink& progress, std::string& error);
