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

// The scales above 100 % the dialogs are drawn at, as dots per inch; the
// bitmaps are drawn again for each (the dialogs' own list of them is the
// toolkit's kPictureDpis).
constexpr int kScaledDpis[] = {120, 144, 168, 192};
// A bitmap drawn for the k-th scale is the resource id + 1000 * (k + 1).
constexpr int kScaledIdStep = 1000;

struct SkinBitmap {
  int id;
  Module module;
  int bits;  // 24, or 8 with a palette
  Keying keying;
  std::string shows;  // one line saying what it is
  Picture picture;
  bool sharedWithSetup = false;  // a plug-in picture the setup program carries too
  int dpi = 96;                  // the scale it is drawn for

  // The resource id of this scale's picture.
  int ResourceId() const;
  // File name in the output folder, e.g. "plugin_117.bmp", "setup_222.bmp",
  // "plugin_117@192.bmp".
  std::string FileName() const;
};

struct Skin {
  // Plug-in's first, then the setup program's, at 100 %; then the same
  // again for each of kScaledDpis.
  std::vector<SkinBitmap> bitmaps;
  PictureRgba cursor;               // the pointing hand, 32 x 32
  int cursorHotX = 0, cursorHotY = 0;
  std::vector<PictureRgba> icon;    // the setup program's icon, 32 x 32 and 16 x 16
};

// With scaled false, the 100 % pictures only.
Skin BuildSkin(bool scaled = true);

// Pictures by module; each is one function of the picture files.
std::vector<SkinBitmap> PluginBitmaps();
std::vector<SkinBitmap> SetupBitmaps();
PictureRgba PointingHand(int* hotX, int* hotY);
std::vector<PictureRgba> SetupIcon();

}  // namespace skin
