#include "generators/skin/image_files.h"

#include <cstdio>

#include "generators/skin/palette.h"

namespace skin {
namespace {

void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}

void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// BITMAPINFOHEADER; `height` is as stored (doubled for cursor and icon images).
void PutInfoHeader(Bytes& b, int width, int height, int bits, uint32_t imageSize, uint32_t colours) {
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, 0);  // BI_RGB
  Put32(b, imageSize);
  Put32(b, 2835);  // 72 dots per inch
  Put32(b, 2835);
  Put32(b, colours);
  Put32(b, 0);
}

void PutFileHeader(Bytes& b, uint32_t fileSize, uint32_t pixelOffset) {
  b.push_back('B');
  b.push_back('M');
  Put32(b, fileSize);
  Put32(b, 0);
  Put32(b, pixelOffset);
}

int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// Colour image of a cursor or icon entry: 32-bit BGRA bottom-up, then the
// AND mask (1 = transparent) bottom-up.
Bytes IconImage(const PictureRgba& img) {
  Bytes b;
  int maskRow = RowBytes(img.width, 1);
  uint32_t size = static_cast<uint32_t>(img.width * img.height * 4 + maskRow * img.height);
  PutInfoHeader(b, img.width, img.height * 2, 32, size, 0);
  for (int y = img.height - 1; y >= 0; --y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      b.push_back(p[2]);
      b.push_back(p[1]);
      b.push_back(p[0]);
      b.push_back(p[3]);
    }
  for (int y = img.height - 1; y >= 0; --y) {
    Bytes row(maskRow, 0);
    for (int x = 0; x < img.width; ++x)
      if (img.At(x, y)[3] < 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

Bytes IconFile(uint16_t type, const std::vector<PictureRgba>& images, int hotX, int hotY) {
  Bytes out;
  Put16(out, 0);
  Put16(out, type);
  Put16(out, static_cast<uint32_t>(images.size()));
  std::vector<Bytes> data;
  for (const PictureRgba& img : images) data.push_back(IconImage(img));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<uint8_t>(images[i].width & 0xFF));  // 0 means 256
    out.push_back(static_cast<uint8_t>(images[i].height & 0xFF));
    out.push_back(0);  // no colour table
    out.push_back(0);
    if (type == 2) {  // cursor: hot spot in place of planes and bit count
      Put16(out, hotX);
      Put16(out, hotY);
    } else {
      Put16(out, 1);
      Put16(out, 32);
    }
    Put32(out, static_cast<uint32_t>(data[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(data[i].size());
  }
  for (const Bytes& d : data) out.insert(out.end(), d.begin(), d.end());
  return out;
}

}  // namespace

Bytes EncodeBmp24(const Picture& picture) {
  int row = RowBytes(picture.width, 24);
  uint32_t imageSize = static_cast<uint32_t>(row * picture.height);
  Bytes b;
  PutFileHeader(b, 14 + 40 + imageSize, 14 + 40);
  PutInfoHeader(b, picture.width, picture.height, 24, imageSize, 0);
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      b.push_back(p[2]);
      b.push_back(p[1]);
      b.push_back(p[0]);
    }
    for (int pad = picture.width * 3; pad < row; ++pad) b.push_back(0);
  }
  return b;
}

Bytes EncodeBmp8(const Picture& picture) {
  PalettedPicture p = ReduceTo256(picture);
  int row = RowBytes(picture.width, 8);
  uint32_t imageSize = static_cast<uint32_t>(row * picture.height);
  uint32_t colours = static_cast<uint32_t>(p.palette.size());
  uint32_t offset = 14 + 40 + 4 * colours;
  Bytes b;
  PutFileHeader(b, offset + imageSize, offset);
  PutInfoHeader(b, picture.width, picture.height, 8, imageSize, colours);
  for (const auto& c : p.palette) {
    b.push_back(c[2]);
    b.push_back(c[1]);
    b.push_back(c[0]);
    b.push_back(0);
  }
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x)
      b.push_back(p.index[static_cast<size_t>(y) * picture.width + x]);
    for (int pad = picture.width; pad < row; ++pad) b.push_back(0);
  }
  return b;
}

Bytes EncodeCursor(const PictureRgba& image, int hotX, int hotY) {
  return IconFile(2, {image}, hotX, hotY);
}

Bytes EncodeIcon(const std::vector<PictureRgba>& images) { return IconFile(1, images, 0, 0); }

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace skin
