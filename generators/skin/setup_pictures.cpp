// The setup program's bitmaps. Its window is exactly the 600 x 320
// background: artwork above, a light band behind the prompt, the product row
// and the folder list, and a dark strip at the bottom for the white hint line
// and the buttons. The completion picture covers the upper 298 rows after the
// installation, so it repeats the frame and the top of the dark strip.

#include <cmath>

#include "generators/skin/fibres.h"
#include "generators/skin/look.h"
#include "generators/skin/marble.h"
#include "generators/skin/skin.h"

namespace skin {
namespace {

const int kWidth = 600, kHeight = 320;
const float kBandTop = 228, kBandBottom = 291;  // prompt at 238, folder list 260-281
const float kStripTop = 293;                    // hint line from 301, buttons from 299
const Rgb kStripTopColour = Rgb8(58, 64, 76), kStripBottomColour = Rgb8(34, 38, 46);
const Rgb kFrameOuter = Rgb8(84, 100, 122), kFrameInner = Rgb8(150, 166, 188);

Rgb StripColourAt(float y) {
  return Mix(kStripTopColour, kStripBottomColour, Clamp01((y - kStripTop) / (kHeight - kStripTop)));
}

// Artwork, frame and dark strip: what the background and the completion
// picture have in common.
Layer Backdrop() {
  Layer l(kWidth, kHeight);
  // A pixel's unit position: its own coordinate at 100 %.
  auto unit = [&l](int pixel) {
    return l.Dpi() == 96 ? static_cast<float>(pixel) : (pixel + 0.5f) / l.Scale() - 0.5f;
  };
  for (int y = 0; y < l.Height(); ++y)
    for (int x = 0; x < l.Width(); ++x) {
      float t = std::hypot((unit(x) - 420.0f) / 600, (unit(y) - 110.0f) / 320);
      Rgb c = Mix(Rgb8(66, 34, 18), Rgb8(18, 12, 12), Clamp01(t * 1.6f));
      l.At(x, y) = Layer::Px{c.r, c.g, c.b, 1};
    }
  FibreStyle fibres;
  fibres.seed = 7;
  fibres.count = 2800;
  fibres.length = 80;
  fibres.gain = 0.1f;
  fibres.vortices = {{430, 118, 150, 2.5f}, {138, 206, 120, -2.0f}};
  fibres.palette = {Rgb8(140, 36, 10), Rgb8(226, 96, 18), Rgb8(255, 164, 50), Rgb8(255, 220, 140)};
  PaintFibres(l, Box{0, 0, kWidth, kStripTop}, fibres);

  Shape strip = RoundedBox(0, kStripTop, kWidth, kHeight + 4, 0);
  l.Paint(strip, [](float, float y) { return StripColourAt(y); });
  l.Paint(RoundedBox(0, kStripTop, kWidth, kStripTop + 1, 0), Rgb8(110, 120, 136));

  Shape outer = Subtract(RoundedBox(0, 0, kWidth, kHeight, 0), RoundedBox(2, 2, kWidth - 2, kHeight - 2, 0));
  Shape inner = Subtract(RoundedBox(1, 1, kWidth - 1, kHeight - 1, 0), RoundedBox(2, 2, kWidth - 2, kHeight - 2, 0));
  l.Paint(outer, kFrameOuter);
  l.Paint(inner, kFrameInner);
  return l;
}

// The marble, softened towards cream so text over it reads easily.
Rgb CalmMarble(float x, float y) {
  return Mix(MarbleColour(std::fmod(x, 300), std::fmod(y, 300), 300), Rgb8(240, 232, 218), 0.45f);
}

// A light, translucent panel with a thin bright edge and a soft shadow.
void Panel(Layer& l, const Shape& panel, float opacity) {
  CastShadow(l, panel, 0, 1.5f, 4, 0.5f);
  l.Paint(panel, CalmMarble, opacity);
  l.Paint(Subtract(panel, Offset(panel, -1)), Rgb8(255, 248, 232), 0.6f);
}

void LinkPanel(Layer& l) { Panel(l, RoundedBox(448, 13, 590, 41, 5), 0.78f); }

Layer Background() {
  Layer l = Backdrop();
  TextStyle title{6, 5.2f, 1};
  Shape name = TextShape("Torquel", 28, 26, title);
  l.PaintSoft(Translate(name, 1.5f, 2.5f), 5, Rgb8(0, 0, 0), 0.6f);
  l.Paint(name, Linear(Point{0, 26}, Rgb8(255, 244, 222), Point{0, 68}, Rgb8(255, 196, 112)));
  TextStyle sub{2, 1.8f, 1.2f};
  Shape tag = TextShape("SETUP", 31, 82, sub);
  l.PaintSoft(Translate(tag, 1, 1.5f), 2, Rgb8(0, 0, 0), 0.6f);
  l.Paint(tag, Rgb8(255, 190, 110));
  LinkPanel(l);
  // The band runs the full width inside the frame.
  Shape band = RoundedBox(2, kBandTop, kWidth - 2, kBandBottom, 0);
  l.PaintSoft(Translate(band, 0, -1), 5, Rgb8(0, 0, 0), 0.45f);
  l.Paint(band, CalmMarble, 0.94f);
  l.Paint(RoundedBox(2, kBandTop, kWidth - 2, kBandTop + 1, 0), Rgb8(255, 246, 226), 0.8f);
  l.Paint(RoundedBox(2, kBandBottom - 1, kWidth - 2, kBandBottom, 0), Rgb8(150, 128, 100), 0.6f);
  return l;
}

Layer Completion() {
  Layer full = Backdrop();
  LinkPanel(full);
  Shape panel = RoundedBox(40, 72, 560, 238, 10);
  Panel(full, panel, 0.95f);
  // A green badge with a tick beside the message.
  const float bx = 98, by = 132;
  Shape badge = Circle(bx, by, 30);
  CastShadow(full, badge, 0.8f, 1.5f, 2.5f, 0.5f);
  GlossyBody(full, badge, kGreen, 2);
  PaintSymbol(full, Polyline({{bx - 14, by + 1}, {bx - 3.5f, by + 11.5f}, {bx + 15, by - 12}}, 7.5f),
              kSymbolWhite, 0.5f);

  const float left = 150;
  TextStyle head{3.2f, 3.1f, 0.6f};
  Shape line1 = TextShape("Installation complete", left, 98, head);
  full.PaintSoft(Translate(line1, 0.5f, 1.2f), 1.2f, Rgb8(255, 250, 240), 0.6f);
  full.Paint(line1, kInk);
  TextStyle body{1.8f, 1.7f, 0.6f};
  Rgb text = Rgb8(64, 40, 28);
  full.Paint(TextShape("Torquel is now in your plug-ins folder.", left, 146, body), text);
  full.Paint(TextShape("Please restart your image editor", left, 174, body), text);
  full.Paint(TextShape("to start using the filter.", left, 194, body), text);

  Layer cut(kWidth, 298);
  cut.Over(full);
  return cut;
}

Layer Button(int w, const char* word) {
  Layer l(w, 19);
  Shape body = RoundedBox(0.5f, 0.5f, w - 1.0f, 18, 4.5f);
  CastShadow(l, body, 0.4f, 0.7f, 1.0f, 0.5f);
  GlossyBody(l, body, kOrange, 1.0f);
  TextStyle style{1, 1.15f, 1.0f};
  float tw = TextWidth(word, style);
  Shape text = TextShape(word, std::round((w - 0.5f - tw) / 2), 5.5f, style);
  l.Paint(Translate(text, 0, 1), Rgb8(255, 220, 160), 0.45f);
  l.Paint(text, kInk);
  return l;
}

Layer Indicator(const Tint& tint, const char* digits) {
  Layer l(20, 19);
  Shape body = RoundedBox(0.5f, 0.5f, 19, 18, 3.5f);
  CastShadow(l, body, 0.4f, 0.6f, 0.8f, 0.4f);
  GlossyBody(l, body, tint, 1.0f, 0.25f);
  TextStyle style{1, 1.5f, 0.2f};
  float tw = TextWidth(digits, style);
  PaintSymbol(l, TextShape(digits, std::round((19.5f - tw) / 2), 5.5f, style), kSymbolWhite, 0.6f);
  return l;
}

SkinBitmap Setup(int id, Keying keying, const char* shows, const Layer& layer, Rgb matte) {
  return SkinBitmap{id, Module::Setup, 24, keying, shows, layer.Flatten(matte, keying == Keying::Keyed)};
}

}  // namespace

std::vector<SkinBitmap> SetupBitmaps() {
  Rgb strip = StripColourAt(309);
  Rgb band = Mix(MarbleAverage(300), Rgb8(34, 20, 14), 0.07f);
  std::vector<SkinBitmap> list;
  list.push_back(Setup(222, Keying::Opaque,
                       "window background: artwork, frame, link panel, light band, dark strip",
                       Background(), strip));
  list.push_back(Setup(219, Keying::Keyed, "button lettered INSTALL", Button(60, "INSTALL"), strip));
  list.push_back(Setup(203, Keying::Keyed, "button lettered CANCEL", Button(58, "CANCEL"), strip));
  list.push_back(Setup(220, Keying::Keyed, "button lettered FINISH", Button(60, "FINISH"), strip));
  list.push_back(Setup(224, Keying::Keyed, "green square with the digits 32", Indicator(kGreen, "32"), band));
  list.push_back(Setup(225, Keying::Keyed, "orange square with the digits 64", Indicator(kOrange, "64"), band));
  list.push_back(Setup(213, Keying::Opaque, "completion picture: installed, restart the image editor",
                       Completion(), strip));
  return list;
}

}  // namespace skin
