// Glowing fibres that swirl around a few twisting centres: the artwork of the
// installer's pictures and of the program icon, in the spirit of what the
// filter makes of a photo. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <vector>

#include "generators/skin/colour.h"
#include "generators/skin/layer.h"

namespace skin {

struct Vortex {
  float x, y;      // centre in pixels
  float radius;    // reach of the twist
  float strength;  // positive turns clockwise on screen
};

struct FibreStyle {
  uint32_t seed = 1;
  int count = 1500;          // number of fibres
  float length = 90;         // typical fibre length in pixels
  float width = 0.9f;        // splat radius in pixels
  float gain = 0.05f;        // light added per step
  float flowScale = 180;     // size of the flow's wandering, pixels
  std::vector<Vortex> vortices;
  std::vector<Rgb> palette;  // fibre colours, picked by a slow noise
};

// Adds fibres of light over what the layer holds in the box (left, top, right,
// bottom), leaving the layer opaque where it was.
void PaintFibres(Layer& layer, const Box& area, const FibreStyle& style);

}  // namespace skin
