#include "generators/skin/marble.h"

#include <cmath>

#include "generators/skin/noise.h"

namespace skin {
namespace {

const uint32_t kSeed = 0x7A3B1u;

// Thin lines where sin(phase) crosses zero; `sharpness` narrows them.
float Vein(float phase, float sharpness) {
  return std::pow(1 - std::fabs(std::sin(phase)), sharpness);
}

}  // namespace

Rgb MarbleColour(float x, float y, int period) {
  const float p = static_cast<float>(period);
  const float tau = 6.2831853f;
  float warpA = PeriodicFractal(kSeed + 1, x, y, p, 3, 5, 0.55f);
  float warpB = PeriodicFractal(kSeed + 2, x, y, p, 2, 5, 0.5f);
  float cloud = PeriodicFractal(kSeed + 3, x, y, p, 4, 5, 0.55f);
  // Whole numbers of vein periods across the tile keep the phase periodic.
  float darkVeins = Vein(tau * (1 * x + 2 * y) / p + 3.4f * warpA, 10);
  float fineVeins = Vein(tau * (3 * x - 1 * y) / p + 4.0f * warpB + 1.3f, 26);
  float lightVeins = Vein(tau * (2 * x + 1 * y) / p + 3.0f * warpB + 0.6f, 14);
  float grain = HashUnit(kSeed + 4, static_cast<int>(x), static_cast<int>(y)) - 0.5f;

  Rgb c = Rgb8(234, 224, 206);
  c = Mix(c, cloud > 0 ? Rgb8(244, 237, 224) : Rgb8(221, 207, 184), std::fabs(cloud) * 0.9f);
  c = Mix(c, Rgb8(246, 240, 229), lightVeins * 0.55f);
  c = Mix(c, Rgb8(196, 176, 146), darkVeins * 0.45f);
  c = Mix(c, Rgb8(206, 189, 161), fineVeins * 0.35f);
  return Rgb{c.r + grain * 3.0f, c.g + grain * 3.0f, c.b + grain * 3.0f};
}

namespace {

// The unit position of a pixel's centre, less half a unit: at 100 % the
// pixel's own coordinate, in [0, period).
float PeriodicUnit(const Layer& layer, int pixel, int period) {
  if (layer.Dpi() == 96) return static_cast<float>(pixel % period);
  float u = std::fmod((pixel + 0.5f) / layer.Scale() - 0.5f, static_cast<float>(period));
  return u < 0 ? u + period : u;
}

}  // namespace

Layer MarbleLayer(int width, int height, int period) {
  Layer layer(width, height);
  for (int y = 0; y < layer.Height(); ++y)
    for (int x = 0; x < layer.Width(); ++x) {
      Rgb c = MarbleColour(PeriodicUnit(layer, x, period), PeriodicUnit(layer, y, period), period);
      layer.At(x, y) = Layer::Px{c.r, c.g, c.b, 1};
    }
  return layer;
}

Rgb MarbleAverage(int period) {
  double r = 0, g = 0, b = 0;
  for (int y = 0; y < period; ++y)
    for (int x = 0; x < period; ++x) {
      Rgb c = MarbleColour(static_cast<float>(x), static_cast<float>(y), period);
      r += c.r;
      g += c.g;
      b += c.b;
    }
  double n = static_cast<double>(period) * period;
  return Rgb{static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n)};
}

}  // namespace skin
