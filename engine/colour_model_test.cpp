#include "engine/colour_model.h"

#include <gtest/gtest.h>

namespace {

struct HsvCase {
    int32_t h, s, v;
    int32_t r, g, b;
};

TEST(ColourModel, HsvToRgb12) {
    const HsvCase cases[] = {
        {-1, 4095, 4095, 4095, 0, 0},         // wraps to 24575: sector 5, f 4095
        {0, 4095, 4095, 4095, 0, 0},          // red
        {8192, 4095, 4095, 0, 4095, 0},       // green
        {16384, 4095, 4095, 0, 0, 4095},      // blue
        {24576, 4095, 4095, 4095, 0, 0},      // one wheel up wraps to red
        {2048, 4095, 4095, 4095, 2048, 0},    // half way to yellow
        {5000, 2000, 3000, 2676, 3000, 1534}, // sector 1: (q, v, p)
        {123, 0, 1234, 1234, 1234, 1234},     // grey
        {123, 9000, -5, 0, 0, 0},             // saturation and value limited
        {14000, 5000, 5000, 0, 2383, 4095},    // sector 3: (p, q, v), limited to 4095
    };
    for (const HsvCase& c : cases) {
        int32_t r, g, b;
        HsvToRgb12(c.h, c.s, c.v, r, g, b);
        EXPECT_EQ(r, c.r) << c.h << "," << c.s << "," << c.v;
        EXPECT_EQ(g, c.g) << c.h << "," << c.s << "," << c.v;
        EXPECT_EQ(b, c.b) << c.h << "," << c.s << "," << c.v;
    }
}

TEST(ColourModel, HsvToRgb8) {
    const HsvCase cases[] = {
        {256, 255, 255, 255, 255, 0},  // yellow
        {0, 0, 200, 200, 200, 200},    // grey
        {-255, 255, 255, 255, 0, 254}, // wraps into sector 5
        {128, 110, 200, 200, 157, 113},
        {1100, 128, 90, 58, 44, 90},   // sector 4: (t, p, v)
    };
    for (const HsvCase& c : cases) {
        int32_t r, g, b;
        HsvToRgb8(c.h, c.s, c.v, r, g, b);
        EXPECT_EQ(r, c.r) << c.h << "," << c.s << "," << c.v;
        EXPECT_EQ(g, c.g) << c.h << "," << c.s << "," << c.v;
        EXPECT_EQ(b, c.b) << c.h << "," << c.s << "," << c.v;
    }
}

TEST(ColourModel, RgbToHsvScales) {
    const struct {
        int32_t r, g, b;
        Hsv expected;
    } cases8[] = {
        {0, 0, 0, {0, 0, 0}},
        {77, 77, 77, {0, 0, 77}},
        {200, 120, 40, {128, 204, 200}},  // red maximum: b' - g'
        {40, 200, 120, {640, 204, 200}},  // green maximum: r' - b' + 512
        {120, 40, 200, {1152, 204, 200}}, // blue maximum: g' - r' + 1024
        {255, 0, 10, {-10, 255, 255}},    // red below zero
    };
    for (const auto& c : cases8) {
        const Hsv hsv = RgbToHsv8(c.r, c.g, c.b);
        EXPECT_EQ(hsv.hue, c.expected.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(hsv.saturation, c.expected.saturation) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(hsv.value, c.expected.value) << c.r << "," << c.g << "," << c.b;
    }

    const struct {
        int32_t r, g, b, hue, saturation;
    } cases12[] = {
        {0, 0, 0, 0, 0},
        {2000, 2000, 2000, 0, 0},
        {3200, 2512, 1808, 2072, 1781},
        {1808, 3200, 2512, 10264, 1781},
        {2512, 1808, 3200, 18456, 1781},
        {4080, 0, 16, -17, 4095},
    };
    for (const auto& c : cases12) {
        int32_t hue, saturation;
        HueSaturation12(c.r, c.g, c.b, hue, saturation);
        EXPECT_EQ(hue, c.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(saturation, c.saturation) << c.r << "," << c.g << "," << c.b;
    }
}

}  // namespace
