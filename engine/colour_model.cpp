/*
 * Converts between RGB and hue, saturation and value in integers, with one routine for each way
 * that takes the scale as arguments. The way to HSV finds the largest channel and the spread
 * first, and settles black and grey before calling Hue, which divides by the spread. A hue may
 * come out negative; the way back wraps it, so it can be passed on unchanged.
 */
#include "engine/colour_model.h"

namespace {

// Both scales share one shape: a full channel `top` (255 or 4095) and
// sectors of `sector` hue units (256 or 4096).
void HsvToRgb(int32_t top, int32_t sector, int32_t h, int32_t s, int32_t v, int32_t& r, int32_t& g,
              int32_t& b) {
    const int32_t wheel = 6 * sector;
    if (h < 0) h += wheel;
    if (h >= wheel) h -= wheel;
    // With both limited, no product below exceeds 4095 * 4095, which fits in 32 bits.
    if (s < 0) s = 0;
    if (s > top) s = top;
    if (v < 0) v = 0;
    if (v > top) v = top;

    const int32_t index = h / sector;
    const int32_t f = h - index * sector;
    // As f runs from 0 to top, q falls from v to p and t rises from p to v. For 8-bit hue 128,
    // saturation 110 and value 200, p = 200 * 145 / 255 = 113 and t = 200 * 201 / 255 = 157.
    const int32_t p = v * (top - s) / top;
    const int32_t q = v * (top - f * s / top) / top;
    const int32_t t = v * (top - (top - f) * s / top) / top;
    switch (index) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
}

// Hue on a wheel of sectors of `top` hue units (the same unit as the
// channel scale), red at 0, green at 2 * sector, blue at 4 * sector.
int32_t Hue(int32_t top, int32_t sector, int32_t red, int32_t green, int32_t blue, int32_t max,
            int32_t delta) {
    const int32_t r = (max - red) * top / delta;
    const int32_t g = (max - green) * top / delta;
    const int32_t b = (max - blue) * top / delta;
    // The order settles ties: yellow, with red and green both largest, gives 255 here on the 8-bit
    // scale, where the green branch would give 257.
    if (red == max) return b - g;
    if (green == max) return r - b + 2 * sector;
    return g - r + 4 * sector;
}

int32_t Largest(int32_t a, int32_t b, int32_t c) {
    const int32_t ab = a > b ? a : b;
    return ab > c ? ab : c;
}

int32_t Smallest(int32_t a, int32_t b, int32_t c) {
    const int32_t ab = a < b ? a : b;
    return ab < c ? ab : c;
}

}  // namespace

Hsv RgbToHsv8(int32_t red, int32_t green, int32_t blue) {
    const int32_t max = Largest(red, green, blue);
    const int32_t delta = max - Smallest(red, green, blue);
    if (max == 0) return {0, 0, 0};
    if (delta == 0) return {0, 0, max};
    return {Hue(255, 256, red, green, blue, max, delta), delta * 255 / max, max};
}

void HueSaturation12(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& saturation) {
    const int32_t max = Largest(red, green, blue);
    const int32_t delta = max - Smallest(red, green, blue);
    if (max == 0 || delta == 0) {
        hue = 0;
        saturation = 0;
        return;
    }
    saturation = delta * 4095 / max;
    hue = Hue(4095, 4096, red, green, blue, max, delta);
}

void HsvToRgb8(int32_t hue, int32_t saturation, int32_t value, int32_t& red, int32_t& green,
               int32_t& blue) {
    HsvToRgb(255, 256, hue, saturation, value, red, green, blue);
}

void HsvToRgb12(int32_t hue, int32_t saturation, int32_t value, int32_t& red, int32_t& green,
                int32_t& blue) {
    HsvToRgb(4095, 4096, hue, saturation, value, red, green, blue);
}
