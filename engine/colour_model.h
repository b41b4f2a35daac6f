// The engine's colour model: hue, saturation and value on two integer
// scales. The 8-bit scale has channels 0..255 and a hue wheel of six sectors
// of 256 (0x600); the 12-bit scale has channels 0..4095 and sectors of 4096
// (0x6000). Hues may come in one wheel below zero or above; the conversions
// to RGB wrap them once. Every division truncates toward zero.
#pragma once

#include <cstdint>

struct Hsv {
    int32_t hue;
    int32_t saturation;
    int32_t value;
};

// 8-bit RGB to HSV; hue in -255..1279. Grey and black give hue and
// saturation 0.
Hsv RgbToHsv8(int32_t red, int32_t green, int32_t blue);

// Hue and saturation of a colour on the 12-bit scale (the value is not
// needed); hue in -4095..20479. Grey and black give 0 and 0.
void HueSaturation12(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& saturation);

void HsvToRgb8(int32_t hue, int32_t saturation, int32_t value, int32_t& red, int32_t& green,
               int32_t& blue);
void HsvToRgb12(int32_t hue, int32_t saturation, int32_t value, int32_t& red, int32_t& green,
                int32_t& blue);
