// The skin as the resource compiler and the toolkit will see it: sizes and
// depths in the written headers, files that decoders read back unchanged,
// the transparent key exactly where intended, and a texture without a seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stb_image.h>
#include <unistd.h>

#include "generators/skin/image_files.h"
#include "generators/skin/layer.h"
#include "generators/skin/skin.h"
#include "generators/skin/skin_files.h"

namespace skin {
namespace {

const Skin& TheSkin() {
  static const Skin s = BuildSkin();
  return s;
}

const SkinBitmap* Find(int id, Module m, int dpi = 96) {
  for (const SkinBitmap& b : TheSkin().bitmaps)
    if (b.id == id && b.module == m && b.dpi == dpi) return &b;
  return nullptr;
}

uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

struct Listed {
  int id;
  Module module;
  int width, height, bits;
};

// The bitmaps each module carries, as the resource tables list them.
const Listed kListed[] = {
    {117, Module::Plugin, 300, 300, 24}, {121, Module::Plugin, 11, 11, 24},
    {128, Module::Plugin, 52, 13, 24},   {250, Module::Plugin, 88, 22, 24},
    {130, Module::Plugin, 12, 5, 24},    {248, Module::Plugin, 25, 25, 24},
    {200, Module::Plugin, 25, 17, 24},   {201, Module::Plugin, 25, 17, 24},
    {215, Module::Plugin, 24, 24, 24},   {211, Module::Plugin, 25, 25, 24},
    {235, Module::Plugin, 38, 37, 24},   {202, Module::Plugin, 37, 37, 24},
    {237, Module::Plugin, 37, 20, 24},   {203, Module::Plugin, 58, 20, 8},
    {204, Module::Plugin, 56, 20, 8},    {205, Module::Plugin, 47, 20, 8},
    {222, Module::Setup, 600, 320, 24},  {219, Module::Setup, 60, 19, 24},
    {203, Module::Setup, 58, 19, 24},    {220, Module::Setup, 60, 19, 24},
    {224, Module::Setup, 20, 19, 24},    {225, Module::Setup, 20, 19, 24},
    {213, Module::Setup, 600, 298, 24},
};

// The toggles' strips of four square cells.
bool IsStrip(int id, Module m) { return m == Module::Plugin && (id == 128 || id == 250); }

TEST(SkinBitmaps, EachScaleDrawsEveryBitmapAtItsScaledSize) {
  EXPECT_EQ(TheSkin().bitmaps.size(), std::size(kListed) * (1 + std::size(kScaledDpis)));
  for (size_t k = 0; k < std::size(kScaledDpis); ++k)
    for (const Listed& want : kListed) {
      const int dpi = kScaledDpis[k];
      SCOPED_TRACE(std::to_string(want.id) + " at " + std::to_string(dpi));
      const SkinBitmap* b = Find(want.id, want.module, dpi);
      ASSERT_NE(b, nullptr);
      const int height = ScaledPixels(want.height, dpi);
      // A strip's cells are each the scaled cell size wide, as the dialogs
      // take them.
      const int width = IsStrip(want.id, want.module) ? 4 * height : ScaledPixels(want.width, dpi);
      EXPECT_EQ(b->picture.width, width);
      EXPECT_EQ(b->picture.height, height);
      EXPECT_EQ(b->bits, want.bits);
      EXPECT_EQ(b->ResourceId(), want.id + kScaledIdStep * int(k + 1));
    }
}

// The 200 % picture reduced by averaging 2 x 2 blocks looks like the 100 %
// one: the same shapes in the same places, not an enlargement of them (which
// would match exactly) nor something else.
TEST(SkinBitmaps, TwiceTheScaleReducedResemblesTheFullSize) {
  for (const Listed& want : kListed) {
    SCOPED_TRACE(std::to_string(want.id));
    const Picture& small = Find(want.id, want.module)->picture;
    const Picture& large = Find(want.id, want.module, 192)->picture;
    double difference = 0;
    bool identical = true;
    for (int y = 0; y < small.height; ++y)
      for (int x = 0; x < small.width; ++x)
        for (int c = 0; c < 3; ++c) {
          const int mean = (large.At(2 * x, 2 * y)[c] + large.At(2 * x + 1, 2 * y)[c] +
                            large.At(2 * x, 2 * y + 1)[c] + large.At(2 * x + 1, 2 * y + 1)[c] + 2) / 4;
          difference += std::abs(mean - small.At(x, y)[c]);
          identical = identical && large.At(2 * x, 2 * y)[c] == small.At(x, y)[c] &&
                      large.At(2 * x + 1, 2 * y + 1)[c] == small.At(x, y)[c];
        }
    difference /= 3.0 * small.width * small.height;
    // Drawn again, the small pictures differ by 0.4 to 9.6 levels (keyed
    // edges fall on other pixels); moved by one unit they differ by 11 to 37.
    EXPECT_LT(difference, 10.5);
    EXPECT_FALSE(identical) << "drawn again at the scale, not enlarged";
  }
}

TEST(SkinBitmaps, EveryListedBitmapHasItsSizeAndDepthInTheWrittenHeader) {
  for (const Listed& want : kListed) {
    SCOPED_TRACE(std::to_string(want.id) + (want.module == Module::Setup ? " (setup)" : ""));
    const SkinBitmap* b = Find(want.id, want.module);
    ASSERT_NE(b, nullptr);
    Bytes file = b->bits == 8 ? EncodeBmp8(b->picture) : EncodeBmp24(b->picture);
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 14), 40u);                                // BITMAPINFOHEADER
    EXPECT_EQ(static_cast<int32_t>(Le32(file, 18)), want.width);
    EXPECT_EQ(static_cast<int32_t>(Le32(file, 22)), want.height);  // positive: bottom-up
    EXPECT_EQ(Le16(file, 28), want.bits);
    EXPECT_EQ(Le32(file, 30), 0u);                                 // uncompressed
    uint32_t colours = Le32(file, 46);
    if (want.bits == 8) {
      EXPECT_GE(colours, 2u);
      EXPECT_LE(colours, 256u);
    }
    int row = ((want.width * want.bits + 31) / 32) * 4;
    EXPECT_EQ(Le32(file, 10), 54 + 4 * colours);
    EXPECT_EQ(file.size(), 54 + 4 * colours + static_cast<size_t>(row) * want.height);
  }
}

// Decodes with stb_image and compares with the picture; 8-bit files may
// differ by palette rounding but never in where the key is.
void ExpectDecodesTo(const Bytes& file, const Picture& p, int tolerance) {
  int w = 0, h = 0, n = 0;
  uint8_t* px = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr) << stbi_failure_reason();
  ASSERT_EQ(w, p.width);
  ASSERT_EQ(h, p.height);
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* got = px + (static_cast<size_t>(y) * w + x) * 3;
      bool gotKey = got[0] == 255 && got[1] == 255 && got[2] == 255;
      ASSERT_EQ(gotKey, p.IsKey(x, y)) << "at " << x << "," << y;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[c] - p.At(x, y)[c]));
    }
  stbi_image_free(px);
  EXPECT_LE(worst, tolerance);
}

TEST(SkinFiles, BitmapsDecodeBackToTheirPictures) {
  // Odd width so that rows need padding; distinct channels so a swap shows.
  Picture small(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = small.At(x, y);
      p[0] = static_cast<uint8_t>(10 + 40 * x);
      p[1] = static_cast<uint8_t>(200 - 60 * y);
      p[2] = static_cast<uint8_t>(7 * x + 3 * y);
    }
  std::memset(small.At(4, 2), 255, 3);
  {
    SCOPED_TRACE("5 x 3 fixture");
    ExpectDecodesTo(EncodeBmp24(small), small, 0);
    ExpectDecodesTo(EncodeBmp8(small), small, 0);  // few colours: exact palette
  }
  for (const SkinBitmap& b : TheSkin().bitmaps) {
    SCOPED_TRACE(b.FileName());
    // 8-bit pictures are drawn in their palette's colours, so both are exact.
    ExpectDecodesTo(b.bits == 8 ? EncodeBmp8(b.picture) : EncodeBmp24(b.picture), b.picture, 0);
  }
}

TEST(SkinFiles, EightBitPaletteKeepsTheKeyWhenColoursMustBeMerged) {
  // A ramp of 1200 colours with white patches: more than a palette holds.
  Picture ramp(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = ramp.At(x, y);
      p[0] = static_cast<uint8_t>(x * 6);
      p[1] = static_cast<uint8_t>(y * 8);
      p[2] = static_cast<uint8_t>(255 - x * 3);
      if ((x + y) % 7 == 0) std::memset(p, 255, 3);
    }
  ExpectDecodesTo(EncodeBmp8(ramp), ramp, 24);
}

TEST(SkinTexture, TilesWithoutASeam) {
  const Picture& t = Find(117, Module::Plugin)->picture;
  auto diff = [&](int x0, int y0, int x1, int y1) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(t.At(x0, y0)[c] - t.At(x1, y1)[c]);
    return d;
  };
  double across = 0, inside = 0, down = 0, insideDown = 0;
  for (int i = 0; i < 300; ++i) {
    across += diff(299, i, 0, i);
    down += diff(i, 299, i, 0);
    for (int k = 0; k < 299; ++k) {
      inside += diff(k, i, k + 1, i);
      insideDown += diff(i, k, i, k + 1);
    }
  }
  inside /= 299;
  insideDown /= 299;
  // The wrap-around step looks like any other step between neighbours.
  EXPECT_LT(across, inside * 1.3);
  EXPECT_LT(down, insideDown * 1.3);
  // And the texture is not flat, so the comparison means something.
  EXPECT_GT(inside / 300, 2.0);
}

TEST(SkinKey, OpaquePicturesHoldNoPureWhite) {
  for (const SkinBitmap& b : TheSkin().bitmaps) {
    if (b.keying != Keying::Opaque) continue;
    SCOPED_TRACE(b.FileName());
    for (int y = 0; y < b.picture.height; ++y)
      for (int x = 0; x < b.picture.width; ++x) ASSERT_FALSE(b.picture.IsKey(x, y)) << x << "," << y;
  }
  // The thumb is drawn keyed, so it must cover its whole square.
  EXPECT_EQ(Find(121, Module::Plugin)->keying, Keying::Opaque);
}

TEST(SkinKey, KeyedPicturesAreTransparentExactlyOutsideTheirShape) {
  struct Case {
    int id;
    Module module;
    std::vector<std::pair<int, int>> clear, solid;
  };
  // Corners of round and diamond buttons are clear, their centres and the
  // symbols on them solid (a near-white symbol must not turn transparent).
  const Case cases[] = {
      {248, Module::Plugin, {{0, 0}, {24, 0}, {0, 24}, {24, 24}}, {{12, 12}, {12, 1}, {1, 12}}},
      {215, Module::Plugin, {{0, 0}, {23, 0}, {0, 23}, {23, 23}}, {{11, 11}, {11, 16}}},
      {235, Module::Plugin, {{0, 0}, {37, 0}, {0, 36}, {37, 36}}, {{18, 18}, {2, 18}, {18, 2}}},
      {202, Module::Plugin, {{0, 0}, {36, 0}, {0, 36}, {36, 36}}, {{18, 18}, {16, 23}}},
      {211, Module::Plugin, {{0, 0}, {24, 0}, {0, 24}, {3, 3}}, {{12, 12}, {12, 2}, {2, 12}}},
      {130, Module::Plugin, {{11, 0}, {11, 2}, {11, 4}}, {{0, 2}, {5, 0}, {10, 2}, {5, 4}}},
      {200, Module::Plugin, {{0, 16}, {24, 0}}, {{3, 6}, {20, 10}}},
      {201, Module::Plugin, {{24, 16}, {0, 0}}, {{21, 6}, {4, 10}}},
      {203, Module::Plugin, {{0, 0}, {57, 0}, {0, 19}}, {{29, 10}, {3, 10}}},
      {224, Module::Setup, {{0, 0}, {19, 0}, {0, 18}}, {{10, 9}, {2, 9}}},
      {219, Module::Setup, {{0, 0}, {59, 0}}, {{30, 9}, {2, 9}}},
  };
  for (const Case& c : cases) {
    const SkinBitmap* b = Find(c.id, c.module);
    SCOPED_TRACE(b->FileName());
    EXPECT_EQ(b->keying, Keying::Keyed);
    for (auto [x, y] : c.clear) EXPECT_TRUE(b->picture.IsKey(x, y)) << x << "," << y;
    for (auto [x, y] : c.solid) EXPECT_FALSE(b->picture.IsKey(x, y)) << x << "," << y;
  }
  // The whole eleven-pixel bar is solid: only the gap column is clear.
  const Picture& cell = Find(130, Module::Plugin)->picture;
  for (int x = 1; x < 10; ++x)
    for (int y = 0; y < 5; ++y) EXPECT_FALSE(cell.IsKey(x, y)) << x << "," << y;
}

// Reads the images of a cursor or icon file back into RGBA pictures,
// checking the directory and each entry's header on the way.
std::vector<PictureRgba> ReadIconFile(const Bytes& f, int type, std::vector<std::pair<int, int>>* hot) {
  std::vector<PictureRgba> out;
  EXPECT_EQ(Le16(f, 0), 0);
  EXPECT_EQ(Le16(f, 2), type);
  int count = Le16(f, 4);
  for (int i = 0; i < count; ++i) {
    size_t e = 6 + 16 * static_cast<size_t>(i);
    int w = f[e] ? f[e] : 256, h = f[e + 1] ? f[e + 1] : 256;
    hot->push_back({Le16(f, e + 4), Le16(f, e + 6)});
    uint32_t size = Le32(f, e + 8), at = Le32(f, e + 12);
    EXPECT_LE(at + size, f.size());
    EXPECT_EQ(Le32(f, at), 40u);
    EXPECT_EQ(static_cast<int>(Le32(f, at + 4)), w);
    EXPECT_EQ(static_cast<int>(Le32(f, at + 8)), 2 * h);  // colour image and mask
    EXPECT_EQ(Le16(f, at + 14), 32);
    int maskRow = ((w + 31) / 32) * 4;
    EXPECT_EQ(size, 40u + w * h * 4u + maskRow * h);
    PictureRgba p(w, h);
    size_t pixels = at + 40, mask = pixels + static_cast<size_t>(w) * h * 4;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        size_t s = pixels + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
        uint8_t* d = p.At(x, y);
        d[0] = f[s + 2];
        d[1] = f[s + 1];
        d[2] = f[s];
        d[3] = f[s + 3];
        bool clear = f[mask + static_cast<size_t>(h - 1 - y) * maskRow + x / 8] & (0x80 >> (x % 8));
        EXPECT_EQ(clear, d[3] < 128) << "mask and alpha disagree at " << x << "," << y;
      }
    out.push_back(p);
  }
  return out;
}

TEST(SkinFiles, CursorAndIconReadBackWithTheirSizesAndHotSpot) {
  const Skin& s = TheSkin();
  std::vector<std::pair<int, int>> hot;
  auto cursor = ReadIconFile(EncodeCursor(s.cursor, s.cursorHotX, s.cursorHotY), 2, &hot);
  ASSERT_EQ(cursor.size(), 1u);
  EXPECT_EQ(cursor[0].width, 32);
  EXPECT_EQ(cursor[0].height, 32);
  EXPECT_EQ(hot[0], std::make_pair(13, 10));
  EXPECT_EQ(cursor[0].rgba, s.cursor.rgba);
  EXPECT_GE(cursor[0].At(13, 10)[3], 128) << "the hot spot is on the fingertip";
  EXPECT_EQ(cursor[0].At(13, 8)[3], 0) << "nothing above the fingertip";

  hot.clear();
  auto icon = ReadIconFile(EncodeIcon(s.icon), 1, &hot);
  ASSERT_EQ(icon.size(), 2u);
  EXPECT_EQ(icon[0].width, 32);
  EXPECT_EQ(icon[1].width, 16);
  EXPECT_EQ(hot[0], std::make_pair(1, 32));  // planes and bit count in an icon entry
  EXPECT_EQ(icon[0].rgba, s.icon[0].rgba);
  EXPECT_EQ(icon[1].rgba, s.icon[1].rgba);
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SkinFiles, ResourceScriptsDeclareEachModulesFilesByAbsolutePath) {
  auto folder = std::filesystem::temp_directory_path() / ("skin_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string error;
  ASSERT_TRUE(WriteSkinFiles(TheSkin(), folder.string(), &error)) << error;

  struct Script {
    const char* file;
    std::vector<std::string> lines;
  };
  auto f = [&](const char* name) { return "\"" + folder.string() + "/" + name + "\""; };
  const Script scripts[] = {
      {kPluginScript,
       {"117 BITMAP " + f("plugin_117.bmp"), "203 BITMAP " + f("plugin_203.bmp"),
        "205 BITMAP " + f("plugin_205.bmp"), "120 CURSOR " + f("cursor_120.cur")}},
      {kSetupScript,
       {"222 BITMAP " + f("setup_222.bmp"), "203 BITMAP " + f("setup_203.bmp"),
        "128 BITMAP " + f("plugin_128.bmp"), "213 BITMAP " + f("setup_213.bmp"),
        "120 CURSOR " + f("cursor_120.cur"), "MAINICON ICON " + f("setup.ico")}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.file);
    std::string text = ReadText(folder / s.file);
    for (const std::string& line : s.lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
    // Every quoted file exists; each id is declared once per module.
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> ids;
    int declared = 0;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '/') continue;
      ++declared;
      std::string id = line.substr(0, line.find(' '));
      EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << "declared twice: " << id;
      ids.push_back(id);
      size_t q = line.find('"');
      std::string path = line.substr(q + 1, line.rfind('"') - q - 1);
      EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
      EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    // Each bitmap once at 100 % and once for each other scale.
    const int scales = 1 + int(std::size(kScaledDpis));
    EXPECT_EQ(declared, s.file == std::string(kPluginScript) ? 16 * scales + 1 : 8 * scales + 2);
  }
  std::filesystem::remove_all(folder);
}

TEST(SkinBitmaps, DrawingIsReproducible) {
  Skin again = BuildSkin();
  ASSERT_EQ(again.bitmaps.size(), TheSkin().bitmaps.size());
  for (size_t i = 0; i < again.bitmaps.size(); ++i)
    EXPECT_EQ(again.bitmaps[i].picture.rgb, TheSkin().bitmaps[i].picture.rgb) << again.bitmaps[i].FileName();
  EXPECT_EQ(again.cursor.rgba, TheSkin().cursor.rgba);
  EXPECT_EQ(again.icon[0].rgba, TheSkin().icon[0].rgba);
}

}  // namespace
}  // namespace skin
