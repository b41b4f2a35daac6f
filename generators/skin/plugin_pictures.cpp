// The plug-in's bitmaps. Keyed pictures are blended at their edges against
// the average colour of the dialog's marble, on which they are drawn.

#include <algorithm>
#include <cmath>

#include "generators/skin/look.h"
#include "generators/skin/marble.h"
#include "generators/skin/palette.h"
#include "generators/skin/skin.h"

namespace skin {
namespace {

const int kTextureSize = 300;
const float kPi = 3.14159265f;

Rgb Matte() {
  static const Rgb matte = MarbleAverage(kTextureSize);
  return matte;
}

SkinBitmap Keyed(int id, int bits, const char* shows, const Layer& layer) {
  Picture p = layer.Flatten(Matte(), true);
  // An 8-bit picture is kept as its file will hold it, so previews show that.
  if (bits == 8) p = InPaletteColours(p);
  return SkinBitmap{id, Module::Plugin, bits, Keying::Keyed, shows, p};
}

SkinBitmap Opaque(int id, const char* shows, const Layer& layer) {
  return SkinBitmap{id, Module::Plugin, 24, Keying::Opaque, shows, layer.Flatten(Matte(), false)};
}

Picture Texture() {
  return MarbleLayer(kTextureSize, kTextureSize, kTextureSize).Flatten(Rgb8(0, 0, 0), false);
}

Layer Thumb() {
  Layer l(11, 11);
  Shape square = RoundedBox(0, 0, 11, 11, 0);
  l.Paint(square, Linear(Point{0, 0}, Rgb8(255, 216, 150), Point{11, 11}, Rgb8(170, 66, 6)));
  l.Paint(Polyline({{0.5f, 10.5f}, {10.5f, 10.5f}, {10.5f, 0.5f}}, 1), Rgb8(118, 42, 4));
  l.Paint(Polyline({{0.5f, 9.5f}, {0.5f, 0.5f}, {9.5f, 0.5f}}, 1), Rgb8(255, 236, 196));
  l.PaintFaded(RoundedBox(1, 1, 10, 10, 0), Rgb8(255, 246, 220), Point{1, 1}, 0.55f, Point{6, 6}, 0);
  return l;
}

// One check box cell, filling its whole square: the strip is copied opaque.
void CheckCell(Layer& l, int x0, bool pressed, bool ticked) {
  float x = static_cast<float>(x0);
  l.Paint(RoundedBox(x, 0, x + 13, 13, 0), Rgb8(104, 74, 56));
  Shape face = RoundedBox(x + 1, 1, x + 12, 12, 0);
  if (pressed) {
    l.Paint(face, Linear(Point{0, 1}, Rgb8(214, 200, 180), Point{0, 12}, Rgb8(238, 228, 212)));
    l.Paint(Polyline({{x + 1.5f, 11}, {x + 1.5f, 1.5f}, {x + 11, 1.5f}}, 1), Rgb8(160, 140, 118));
  } else {
    l.Paint(face, Linear(Point{0, 1}, Rgb8(255, 251, 243), Point{0, 12}, Rgb8(232, 221, 204)));
    l.Paint(Polyline({{x + 1.5f, 11}, {x + 1.5f, 1.5f}, {x + 11, 1.5f}}, 1), Rgb8(206, 192, 172));
  }
  if (ticked) {
    float d = pressed ? 0.5f : 0;
    std::vector<Point> tick{{x + 3.2f + d, 6.6f + d}, {x + 5.4f + d, 9.0f + d}, {x + 9.8f + d, 3.6f + d}};
    l.Paint(Polyline(tick, 3.0f), Rgb8(22, 84, 20));
    l.Paint(Polyline(tick, 1.7f), Linear(Point{0, 3}, Rgb8(96, 196, 70), Point{0, 9}, Rgb8(40, 140, 34)));
  }
}

// The dialogs take a strip's cells as wide as it is high, in pixels: at
// scales other than 100 % each cell is drawn in a layer of its own, so that
// every one is the scaled cell size wide.
template <typename DrawCell>
Picture Strip(int cells, int cell, DrawCell draw) {
  const int side = ScaledPixels(cell, DrawingDpi());
  Picture strip(side * cells, side);
  for (int i = 0; i < cells; ++i) {
    Layer l(cell, cell);
    draw(l, i);
    Picture p = l.Flatten(Matte(), false);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) std::copy_n(p.At(x, y), 3, strip.At(i * side + x, y));
  }
  return strip;
}

Layer CheckStrip() {
  Layer l(52, 13);
  for (int cell = 0; cell < 4; ++cell) CheckCell(l, cell * 13, cell % 2 == 1, cell >= 2);
  return l;
}

Picture CheckStripPicture() {
  if (DrawingDpi() == 96) return CheckStrip().Flatten(Matte(), false);
  return Strip(4, 13, [](Layer& l, int cell) { CheckCell(l, 0, cell % 2 == 1, cell >= 2); });
}

// An eight-ray star: long rays on the axes, shorter ones on the diagonals.
Shape EightRayStar(float cx, float cy, float longRay, float shortRay, float waist) {
  std::vector<Point> pts;
  for (int i = 0; i < 16; ++i) {
    float a = -kPi / 2 + kPi * i / 8;
    float r = (i % 2 == 1) ? waist : ((i / 2) % 2 == 0 ? longRay : shortRay);
    pts.push_back(Point{cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return Polygon(pts);
}

void StarCell(Layer& l, int x0, bool darkTile, bool pressed) {
  float x = static_cast<float>(x0);
  Shape tile = RoundedBox(x, 0, x + 22, 22, 0);
  Shape face = RoundedBox(x + 1, 1, x + 21, 21, 0);
  float off = pressed ? 0.7f : 0;
  float cx = x + 11 + off, cy = 11 + off;
  if (darkTile) {
    l.Paint(tile, Rgb8(36, 8, 6));
    l.Paint(face, Radial(Point{x + 9, 8}, 15, pressed ? Rgb8(104, 28, 18) : Rgb8(130, 36, 22),
                         Rgb8(52, 10, 8)));
    l.PaintSoft(Circle(cx, cy, 2.0f), 4, Rgb8(255, 170, 110), pressed ? 0.25f : 0.35f);
  } else {
    l.Paint(tile, Rgb8(112, 82, 62));
    l.Paint(face, Radial(Point{x + 9, 8}, 15, pressed ? Rgb8(236, 224, 204) : Rgb8(255, 248, 234),
                         Rgb8(214, 198, 174)));
  }
  if (pressed)  // pressed in: a shadow along the top and left of the face
    l.Paint(Polyline({{x + 1.5f, 20.5f}, {x + 1.5f, 1.5f}, {x + 20.5f, 1.5f}}, 1.0f),
            darkTile ? Rgb8(20, 4, 4) : Rgb8(150, 128, 104), 0.8f);
  else
    l.Bevel(face, 2.0f, 0.25f, 0.25f);
  Shape star = EightRayStar(cx, cy, 8.8f, 6.6f, 2.9f);
  if (darkTile) {
    l.Paint(star, Rgb8(254, 250, 240));
  } else {
    l.PaintSoft(Translate(star, 0.4f, 0.8f), 1.0f, Rgb8(120, 90, 60), 0.35f);
    l.Paint(star, Rgb8(16, 10, 8));
  }
}

Layer ModeStrip() {
  Layer l(88, 22);
  for (int cell = 0; cell < 4; ++cell) StarCell(l, cell * 22, cell < 2, cell % 2 == 1);
  return l;
}

Picture ModeStripPicture() {
  if (DrawingDpi() == 96) return ModeStrip().Flatten(Matte(), false);
  return Strip(4, 22, [](Layer& l, int cell) { StarCell(l, 0, cell < 2, cell % 2 == 1); });
}

Layer ProgressCell() {
  // Eleven pixels of bar and one transparent column, so cells stand apart.
  Layer l(12, 5);
  Shape bar = RoundedBox(0, 0, 11, 5, 1.2f);
  l.Paint(bar, Linear(Point{0, 0}, Rgb8(255, 196, 104), Point{0, 5}, Rgb8(196, 82, 8)));
  l.PaintFaded(RoundedBox(0.5f, 0.5f, 10.5f, 2.2f, 0.8f), Rgb8(255, 240, 200), Point{0, 0}, 0.7f,
               Point{0, 2.2f}, 0.1f);
  return l;
}

// A round glossy button filling a w x h picture, with its shadow.
Layer RoundButton(int w, int h, const Tint& tint, Shape* bodyOut = nullptr) {
  Layer l(w, h);
  float r = std::min(w, h) / 2.0f - 0.9f;
  float cx = w / 2.0f - 0.4f, cy = h / 2.0f - 0.6f;
  Shape body = Circle(cx, cy, r);
  CastShadow(l, body, 0.5f, 0.8f, 1.2f, 0.45f);
  GlossyBody(l, body, tint, std::max(1.0f, r * 0.09f));
  if (bodyOut) *bodyOut = body;
  return l;
}

Layer ResetButton() {
  Layer l = RoundButton(25, 25, kRed);
  TextStyle style{1.6f, 2.3f, 0};
  float w = TextWidth("R", style), h = CapHeight(style);
  PaintSymbol(l, TextShape("R", 12.1f - w / 2, 11.9f - h / 2, style));
  return l;
}

Layer HelpButton() {
  Layer l = RoundButton(24, 24, kBlue);
  TextStyle style{1.55f, 2.3f, 0};
  float w = TextWidth("?", style), h = CapHeight(style);
  PaintSymbol(l, TextShape("?", 11.6f - w / 2, 11.4f - h / 2, style));
  return l;
}

Layer CancelButton() {
  Layer l = RoundButton(38, 37, kRed);
  float cx = 18.6f, cy = 17.9f, a = 6.6f;
  Shape cross = Union(Capsule({cx - a, cy - a}, {cx + a, cy + a}, 4.4f),
                      Capsule({cx - a, cy + a}, {cx + a, cy - a}, 4.4f));
  PaintSymbol(l, cross);
  return l;
}

Layer ApplyButton() {
  Layer l = RoundButton(37, 37, kGreen);
  Shape tick = Polyline({{10.6f, 18.6f}, {16.0f, 24.0f}, {26.4f, 11.6f}}, 4.6f);
  PaintSymbol(l, tick, kSymbolWhite, 0.5f);
  return l;
}

// The undo arrow: a thick shaft that leaves the head going right, turns down
// and back along a half circle; `mirror` gives the redo arrow.
Layer CurvedArrow(bool mirror) {
  Layer l(25, 17);
  auto P = [mirror](float x, float y) { return Point{mirror ? 25 - x : x, y}; };
  const float y = 5.8f, r = 4.1f;
  std::vector<Point> shaft{P(8.5f, y), P(15.5f, y)};
  for (Point p : ArcPoints(15.5f, y + r, r, -kPi / 2, kPi / 2, 16)) shaft.push_back(P(p.x, p.y));
  shaft.push_back(P(10.0f, y + 2 * r));
  Shape stroke = Polyline(shaft, 3.2f);
  Shape head = Polygon({P(1.6f, y), P(9.8f, y - 4.2f), P(9.8f, y + 4.2f)});
  Shape arrow = Union(stroke, Offset(head, 0.4f));
  CastShadow(l, arrow, 0.5f, 0.8f, 1.0f, 0.4f);
  l.Paint(Offset(arrow, 1.0f), kOrange.outline);
  l.Paint(arrow, Linear(Point{0, 0}, kOrange.light, Point{0, 16}, kOrange.deep));
  l.PaintFaded(arrow, Rgb8(255, 250, 230), Point{0, 0}, 0.45f, Point{0, 8}, 0.0f);
  l.Bevel(arrow, 1.4f, 0.3f, 0.3f);
  return l;
}

Layer RandomButton() {
  Layer l(25, 25);
  float cx = 12.1f, cy = 11.9f, r = 10.6f;
  Shape diamond = Offset(Polygon({{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}), 1.2f);
  CastShadow(l, diamond, 0.5f, 0.8f, 1.2f, 0.45f);
  GlossyBody(l, diamond, kOrange, 1.0f);
  const float s = 4.6f;
  for (Point p : std::vector<Point>{{cx, cy}, {cx, cy - s}, {cx + s, cy}, {cx, cy + s}, {cx - s, cy}}) {
    l.PaintSoft(Circle(p.x + 0.3f, p.y + 0.6f, 1.3f), 0.8f, Rgb8(255, 230, 190), 0.5f);
    l.Paint(Circle(p.x, p.y, 1.6f), Rgb8(14, 8, 6));
  }
  return l;
}

Layer ExportButton() {
  Layer l(37, 20);
  // The floppy disk on the right.
  Shape disk = Polygon({{19.5f, 1}, {33.5f, 1}, {36, 3.5f}, {36, 19}, {19.5f, 19}});
  CastShadow(l, disk, 0.5f, 0.7f, 1.0f, 0.4f);
  l.Paint(disk, Rgb8(22, 30, 48));
  l.Paint(Offset(disk, -1), Linear(Point{20, 1}, Rgb8(84, 100, 136), Point{36, 19}, Rgb8(40, 50, 76)));
  l.Bevel(Offset(disk, -1), 1.5f, 0.3f, 0.3f);
  l.Paint(RoundedBox(23, 1.5f, 32, 7.5f, 0.6f), Linear(Point{0, 1}, Rgb8(230, 234, 240), Point{0, 8}, Rgb8(160, 168, 180)));
  l.Paint(RoundedBox(28, 2.5f, 30.5f, 6.5f, 0.4f), Rgb8(40, 48, 66));
  l.Paint(RoundedBox(22, 10, 34, 18.5f, 0.8f), Rgb8(246, 242, 232));
  for (float y : {12.5f, 14.5f, 16.5f}) l.Paint(Capsule({23.8f, y}, {32.2f, y}, 0.7f), Rgb8(150, 140, 126));
  // The green arrow pointing at it.
  Shape arrow = Union(RoundedBox(1, 7.5f, 12, 12.5f, 1.0f), Polygon({{10.5f, 3.5f}, {18.2f, 10}, {10.5f, 16.5f}}));
  CastShadow(l, arrow, 0.5f, 0.8f, 1.0f, 0.4f);
  l.Paint(Offset(arrow, 0.9f), kGreen.outline);
  l.Paint(arrow, Linear(Point{0, 3}, kGreen.light, Point{0, 17}, kGreen.deep));
  l.PaintFaded(arrow, Rgb8(255, 255, 240), Point{0, 3}, 0.4f, Point{0, 10}, 0.0f);
  return l;
}

// An orange pill with a word, for the save dialog.
Layer Pill(int w, const char* word) {
  Layer l(w, 20);
  Shape pill = RoundedBox(0.5f, 0.5f, w - 1.0f, 18.8f, 9.1f);
  CastShadow(l, pill, 0.4f, 0.7f, 1.0f, 0.45f);
  GlossyBody(l, pill, kOrange, 1.0f);
  TextStyle style{1, 1.05f, 0.2f};
  float tw = TextWidth(word, style);
  float left = std::round((w - 0.5f - tw) / 2);
  Shape text = TextShape(word, left, 6, style);
  l.Paint(Translate(text, 0, 1), Rgb8(255, 220, 160), 0.45f);
  l.Paint(text, kInk);
  return l;
}

}  // namespace

std::vector<SkinBitmap> PluginBitmaps() {
  std::vector<SkinBitmap> list;
  list.push_back(SkinBitmap{117, Module::Plugin, 24, Keying::Opaque,
                            "seamless pale beige marbled texture", Texture()});
  list.push_back(Opaque(121, "orange slider thumb, light top left to dark bottom right", Thumb()));
  SkinBitmap check{128, Module::Plugin, 24, Keying::Opaque,
                   "check box: empty, empty pressed, ticked, ticked pressed", CheckStripPicture()};
  check.sharedWithSetup = true;
  list.push_back(check);
  list.push_back(SkinBitmap{250, Module::Plugin, 24, Keying::Opaque,
                            "mode toggle: white star on dark, pressed; black star on light, pressed",
                            ModeStripPicture()});
  list.push_back(Keyed(130, 24, "orange progress bar segment", ProgressCell()));
  list.push_back(Keyed(248, 24, "round red button with a white R", ResetButton()));
  list.push_back(Keyed(200, 24, "orange arrow curving to the left", CurvedArrow(false)));
  list.push_back(Keyed(201, 24, "orange arrow curving to the right", CurvedArrow(true)));
  list.push_back(Keyed(215, 24, "round blue button with a white question mark", HelpButton()));
  list.push_back(Keyed(211, 24, "orange diamond with five black dots", RandomButton()));
  list.push_back(Keyed(235, 24, "round red button with a white cross", CancelButton()));
  list.push_back(Keyed(202, 24, "round green button with a white tick", ApplyButton()));
  list.push_back(Keyed(237, 24, "green arrow pointing at a floppy disk", ExportButton()));
  list.push_back(Keyed(203, 8, "orange pill lettered Cancel", Pill(58, "Cancel")));
  list.push_back(Keyed(204, 8, "orange pill lettered Delete", Pill(56, "Delete")));
  list.push_back(Keyed(205, 8, "orange pill lettered Save", Pill(47, "Save")));
  return list;
}

}  // namespace skin
