#include "generators/skin/noise.h"

#include <cmath>
#include <initializer_list>

namespace skin {

uint32_t Hash(uint32_t seed, int32_t a, int32_t b, int32_t c) {
  uint32_t h = seed * 0x9E3779B1u;
  for (uint32_t v : {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)}) {
    h ^= v + 0x7F4A7C15u + (h << 6) + (h >> 2);
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
  }
  return h;
}

float HashUnit(uint32_t seed, int32_t a, int32_t b, int32_t c) {
  return (Hash(seed, a, b, c) >> 8) * (1.0f / 16777216.0f);
}

namespace {

int Wrap(int v, int n) { return ((v % n) + n) % n; }

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float Corner(uint32_t seed, int ix, int iy, int cells, float fx, float fy) {
  float angle = HashUnit(seed, Wrap(ix, cells), Wrap(iy, cells)) * 6.2831853f;
  return std::cos(angle) * fx + std::sin(angle) * fy;
}

}  // namespace

float PeriodicNoise(uint32_t seed, float x, float y, float period, int cells) {
  float u = x / period * cells, v = y / period * cells;
  float fu = std::floor(u), fv = std::floor(v);
  int ix = static_cast<int>(fu), iy = static_cast<int>(fv);
  float tx = u - fu, ty = v - fv;
  float n00 = Corner(seed, ix, iy, cells, tx, ty);
  float n10 = Corner(seed, ix + 1, iy, cells, tx - 1, ty);
  float n01 = Corner(seed, ix, iy + 1, cells, tx, ty - 1);
  float n11 = Corner(seed, ix + 1, iy + 1, cells, tx - 1, ty - 1);
  float sx = Fade(tx), sy = Fade(ty);
  float top = n00 + (n10 - n00) * sx, bottom = n01 + (n11 - n01) * sx;
  return (top + (bottom - top) * sy) * 1.41421356f;
}

float PeriodicFractal(uint32_t seed, float x, float y, float period, int cells, int octaves,
                      float gain) {
  float sum = 0, amplitude = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * PeriodicNoise(seed + 101u * o, x, y, period, cells << o);
    norm += amplitude;
    amplitude *= gain;
  }
  return sum / norm;
}

}  // namespace skin
