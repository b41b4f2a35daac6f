#include "generators/skin/skin.h"

namespace skin {

std::string SkinBitmap::FileName() const {
  return std::string(module == Module::Plugin ? "plugin_" : "setup_") + std::to_string(id) + ".bmp";
}

Skin BuildSkin() {
  Skin s;
  s.bitmaps = PluginBitmaps();
  for (SkinBitmap& b : SetupBitmaps()) s.bitmaps.push_back(std::move(b));
  s.cursor = PointingHand(&s.cursorHotX, &s.cursorHotY);
  s.icon = SetupIcon();
  return s;
}

}  // namespace skin
