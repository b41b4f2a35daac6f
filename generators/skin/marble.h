// The pale beige marbled texture that backs both plug-in dialogs. It is built
// only from noise that repeats over the tile, so tiled copies join seamlessly.
#pragma once

#include "generators/skin/colour.h"
#include "generators/skin/layer.h"

namespace skin {

// Marble colour at (x, y) for a texture repeating every `period` pixels.
Rgb MarbleColour(float x, float y, int period);

// A width x height layer of marble repeating every `period` pixels.
Layer MarbleLayer(int width, int height, int period);

// The average colour of one tile of the marble: the background that keyed
// pictures of the plug-in are blended against.
Rgb MarbleAverage(int period);

}  // namespace skin
