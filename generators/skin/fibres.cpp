#include "generators/skin/fibres.h"

#include <cmath>

#include "generators/skin/noise.h"

namespace skin {
namespace {

struct Flow {
  const FibreStyle& style;
  float Angle(float x, float y) const {
    float a = 3.0f * PeriodicFractal(style.seed, x, y, style.flowScale * 8, 8, 3, 0.5f);
    float vx = std::cos(a), vy = std::sin(a);
    for (const Vortex& v : style.vortices) {
      float dx = x - v.x, dy = y - v.y;
      float d = std::hypot(dx, dy) + 1e-3f;
      float w = v.strength * std::exp(-(d * d) / (v.radius * v.radius));
      // Tangential pull, slightly inwards, so fibres spiral into the centre.
      vx += w * (-dy / d - 0.25f * dx / d);
      vy += w * (dx / d - 0.25f * dy / d);
    }
    return std::atan2(vy, vx);
  }
};

Rgb PaletteAt(const FibreStyle& s, float t) {
  if (s.palette.empty()) return Rgb8(255, 160, 60);
  t = Clamp01(t) * (s.palette.size() - 1);
  size_t i = static_cast<size_t>(t);
  if (i + 1 >= s.palette.size()) return s.palette.back();
  return Mix(s.palette[i], s.palette[i + 1], t - i);
}

}  // namespace

void PaintFibres(Layer& layer, const Box& area, const FibreStyle& style) {
  int w = layer.Width(), h = layer.Height();
  std::vector<float> energy(static_cast<size_t>(w) * h * 3, 0);
  Flow flow{style};
  // Fibres run in units; each pixel takes the light at its centre.
  const float scale = layer.Scale();
  auto splat = [&](float x, float y, Rgb c, float k) {
    int x0 = static_cast<int>(std::floor((x - style.width) * scale));
    int x1 = static_cast<int>(std::ceil((x + style.width) * scale));
    int y0 = static_cast<int>(std::floor((y - style.width) * scale));
    int y1 = static_cast<int>(std::ceil((y + style.width) * scale));
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px) {
        if (px < area.left * scale || py < area.top * scale || px >= area.right * scale ||
            py >= area.bottom * scale)
          continue;
        if (px < 0 || py < 0 || px >= w || py >= h) continue;
        float d = std::hypot((px + 0.5f) / scale - x, (py + 0.5f) / scale - y) / style.width;
        if (d >= 1.5f) continue;
        float f = k * std::exp(-2.2f * d * d);
        float* e = &energy[(static_cast<size_t>(py) * w + px) * 3];
        e[0] += c.r * f;
        e[1] += c.g * f;
        e[2] += c.b * f;
      }
  };
  for (int i = 0; i < style.count; ++i) {
    float x = area.left + HashUnit(style.seed + 11, i) * (area.right - area.left);
    float y = area.top + HashUnit(style.seed + 12, i) * (area.bottom - area.top);
    float len = style.length * (0.5f + HashUnit(style.seed + 13, i));
    float tone = 0.5f + 0.5f * PeriodicFractal(style.seed + 14, x, y, 1200, 4, 2, 0.5f) +
                 0.35f * (HashUnit(style.seed + 15, i) - 0.5f);
    Rgb c = PaletteAt(style, tone);
    float bright = 0.4f + 0.9f * HashUnit(style.seed + 16, i);
    int steps = static_cast<int>(len * 2);
    // Trace both ways from the seed so the brightest part is in the middle.
    for (int dir = -1; dir <= 1; dir += 2) {
      float px = x, py = y;
      for (int s = 0; s < steps / 2; ++s) {
        float taper = std::cos(1.5707963f * s / (steps / 2.0f));
        splat(px, py, c, style.gain * bright * taper);
        float a = flow.Angle(px, py);
        px += dir * 0.5f * std::cos(a);
        py += dir * 0.5f * std::sin(a);
      }
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* e = &energy[(static_cast<size_t>(y) * w + x) * 3];
      Layer::Px& p = layer.At(x, y);
      // Light adds up and saturates softly instead of clipping.
      auto add = [](float base, float e) { return base + (255 - base) * (1 - std::exp(-e / 255)); };
      p.r = add(p.r, e[0]);
      p.g = add(p.g, e[1]);
      p.b = add(p.b, e[2]);
    }
}

}  // namespace skin
