// Reduction of a picture to at most 256 colours, for 8-bit bitmaps.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "generators/skin/picture.h"

namespace skin {

struct PalettedPicture {
  std::vector<std::array<uint8_t, 3>> palette;  // R, G, B; at most 256 entries
  std::vector<uint8_t> index;                   // one per pixel, rows top to bottom
};

// Median-cut palette. Pure white (the key) gets an entry of its own when the
// picture has it and is the only colour mapped to it.
PalettedPicture ReduceTo256(const Picture& picture);

// The picture as its 8-bit file will hold it: every pixel replaced by its
// palette entry. Reducing the result again changes nothing.
Picture InPaletteColours(const Picture& picture);

}  // namespace skin
