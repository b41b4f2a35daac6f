#include "generators/skin/look.h"

#include <algorithm>

namespace skin {

const Tint kOrange{Rgb8(255, 204, 120), Rgb8(243, 138, 32), Rgb8(186, 78, 8), Rgb8(112, 40, 6)};
const Tint kRed{Rgb8(255, 128, 104), Rgb8(220, 50, 34), Rgb8(148, 18, 12), Rgb8(86, 8, 6)};
const Tint kGreen{Rgb8(170, 232, 120), Rgb8(80, 170, 52), Rgb8(34, 108, 28), Rgb8(18, 64, 16)};
const Tint kBlue{Rgb8(140, 196, 255), Rgb8(56, 128, 214), Rgb8(24, 72, 156), Rgb8(12, 40, 100)};

void CastShadow(Layer& layer, const Shape& shape, float dx, float dy, float softness, float opacity) {
  layer.PaintSoft(Translate(shape, dx, dy), softness, Rgb8(40, 24, 10), opacity);
}

void GlossyBody(Layer& layer, const Shape& body, const Tint& tint, float outline, float sheen) {
  const Box& b = body.bounds;
  float w = b.right - b.left, h = b.bottom - b.top;
  layer.Paint(body, tint.outline);
  Shape inner = Offset(body, -outline);
  layer.Paint(inner, Linear(Point{b.left + w * 0.2f, b.top + h * 0.1f}, tint.base,
                            Point{b.left + w * 0.75f, b.bottom}, tint.deep));
  // Lit from the top left: a warm glow there, the rim bevelled.
  layer.PaintFaded(inner, tint.light, Point{b.left + w * 0.25f, b.top + h * 0.15f}, 0.85f,
                   Point{b.left + w * 0.6f, b.top + h * 0.65f}, 0.0f);
  layer.Bevel(inner, std::max(1.5f, std::min(w, h) * 0.12f), 0.35f, 0.3f);
  // Sheen: the upper part of the body, a little inset, fading downwards.
  Shape upper = Intersection(Offset(inner, -std::max(0.8f, std::min(w, h) * 0.06f)),
                             RoundedBox(b.left - 2, b.top - 2, b.right + 2, b.top + h * 0.52f, 0));
  layer.PaintFaded(upper, Rgb8(255, 255, 255), Point{0, b.top}, sheen, Point{0, b.top + h * 0.52f}, sheen * 0.12f);
}

void PaintSymbol(Layer& layer, const Shape& symbol, Rgb colour, float dropOpacity) {
  layer.PaintSoft(Translate(symbol, 0.3f, 0.9f), 0.8f, Rgb8(60, 10, 4), dropOpacity);
  layer.Paint(symbol, colour);
}

}  // namespace skin
