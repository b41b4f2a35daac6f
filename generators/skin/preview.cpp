#include "generators/skin/preview.h"

#include <algorithm>

#include <stb_image_write.h>

#include "generators/skin/layer.h"
#include "generators/skin/lettering.h"

namespace skin {
namespace {

const Rgb kSheetGrey = Rgb8(150, 150, 150);

Picture Enlarged(const Picture& p, int k) {
  Picture out(p.width * k, p.height * k);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) std::copy_n(p.At(x / k, y / k), 3, out.At(x, y));
  return out;
}

// An RGBA picture over a grey so that its alpha shows.
Picture OverGrey(const PictureRgba& p) {
  Picture out(p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* s = p.At(x, y);
      uint8_t* d = out.At(x, y);
      float a = s[3] / 255.0f;
      d[0] = ToByte(s[0] * a + kSheetGrey.r * (1 - a));
      d[1] = ToByte(s[1] * a + kSheetGrey.g * (1 - a));
      d[2] = ToByte(s[2] * a + kSheetGrey.b * (1 - a));
    }
  return out;
}

struct SheetItem {
  std::string label;
  Picture picture;
  bool keyed;
};

}  // namespace

bool WritePng(const std::string& path, const Picture& picture) {
  return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(),
                        picture.width * 3) != 0;
}

Picture OverviewSheet(const Skin& skin) {
  std::vector<SheetItem> items;
  for (const SkinBitmap& b : skin.bitmaps) {
    bool small = std::max(b.picture.width, b.picture.height) < 100;
    std::string label = std::string(b.module == Module::Setup ? "setup " : "") + std::to_string(b.id);
    items.push_back(SheetItem{label, small ? Enlarged(b.picture, 3) : b.picture, b.keying == Keying::Keyed});
  }
  items.push_back(SheetItem{"120", Enlarged(OverGrey(skin.cursor), 3), false});
  items.push_back(SheetItem{"icon 32", Enlarged(OverGrey(skin.icon[0]), 3), false});
  items.push_back(SheetItem{"icon 16", Enlarged(OverGrey(skin.icon[1]), 3), false});

  // Flow layout: rows of items, wrapping at the sheet width.
  const int sheetWidth = 1240, gap = 16, labelHeight = 14;
  struct Placed {
    int x, y;
  };
  std::vector<Placed> at;
  int x = gap, y = gap, rowHeight = 0;
  for (const SheetItem& it : items) {
    if (x + it.picture.width + gap > sheetWidth) {
      x = gap;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    at.push_back(Placed{x, y});
    x += it.picture.width + gap;
    rowHeight = std::max(rowHeight, it.picture.height + labelHeight);
  }
  Layer sheet(sheetWidth, y + rowHeight + gap);
  sheet.Fill(kSheetGrey);
  TextStyle style;
  for (size_t i = 0; i < items.size(); ++i)
    sheet.Paint(TextShape(items[i].label, static_cast<float>(at[i].x), static_cast<float>(at[i].y), style),
                Rgb8(24, 24, 24));
  Picture out = sheet.Flatten(kSheetGrey, false);
  for (size_t i = 0; i < items.size(); ++i) {
    const Picture& p = items[i].picture;
    for (int py = 0; py < p.height; ++py)
      for (int px = 0; px < p.width; ++px)
        if (!(items[i].keyed && p.IsKey(px, py)))
          std::copy_n(p.At(px, py), 3, out.At(at[i].x + px, at[i].y + labelHeight + py));
  }
  return out;
}

bool WritePreviews(const Skin& skin, const std::string& folder, std::string* error) {
  auto write = [&](const std::string& name, const Picture& p) {
    if (WritePng(folder + "/" + name, p)) return true;
    *error = "cannot write " + folder + "/" + name;
    return false;
  };
  for (const SkinBitmap& b : skin.bitmaps) {
    std::string base = b.FileName().substr(0, b.FileName().size() - 4);
    if (!write(base + ".png", b.picture)) return false;
    if (std::max(b.picture.width, b.picture.height) < 100 && !write(base + "_x8.png", Enlarged(b.picture, 8)))
      return false;
  }
  if (!write("cursor_120_x8.png", Enlarged(OverGrey(skin.cursor), 8))) return false;
  if (!write("setup_icon_32_x8.png", Enlarged(OverGrey(skin.icon[0]), 8))) return false;
  if (!write("setup_icon_16_x8.png", Enlarged(OverGrey(skin.icon[1]), 8))) return false;
  return write("sheet.png", OverviewSheet(skin));
}

}  // namespace skin
