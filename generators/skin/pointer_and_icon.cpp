// The pointing-hand cursor over links, and the setup program's icon.

#include <cmath>

#include "generators/skin/fibres.h"
#include "generators/skin/look.h"
#include "generators/skin/skin.h"

namespace skin {
namespace {

const float kPi = 3.14159265f;

}  // namespace

PictureRgba PointingHand(int* hotX, int* hotY) {
  // The top of the index finger's outline is the hot spot.
  *hotX = 13;
  *hotY = 10;
  Layer l(32, 32);
  const Rgb black = Rgb8(0, 0, 0);
  Shader skin = Linear(Point{10, 10}, Rgb8(255, 255, 255), Point{24, 30}, Rgb8(222, 222, 222));
  Shape palm = RoundedBox(11, 20, 27.5f, 30, 4);
  Shape thumb = Capsule({7.5f, 21.0f}, {12.5f, 26.5f}, 4.2f);
  Shape base = Union(palm, thumb);
  // Folded fingers from the little one leftwards, each outlined over the one
  // before it; the index finger stands up on top.
  std::vector<Shape> fingers = {Capsule({25.5f, 21.5f}, {25.5f, 25}, 3.6f),
                                Capsule({22.0f, 19.5f}, {22.0f, 25}, 4.0f),
                                Capsule({18.5f, 18.5f}, {18.5f, 25}, 4.0f),
                                Capsule({13.5f, 13.5f}, {13.5f, 25}, 5.0f)};
  Shape all = base;
  for (const Shape& f : fingers) all = Union(all, f);
  l.PaintSoft(Translate(all, 1, 1.3f), 1.2f, black, 0.35f);
  l.Paint(Offset(base, 1), black);
  l.Paint(base, skin);
  for (const Shape& f : fingers) {
    l.Paint(Offset(f, 1), black);
    l.Paint(f, skin);
  }
  // Below the knuckles the fingers merge into the palm again.
  l.Paint(Intersection(palm, RoundedBox(11, 24, 27.5f, 30, 0)), skin);
  l.Paint(Intersection(Offset(thumb, -0.2f), RoundedBox(0, 0, 12, 32, 0)), skin);
  return l.ToRgba();
}

std::vector<PictureRgba> SetupIcon() {
  std::vector<PictureRgba> images;
  for (int size : {32, 16}) {
    float s = size / 32.0f;
    Layer l(size, size);
    Shape tile = RoundedBox(0.5f * s + 0.5f, 0.5f * s + 0.5f, size - 0.5f, size - 0.5f, 7 * s);
    l.Paint(tile, Rgb8(40, 16, 8));
    l.Paint(Offset(tile, -1), Radial(Point{13 * s, 11 * s}, 24 * s, Rgb8(84, 34, 12), Rgb8(26, 10, 6)));
    if (size >= 32) {
      FibreStyle f;
      f.seed = 21;
      f.count = 420;
      f.length = 26;
      f.width = 0.75f;
      f.gain = 0.035f;
      f.flowScale = 30;
      f.vortices = {{16, 16, 13, 4}};
      f.palette = {Rgb8(150, 50, 10), Rgb8(240, 110, 20), Rgb8(255, 190, 80)};
      Layer fibres(size, size);
      fibres.Paint(Offset(tile, -1), Rgb8(0, 0, 0));
      PaintFibres(fibres, Box{0, 0, 32, 32}, f);
      // Keep the fibres' light only inside the tile.
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          float cover = Clamp01(0.5f - Offset(tile, -1).distance(x + 0.5f, y + 0.5f));
          const Layer::Px& p = fibres.At(x, y);
          float light = std::max({p.r, p.g, p.b}) / 255.0f;
          if (light > 0) l.Blend(x, y, Rgb{p.r / light, p.g / light, p.b / light}, light * cover * 0.9f);
        }
    }
    // Three arms of a spiral, the twist at the heart of the filter.
    for (int arm = 0; arm < 3; ++arm) {
      std::vector<Point> pts;
      for (int i = 0; i <= 24; ++i) {
        float t = i / 24.0f;
        float a = arm * 2 * kPi / 3 + t * 2.2f;
        float r = (2.5f + t * 10.5f) * s;
        pts.push_back(Point{16 * s + r * std::cos(a), 16 * s + r * std::sin(a)});
      }
      Shape armShape = Polyline(pts, size >= 32 ? 2.4f : 1.6f);
      l.PaintSoft(armShape, 2.5f * s, Rgb8(255, 120, 20), 0.35f);
      l.Paint(armShape, Linear(Point{16 * s, 16 * s}, Rgb8(255, 214, 120), pts.back(), Rgb8(250, 150, 40)));
    }
    l.Paint(Circle(16 * s, 16 * s, 2.6f * s), Rgb8(255, 232, 170));
    images.push_back(l.ToRgba());
  }
  return images;
}

}  // namespace skin
