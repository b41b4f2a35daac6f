// Deterministic noise that repeats over a whole tile, so textures made from it
// join without a seam. Everything is derived from an integer seed: builds are
// reproducible.
#pragma once

#include <cstdint>

namespace skin {

// A 32-bit integer hash of up to three values.
uint32_t Hash(uint32_t seed, int32_t a, int32_t b = 0, int32_t c = 0);
// A hash spread uniformly over [0, 1).
float HashUnit(uint32_t seed, int32_t a, int32_t b = 0, int32_t c = 0);

// Gradient noise in about [-1, 1] whose lattice has `cells` cells across a
// `period`-pixel tile in both directions; noise(x + period, y) == noise(x, y).
float PeriodicNoise(uint32_t seed, float x, float y, float period, int cells);

// Sum of `octaves` periodic noises, each with twice the cells and about half
// the amplitude of the one before; about [-1, 1].
float PeriodicFractal(uint32_t seed, float x, float y, float period, int cells, int octaves,
                      float gain = 0.5f);

}  // namespace skin
