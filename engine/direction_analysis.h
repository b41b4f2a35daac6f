// The per-pixel direction analysis: for one pixel, sums the luminance shares
// along the DirectionKernel's rays, picks the four weakest directions and
// derives hue, saturation and texture strength from them.
//
// Reads the context's luminance shares and sharpened colour (as written by
// the sharpening pass) over an image of the kernel's width and height, and
// the kernel's rings and inverted flag. Border pixels (within N of an edge) clamp
// each sample coordinate into the image; interior pixels use the linear
// sample offsets. Reads nothing outside the image.
#pragma once

#include <cstdint>

struct DirectionKernel;
struct RenderContext;

// Analyses pixel (row, col) and leaves hue, saturation and strength in the
// kernel's result fields. Returns 1 (it always produces a result).
int AnalysePixel(RenderContext& context, int32_t row, int32_t col);

// The weighted mean sharpened colour (12-bit scale) along direction j, both
// senses of the ray; (0, 0, 0) for a direction without samples.
void DirectionColour(const RenderContext& context, int32_t row, int32_t col, int32_t j, bool border, int32_t& red,
                     int32_t& green, int32_t& blue);

// Weakly structured pixels get up to twice their saturation; from a
// strength above 2730 on there is no boost. Result at most 4095.
int32_t BoostSaturation(int32_t saturation, int32_t strength);

// True when (row, col) lies within N of an edge of the kernel's image.
bool IsBorderPixel(const DirectionKernel& kernel, int32_t row, int32_t col);
