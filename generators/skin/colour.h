// Colours of the skin painter: floating-point RGB on the 0..255 scale.
#pragma once

#include <algorithm>
#include <cstdint>

namespace skin {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

constexpr Rgb Rgb8(int r, int g, int b) {
  return Rgb{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

inline Rgb Mix(Rgb a, Rgb b, float t) {
  return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb Scaled(Rgb a, float k) { return Rgb{a.r * k, a.g * k, a.b * k}; }

inline float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

inline float SmoothStep(float e0, float e1, float v) {
  float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

inline uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v + 0.5f)));
}

}  // namespace skin
