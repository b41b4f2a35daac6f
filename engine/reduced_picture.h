// The picture the filter's dialog previews, and resampling between sizes:
// each side of a picture divided by PreviewScale and truncated (at least 1),
// each reduced pixel the rounded mean of the pixels it covers. The GIMP
// shells reduce with it as the dialog does, so their previews match it.
#pragma once

#include <cstdint>
#include <vector>

// The size of the dialog's preview of a width x height picture.
void PreviewSize(int32_t width, int32_t height, int32_t& previewWidth, int32_t& previewHeight);

// Interleaved `planes` bytes a pixel, rows packed, from width x height to
// toWidth x toHeight: each target pixel the rounded mean of the source
// pixels it covers (a single pixel, repeated, when the target is larger).
void ResamplePicture(const uint8_t* from, int32_t width, int32_t height, int32_t planes, int32_t toWidth,
                     int32_t toHeight, std::vector<uint8_t>& to);
