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
                ASSERT_EQ(TestContext().buffers.soft[idx * 3 + k], c.soft[k]) << "pixel " << idx;
                ASSERT_EQ(TestContext().buffers.analysis[idx * 3 + k], c.analysis[k]) << "pixel " << idx << " mode " << c.mode;
            }
        }
        EXPECT_EQ(TestContext().strengthMax, c.analysis[2]);
    }
}

// A kernel small enough to work through by hand: 8 directions on a picture
// of 11 columns and 9 rows, ring 0 (weight 1) at the pixel itself and ring 1
// (weight 2) two pixels out, along (row, column) steps
//   j: 0      1      2      3      4      5       6       7
//      (0,2)  (1,2)  (2,2)  (2,1)  (2,0)  (2,-1)  (2,-2)  (1,-2)
// N is 3, so rows 3..5 and columns 3..7 are interior.
constexpr int32_t kHandWidth = 11, kHandHeight = 9;
constexpr int32_t kHandSteps[8][2] = {{0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {2, -1}, {2, -2}, {1, -2}};

// Luma(row, col) feeds both luminance shares. The colour of pixel (r, c) is
// (100 r^2, 100 c^2, 100 r c): every ray gets a colour of its own.
template <typename Luma>
void HandKernelPicture(bool inverted, Luma luma) {
    FreshEngine(0);
    TestContext().kernel.directionCount = 8;
    TestContext().kernel.ringCount = 3;
    TestContext().kernel.width = kHandWidth;
    TestContext().kernel.height = kHandHeight;
    TestContext().kernel.inverted = inverted ? 1 : 0;
    TestContext().kernel.ringWeight[0] = 1;
    TestContext().kernel.ringWeight[1] = 2;
    for (int32_t j = 0; j < 8; ++j) {
        TestContext().kernel.rowOffset[j] = TestContext().kernel.columnOffset[j] = TestContext().kernel.sampleOffset[j] = 0;
        TestContext().kernel.rowOffset[8 + j] = kHandSteps[j][0];
        TestContext().kernel.columnOffset[8 + j] = kHandSteps[j][1];
        TestContext().kernel.sampleOffset[8 + j] = kHandSteps[j][0] * kHandWidth + kHandSteps[j][1];
    }
    TestContext().kernel.entryCount = 16;
    ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, kHandWidth * kHandHeight));
    for (int32_t r = 0; r < kHandHeight; ++r) {
        for (int32_t c = 0; c < kHandWidth; ++c) {
            const int32_t idx = r * kHandWidth + c;
            TestContext().buffers.plusLuma[idx] = TestContext().buffers.minusLuma[idx] = int16_t(luma(r, c));
            TestContext().buffers.colour[idx * 3 + 0] = int16_t(100 * r * r);
            TestContext().buffers.colour[idx * 3 + 1] = int16_t(100 * c * c);
            TestContext().buffers.colour[idx * 3 + 2] = int16_t(100 * r * c);
        }
    }
}

// Pictures where the choice of directions matters, at the centre pixel
// (4, 4), worked out by hand. The colour of direction j there is
// ((9600 + 400 dr^2) / 3 / 2, (9600 + 400 dc^2) / 3 / 2, (9600 + 400 dr dc) / 3 / 2):
//   j0 (1600, 1866, 1600)  j1 (1666, 1866, 1733)  j2 (1866, 1866, 1866)
//   j3 (1866, 1666, 1733)  j4 (1866, 1600, 1600)  j5 (1866, 1666, 1466)
//   j6 (1866, 1866, 1333)  j7 (1666, 1866, 1466)
// and the mean colour of the four picks tells which they were.
TEST(DirectionAnalysis, PicksAndStrengthsOnPicturesWorkedByHand) {
    const struct {
        const char* name;
        bool inverted;
        int32_t (*luma)(int32_t row, int32_t col);
        int32_t colour[3];
        int32_t strength;
    } cases[] = {
        // Mode 0 follows the bright diagonal: sums 40 40 0 40 40 40 40 40.
        // Picks 2, then the lowest of the tied: 0, 1, 3. The total is 280;
        // for 0 the deviation is 280 (ratio 1, strength 4095), for 40 it is
        // 40 (ratio 1/7: sqrt(1 - sqrt(6/7)) * 4095 = 1115.3). (4095 + 3 * 1115) / 4.
        {"bright diagonal line", false, [](int32_t r, int32_t c) { return r == c ? 0 : 10; },
         {(1866 + 1600 + 1666 + 1866) / 4, (1866 + 1866 + 1866 + 1666) / 4, (1866 + 1600 + 1733 + 1733) / 4},
         (4095 + 3 * 1115) / 4},
        // The other Mode on a vertical step edge (columns up to 4 bright):
        // every ray but the vertical one has one dark sample, so the sums
        // are 20 20 20 20 0 20 20 20 and the picks 4, 0, 1, 2. Inverted, 0
        // (ratio 1) gives strength 0 and each 20 (ratio 1/7, v = 6/7)
        // sqrt(1 - sqrt(1/7))^3.5 * 4095 = 1784.1.
        {"step edge, other Mode", true, [](int32_t, int32_t c) { return c <= 4 ? 0 : 10; },
         {(1866 + 1600 + 1666 + 1866) / 4, (1600 + 1866 + 1866 + 1866) / 4, (1600 + 1600 + 1733 + 1866) / 4},
         (0 + 3 * 1784) / 4},
        // A checkerboard: the rays with even steps (0, 2, 4, 6) stay on the
        // centre's colour and sum 0, the others 40. Four equal least sums,
        // each with the deviation of the whole total: 4095 each.
        {"checkerboard", false, [](int32_t r, int32_t c) { return (r + c) % 2 ? 10 : 0; },
         {(1600 + 1866 + 1866 + 1866) / 4, (1866 + 1866 + 1600 + 1866) / 4, (1600 + 1866 + 1600 + 1333) / 4},
         4095},
    };
    for (const auto& c : cases) {
        HandKernelPicture(c.inverted, c.luma);
        ASSERT_FALSE(IsBorderPixel(TestContext().kernel, 4, 4));
        EXPECT_EQ(AnalysePixel(TestContext(), 4, 4), 1) << c.name;
        EXPECT_EQ(TestContext().kernel.colourResult[0], c.colour[0]) << c.name;
        EXPECT_EQ(TestContext().kernel.colourResult[1], c.colour[1]) << c.name;
        EXPECT_EQ(TestContext().kernel.colourResult[2], c.colour[2]) << c.name;
        EXPECT_EQ(TestContext().kernel.strength, c.strength) << c.name;
        ReleaseWorkBuffers(TestContext().buffers);
    }
    FreshEngine(0);
}

// At the border each sample coordinate is clamped into the picture on its
// own, with the same hand kernel and colours: the means worked out from the
// clamped positions.
TEST(DirectionAnalysis, BorderSamplesAreClampedIntoThePicture) {
    HandKernelPicture(false, [](int32_t, int32_t) { return 0; });
    const struct {
        int32_t row, col, j;
        int32_t colour[3];
    } cases[] = {
        // (0, 0), j1 (1, 2): forward (1, 2), backward (-1, -2) becomes (0, 0).
        // Ring 0 adds nothing; ring 1 adds 2 * (100, 400, 200): / 3 / 2.
        {0, 0, 1, {200 / 3 / 2, 800 / 3 / 2, 400 / 3 / 2}},
        // (0, 0), j5 (2, -1): forward (2, -1) becomes (2, 0), backward
        // (-2, 1) becomes (0, 1): 2 * ((400, 0, 0) + (0, 100, 0)).
        {0, 0, 5, {800 / 3 / 2, 200 / 3 / 2, 0}},
        // (8, 7), j6 (2, -2): forward (10, 5) becomes (8, 5), backward
        // (6, 9) stays. Ring 0: 2 * (6400, 4900, 5600).
        {8, 7, 6,
         {(12800 + 2 * (6400 + 3600)) / 3 / 2, (9800 + 2 * (2500 + 8100)) / 3 / 2,
          (11200 + 2 * (4000 + 5400)) / 3 / 2}},
        // (4, 10), j0 (0, 2): forward (4, 12) becomes (4, 10), backward
        // (4, 8). Ring 0: 2 * (1600, 10000, 4000).
        {4, 10, 0,
         {(3200 + 2 * (1600 + 1600)) / 3 / 2, (20000 + 2 * (10000 + 6400)) / 3 / 2,
          (8000 + 2 * (4000 + 3200)) / 3 / 2}},
        // (4, 1), j0 (0, 2): forward (4, 3), backward (4, -1) becomes (4, 0).
        // Ring 0: 2 * (1600, 100, 400).
        {4, 1, 0, {(3200 + 2 * (1600 + 1600)) / 3 / 2, (200 + 2 * (900 + 0)) / 3 / 2, (800 + 2 * (1200 + 0)) / 3 / 2}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(IsBorderPixel(TestContext().kernel, c.row, c.col));
        int32_t colour[3];
        DirectionColour(TestContext(), c.row, c.col, c.j, true, colour[0], colour[1], colour[2]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(colour[k], c.colour[k]) << c.row << "," << c.col << " j " << c.j << " channel " << k;
        }
    }
    // Inside, the linear offsets land where the clamped coordinates do.
    for (int32_t j = 0; j < 8; ++j) {
        int32_t linear[3], clamped[3];
        DirectionColour(TestContext(), 4, 5, j, false, linear[0], linear[1], linear[2]);
        DirectionColour(TestContext(), 4, 5, j, true, clamped[0], clamped[1], clamped[2]);
        EXPECT_TRUE(std::equal(linear, linear + 3, clamped)) << "j " << j;
    }
    ReleaseWorkBuffers(TestContext().buffers);
    FreshEngine(0);
}

// DirectionColour over a TestContext().buffers.colour that holds each pixel's own row and
// column, with a real kernel: inside, the linear offsets must land on the
// pixels the row and column offsets name.
TEST(DirectionAnalysis, InteriorOffsetsLandWhereRowsAndColumnsSay) {
    const int32_t W = 41, H = 35;
    FreshEngine(0);
    FilterRun run;
    run.context = &TestContext();
    DefaultParameters(run.parameters);
    run.parameters[Radius] = 0;  // N = 14: rows and columns 14..20 and 14..26 are interior
    run.parameters[Turbulence] = 90;
    run.width = W;
    run.height = H;
    PrepareRender(run);
    ASSERT_EQ(TestContext().kernel.ringCount, 14);
    ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, int64_t(W) * H));
    for (int32_t row = 0; row < H; ++row) {
        for (int32_t col = 0; col < W; ++col) {
            int16_t* p = TestContext().buffers.colour + (int64_t(row) * W + col) * 3;
            p[0] = int16_t(16 * row);
            p[1] = int16_t(16 * col);
            p[2] = int16_t(row * W + col);
        }
    }
    const int32_t D = TestContext().kernel.directionCount;
    int interiorPixels = 0;
    for (int32_t row = 0; row < H; ++row) {
        for (int32_t col = 0; col < W; ++col) {
            if (IsBorderPixel(TestContext().kernel, row, col)) continue;
            for (int32_t j = 0; j < D; j += 5) {
                int32_t r, g, b, r2, g2, b2;
                DirectionColour(TestContext(), row, col, j, false, r, g, b);
                DirectionColour(TestContext(), row, col, j, true, r2, g2, b2);
                ASSERT_EQ(r, r2);
                ASSERT_EQ(g, g2);
                ASSERT_EQ(b, b2);
            }
            ++interiorPixels;
        }
    }
    EXPECT_EQ(interiorPixels, 7 * 13);
    EXPECT_FALSE(IsBorderPixel(TestContext().kernel, 14, 14));
    EXPECT_FALSE(IsBorderPixel(TestContext().kernel, 20, 26));
    EXPECT_TRUE(IsBorderPixel(TestContext().kernel, 21, 26));
    EXPECT_TRUE(IsBorderPixel(TestContext().kernel, 20, 27));

    // A direction without samples yields black.
    int32_t r, g, b;
    DirectionColour(TestContext(), 3, 3, TestContext().kernel.entryCount, true, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    ReleaseWorkBuffers(TestContext().buffers);
}

}  // namespace
