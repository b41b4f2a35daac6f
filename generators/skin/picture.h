// Finished 8-bit pictures: what the writers turn into BMP, CUR and ICO files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skin {

// Opaque RGB picture, rows top to bottom, three bytes per pixel (R, G, B).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
  uint8_t* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool IsKey(int x, int y) const {
    const uint8_t* p = At(x, y);
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  }
};

// RGBA picture with straight (not premultiplied) alpha, for cursors and icons.
struct PictureRgba {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  PictureRgba() = default;
  PictureRgba(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

}  // namespace skin
