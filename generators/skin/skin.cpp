#include "generators/skin/skin.h"

#include "generators/skin/layer.h"

namespace skin {

int SkinBitmap::ResourceId() const {
  for (size_t k = 0; k < sizeof kScaledDpis / sizeof kScaledDpis[0]; ++k)
    if (kScaledDpis[k] == dpi) return id + kScaledIdStep * static_cast<int>(k + 1);
  return id;
}

std::string SkinBitmap::FileName() const {
  return std::string(module == Module::Plugin ? "plugin_" : "setup_") + std::to_string(id) +
         (dpi == 96 ? "" : "@" + std::to_string(dpi)) + ".bmp";
}

Skin BuildSkin(bool scaled) {
  Skin s;
  s.bitmaps = PluginBitmaps();
  for (SkinBitmap& b : SetupBitmaps()) s.bitmaps.push_back(std::move(b));
  if (scaled) {
    for (int dpi : kScaledDpis) {
      ScopedDrawingDpi scope(dpi);
      std::vector<SkinBitmap> drawn = PluginBitmaps();
      for (SkinBitmap& b : SetupBitmaps()) drawn.push_back(std::move(b));
      for (SkinBitmap& b : drawn) {
        b.dpi = dpi;
        s.bitmaps.push_back(std::move(b));
      }
    }
  }
  s.cursor = PointingHand(&s.cursorHotX, &s.cursorHotY);
  s.icon = SetupIcon();
  return s;
}

}  // namespace skin
