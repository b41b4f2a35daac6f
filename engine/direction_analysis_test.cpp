#include "engine/direction_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine_test_support.h"
#include "engine/work_buffers.h"

using namespace engine_test;

namespace {

TEST(DirectionAnalysis, SaturationBoost) {
    const struct {
        int32_t saturation, strength, expected;
    } cases[] = {
        {3000, 0, 4095},     // doubled, then limited
        {1000, 0, 2000},
        {1000, 1000, 1633},  // boost (4095 - 1500) * 1000 / 4095 = 633
        {3000, 2730, 3000},  // 4095 - 8190 / 2 = 0: no boost
        {3000, 4095, 3000},  // negative boost is taken as 0
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoostSaturation(c.saturation, c.strength), c.expected)
            << c.saturation << " at strength " << c.strength;
    }
}

// A uniform picture: every direction sums alike, so the texture strength is
// 0 in Mode 0 and 4095 in the other Mode, and hue and saturation are those of
// the softened colour (Sharpness 0 keeps it), doubled in Mode 0.
TEST(DirectionAnalysis, UniformImage) {
    const struct {
        uint8_t source[3];
        int32_t mode;
        uint8_t soft[3];
        int16_t analysis[3];
    } cases[] = {
        {{200, 120, 40}, 0, {200, 157, 113}, {2072, 3562, 0}},
        {{200, 120, 40}, 2, {200, 157, 113}, {2072, 1781, 4095}},
        // Saturation 255 leaves the softening at 64 + 191 / 3 = 127.
        {{255, 0, 0}, 0, {255, 128, 128}, {0, 4078, 0}},
        {{90, 90, 90}, 0, {90, 90, 90}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        FreshEngine(2);
        HostImage image(19, 13);
        for (size_t i = 0; i < image.in.size(); i += 3) {
            std::copy(c.source, c.source + 3, image.in.begin() + i);
        }
        image.SetParameter(Sharpness, 0);
        image.SetParameter(Mode, c.mode);
        ASSERT_EQ(image.Render(), 0);
        for (int64_t idx = 0; idx < 19 * 13; ++idx) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(SoftBuffer[idx * 3 + k], c.soft[k]) << "pixel " << idx;
                ASSERT_EQ(AnalysisBuffer[idx * 3 + k], c.analysis[k]) << "pixel " << idx << " mode " << c.mode;
            }
        }
        EXPECT_EQ(StrengthMax, c.analysis[2]);
    }
}

int32_t Clamp(int32_t value, int32_t limit) { return std::max(0, std::min(value, limit - 1)); }

// DirectionColour over a ColourBuffer that holds each pixel's own row and
// column: at the border every sample coordinate must be clamped into the
// image on its own; inside, the linear offsets must land on the same pixels.
TEST(DirectionAnalysis, SamplesAtTheBorderAreClampedIntoTheImage) {
    const int32_t W = 41, H = 35;
    FreshEngine(0);
    FilterRun run;
    DefaultParameters(run.parameters);
    run.parameters[Radius] = 0;  // N = 14: rows and columns 14..20 and 14..26 are interior
    run.parameters[Turbulence] = 90;
    run.width = W;
    run.height = H;
    PrepareRender(run);
    ASSERT_EQ(Kernel.ringCount, 14);
    ASSERT_TRUE(AllocateWorkBuffers(int64_t(W) * H));
    for (int32_t row = 0; row < H; ++row) {
        for (int32_t col = 0; col < W; ++col) {
            int16_t* p = ColourBuffer + (int64_t(row) * W + col) * 3;
            p[0] = int16_t(16 * row);
            p[1] = int16_t(16 * col);
            p[2] = int16_t(row * W + col);
        }
    }
    const int32_t D = Kernel.directionCount;
    int borderPixels = 0, interiorPixels = 0;
    for (int32_t row = 0; row < H; ++row) {
        for (int32_t col = 0; col < W; ++col) {
            const bool border = IsBorderPixel(row, col);
            for (int32_t j = 0; j < D; j += 5) {
                int32_t r, g, b;
                DirectionColour(row, col, j, border, r, g, b);
                if (border) {
                    int64_t sum[3] = {0, 0, 0}, wsum = 0;
                    for (int32_t k = 0; k * D + j < Kernel.entryCount; ++k) {
                        const int32_t e = k * D + j, w = Kernel.ringWeight[k];
                        const int32_t fr = Clamp(row + Kernel.rowOffset[e], H);
                        const int32_t fc = Clamp(col + Kernel.columnOffset[e], W);
                        const int32_t br = Clamp(row - Kernel.rowOffset[e], H);
                        const int32_t bc = Clamp(col - Kernel.columnOffset[e], W);
                        sum[0] += w * 16 * (fr + br);
                        sum[1] += w * 16 * (fc + bc);
                        sum[2] += w * (fr * W + fc + br * W + bc);
                        wsum += w;
                    }
                    ASSERT_EQ(r, sum[0] / wsum / 2) << row << "," << col << " j " << j;
                    ASSERT_EQ(g, sum[1] / wsum / 2) << row << "," << col << " j " << j;
                    ASSERT_EQ(b, sum[2] / wsum / 2) << row << "," << col << " j " << j;
                    ++borderPixels;
                } else {
                    int32_t r2, g2, b2;
                    DirectionColour(row, col, j, true, r2, g2, b2);
                    ASSERT_EQ(r, r2);
                    ASSERT_EQ(g, g2);
                    ASSERT_EQ(b, b2);
                    ++interiorPixels;
                }
            }
        }
    }
    EXPECT_GT(interiorPixels, 0);
    EXPECT_GT(borderPixels, 0);
    EXPECT_FALSE(IsBorderPixel(14, 14));
    EXPECT_FALSE(IsBorderPixel(20, 26));
    EXPECT_TRUE(IsBorderPixel(21, 26));
    EXPECT_TRUE(IsBorderPixel(20, 27));

    // A direction without samples yields black.
    int32_t r, g, b;
    DirectionColour(3, 3, Kernel.entryCount, true, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    ReleaseWorkBuffers();
}

}  // namespace
