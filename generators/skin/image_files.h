// Encoders for the skin's files: Windows bitmaps (24 bits, or 8 bits with a
// palette; bottom-up, uncompressed), cursors and icons (32-bit colour with
// alpha plus the 1-bit mask older systems use). Each returns the file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generators/skin/picture.h"

namespace skin {

using Bytes = std::vector<uint8_t>;

Bytes EncodeBmp24(const Picture& picture);
// 8 bits per pixel: the picture's colours reduced to a palette of at most 256
// entries; pure white, the transparent key, is kept exactly.
Bytes EncodeBmp8(const Picture& picture);
// A cursor file with one image and its hot spot.
Bytes EncodeCursor(const PictureRgba& image, int hotX, int hotY);
// An icon file with one entry per image (each at most 256 pixels square).
Bytes EncodeIcon(const std::vector<PictureRgba>& images);

bool WriteFileBytes(const std::string& path, const Bytes& bytes);

}  // namespace skin
