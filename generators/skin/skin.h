// Every picture of the skin, drawn in memory: the plug-in's bitmaps and
// cursor, and the setup program's bitmaps and icon. Deterministic: the same
// program always draws the same pixels.
#pragma once

#include <string>
#include <vector>

#include "generators/skin/picture.h"

namespace skin {

// Which module carries a bitmap. The two modules use some of the same ids
// for different pictures (203), so each has its own resource script.
enum class Module { Plugin, Setup };

// Opaque pictures hold no pure white at all; keyed pictures use pure white
// exactly where they are transparent.
enum class Keying { Opaque, Keyed };

struct SkinBitmap {
  int id;
  Module module;
  int bits;  // 24, or 8 with a palette
  Keying keying;
  std::string shows;  // one line saying what it is
  Picture picture;
  bool sharedWithSetup = false;  // a plug-in picture the setup program carries too

  // File name in the output folder, e.g. "plugin_117.bmp", "setup_222.bmp".
  std::string FileName() const;
};

struct Skin {
  std::vector<SkinBitmap> bitmaps;  // plug-in's first, then the setup program's
  PictureRgba cursor;               // the pointing hand, 32 x 32
  int cursorHotX = 0, cursorHotY = 0;
  std::vector<PictureRgba> icon;    // the setup program's icon, 32 x 32 and 16 x 16
};

Skin BuildSkin();

// Pictures by module; each is one function of the picture files.
std::vector<SkinBitmap> PluginBitmaps();
std::vector<SkinBitmap> SetupBitmaps();
PictureRgba PointingHand(int* hotX, int* hotY);
std::vector<PictureRgba> SetupIcon();

}  // namespace skin
