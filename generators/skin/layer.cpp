#include "generators/skin/layer.h"

#include <algorithm>
#include <cmath>

namespace skin {

Shader Solid(Rgb c) {
  return [c](float, float) { return c; };
}

Shader Linear(Point p0, Rgb c0, Point p1, Rgb c1) {
  float dx = p1.x - p0.x, dy = p1.y - p0.y;
  float len2 = dx * dx + dy * dy;
  return [=](float x, float y) {
    float t = len2 > 0 ? ((x - p0.x) * dx + (y - p0.y) * dy) / len2 : 0;
    return Mix(c0, c1, Clamp01(t));
  };
}

Shader Radial(Point centre, float radius, Rgb c0, Rgb c1) {
  return [=](float x, float y) {
    return Mix(c0, c1, Clamp01(std::hypot(x - centre.x, y - centre.y) / radius));
  };
}

namespace {
int drawingDpi = 96;
}

int ScaledPixels(int units, int dpi) {
  // MulDiv's rounding, half away from zero.
  const long long scaled = static_cast<long long>(units) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

int DrawingDpi() { return drawingDpi; }

ScopedDrawingDpi::ScopedDrawingDpi(int dpi) : previous_(drawingDpi) { drawingDpi = dpi; }
ScopedDrawingDpi::~ScopedDrawingDpi() { drawingDpi = previous_; }

Layer::Layer(int width, int height)
    : dpi_(drawingDpi),
      scale_(static_cast<float>(drawingDpi) / 96.0f),
      width_(ScaledPixels(width, drawingDpi)),
      height_(ScaledPixels(height, drawingDpi)),
      px_(static_cast<size_t>(width_) * height_) {}

void Layer::Blend(int x, int y, Rgb c, float alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
  alpha = std::min(alpha, 1.0f);
  Px& p = At(x, y);
  float k = 1 - alpha;
  p.r = c.r * alpha + p.r * k;
  p.g = c.g * alpha + p.g * k;
  p.b = c.b * alpha + p.b * k;
  p.a = alpha + p.a * k;
}

void Layer::Fill(Rgb c) {
  for (Px& p : px_) p = Px{c.r, c.g, c.b, 1};
}

// fn gets the pixel and its centre in units; distances from shapes are in
// units and are measured in pixels by multiplying with the scale.
template <typename Fn>
void Layer::ForBox(const Box& b, Fn fn) {
  const float s = scale_;
  int x0 = std::max(0, static_cast<int>(std::floor(b.left * s)));
  int y0 = std::max(0, static_cast<int>(std::floor(b.top * s)));
  int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(b.right * s)));
  int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(b.bottom * s)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) fn(x, y, (x + 0.5f) / s, (y + 0.5f) / s);
}

void Layer::Paint(const Shape& shape, const Shader& colour, float opacity) {
  ForBox(shape.bounds, [&](int x, int y, float cx, float cy) {
    float cover = Clamp01(0.5f - shape.distance(cx, cy) * scale_);
    if (cover > 0) Blend(x, y, colour(cx, cy), cover * opacity);
  });
}

void Layer::PaintFaded(const Shape& shape, Rgb colour, Point p0, float a0, Point p1, float a1) {
  float dx = p1.x - p0.x, dy = p1.y - p0.y;
  float len2 = dx * dx + dy * dy;
  ForBox(shape.bounds, [&](int x, int y, float cx, float cy) {
    float cover = Clamp01(0.5f - shape.distance(cx, cy) * scale_);
    if (cover <= 0) return;
    float t = len2 > 0 ? Clamp01(((cx - p0.x) * dx + (cy - p0.y) * dy) / len2) : 0;
    Blend(x, y, colour, cover * (a0 + (a1 - a0) * t));
  });
}

void Layer::PaintSoft(const Shape& shape, float softness, Rgb colour, float opacity) {
  ForBox(shape.bounds.Grown(softness + 1), [&](int x, int y, float cx, float cy) {
    float d = shape.distance(cx, cy) * scale_;
    float cover = 1 - SmoothStep(-0.5f, softness * scale_, d);
    if (cover > 0) Blend(x, y, colour, cover * opacity);
  });
}

void Layer::Bevel(const Shape& shape, float width, float light, float shade) {
  const float lx = -0.70710678f, ly = -0.70710678f;  // towards the light, top left
  const float e = 0.5f / scale_;
  width *= scale_;
  ForBox(shape.bounds, [&](int x, int y, float cx, float cy) {
    float d = shape.distance(cx, cy) * scale_;
    float cover = Clamp01(0.5f - d);
    if (cover <= 0 || -d > width) return;
    float gx = shape.distance(cx + e, cy) - shape.distance(cx - e, cy);
    float gy = shape.distance(cx, cy + e) - shape.distance(cx, cy - e);
    float gl = std::hypot(gx, gy);
    if (gl < 1e-6f) return;
    float facing = (gx * lx + gy * ly) / gl;  // outward normal towards the light
    float depth = 1 - Clamp01(-d / width);
    float amount = facing * depth * depth;
    if (amount > 0)
      Blend(x, y, Rgb8(255, 255, 255), amount * light * cover);
    else
      Blend(x, y, Rgb8(0, 0, 0), -amount * shade * cover);
  });
}

void Layer::Over(const Layer& top, int unitDx, int unitDy) {
  const int dx = ScaledPixels(unitDx, dpi_), dy = ScaledPixels(unitDy, dpi_);
  for (int y = 0; y < top.height_; ++y)
    for (int x = 0; x < top.width_; ++x) {
      int tx = x + dx, ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
      const Px& s = top.At(x, y);
      Px& p = At(tx, ty);
      float k = 1 - s.a;
      p.r = s.r + p.r * k;
      p.g = s.g + p.g * k;
      p.b = s.b + p.b * k;
      p.a = s.a + p.a * k;
    }
}

Picture Layer::Flatten(Rgb matte, bool keyed, float keyThreshold) const {
  Picture out(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const Px& p = At(x, y);
      uint8_t* o = out.At(x, y);
      if (keyed && p.a < keyThreshold) {
        o[0] = o[1] = o[2] = 255;
        continue;
      }
      float k = 1 - p.a;
      o[0] = ToByte(p.r + matte.r * k);
      o[1] = ToByte(p.g + matte.g * k);
      o[2] = ToByte(p.b + matte.b * k);
      if (o[0] == 255 && o[1] == 255 && o[2] == 255) o[2] = 254;  // white is reserved for the key
    }
  return out;
}

PictureRgba Layer::ToRgba() const {
  PictureRgba out(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const Px& p = At(x, y);
      uint8_t* o = out.At(x, y);
      float a = Clamp01(p.a);
      o[3] = ToByte(a * 255);
      if (o[3] == 0) {
        o[0] = o[1] = o[2] = 0;
        continue;
      }
      o[0] = ToByte(p.r / a);
      o[1] = ToByte(p.g / a);
      o[2] = ToByte(p.b / a);
    }
  return out;
}

}  // namespace skin
