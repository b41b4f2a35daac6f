#include "engine/render_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine_test_support.h"

using namespace engine_test;

namespace {

struct SetupCase {
    const char* name;
    bool dialog;
    float scale;
    int32_t counter;
    int32_t lineWidth;
    int32_t radius;
    int32_t turbulence = 60;
};

// Prepares a render of a 600 x 400 image with the default settings but for
// the case's line width and radius.
void Prepare(FilterRun& run, const SetupCase& c, int32_t width = 600, int32_t height = 400) {
    FreshEngine(c.counter);
    CurrentJHost = c.dialog ? DialogToken() : nullptr;
    DefaultParameters(run.parameters);
    run.parameters[LineWidth] = c.lineWidth;
    run.parameters[Radius] = c.radius;
    run.parameters[Turbulence] = c.turbulence;
    run.renderScale = c.scale;
    run.width = width;
    run.height = height;
    PrepareRender(run);
    CurrentJHost = nullptr;
}

TEST(RenderSetup, PreviewExampleTables) {
    FilterRun run;
    Prepare(run, {"preview", true, 1.0f, 1, 50, 50});

    EXPECT_NEAR(Blur.size, 62.21, 0.005);
    EXPECT_EQ(Blur.weight[kBlurTableCentre], 79);
    EXPECT_EQ(Blur.start, 500);
    EXPECT_EQ(Blur.end, 523);  // indices 500..522
    EXPECT_NE(Blur.weight[500], 0);
    EXPECT_EQ(Blur.weight[499], 0);

    EXPECT_EQ(Kernel.directionCount, 32);
    EXPECT_EQ(Kernel.weightThreshold, 20);
    EXPECT_EQ(Kernel.radius, 385);
    EXPECT_EQ(Kernel.radiusThird, 128);
    EXPECT_EQ(Kernel.ringCount, 32);
    const int32_t expected[] = {54, 55, 54, 54, 53, 52, 51, 49};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(Kernel.ringWeight[k], expected[k]) << "ring " << k;
    EXPECT_EQ(Kernel.entryCount / Kernel.directionCount, 24);
    EXPECT_EQ(Kernel.entryCount % Kernel.directionCount, 0);
}

TEST(RenderSetup, LightRingsMergeIntoTheNextEmittedRing) {
    // The same rings with threshold 0 give each ring's own weight.
    FilterRun run;
    Prepare(run, {"preview", true, 1.0f, 1, 50, 50});
    const DirectionKernel merged = Kernel;
    Kernel.weightThreshold = 0;
    BuildDirectionTable(Kernel.twist);
    const DirectionKernel single = Kernel;
    ASSERT_EQ(single.entryCount, single.ringCount * single.directionCount);
    EXPECT_EQ(single.ringWeight[20], 19);

    // Walk the single rings, merging as the threshold says, and compare.
    const int32_t D = single.directionCount;
    int32_t emitted = 0, sum = 0;
    for (int32_t r = 0; r < single.ringCount; ++r) {
        sum += single.ringWeight[r];
        if (sum < 20) continue;
        ASSERT_EQ(merged.ringWeight[emitted], sum) << "emitted ring " << emitted;
        for (int32_t j = 0; j < D; ++j) {
            // A merged ring carries the offsets of its last ring.
            EXPECT_EQ(merged.rowOffset[emitted * D + j], single.rowOffset[r * D + j]);
            EXPECT_EQ(merged.columnOffset[emitted * D + j], single.columnOffset[r * D + j]);
        }
        ++emitted;
        sum = 0;
    }
    EXPECT_EQ(emitted, 24);
    // Rings 20 and 21 (19 + 18) travel together.
    EXPECT_EQ(merged.ringWeight[20], single.ringWeight[20] + single.ringWeight[21]);
}

TEST(RenderSetup, RadiusAndScaleGiveRingSizes) {
    const struct {
        SetupCase c;
        int32_t radius, third, rings, emitted;
    } cases[] = {
        {{"radius 0", false, 1.0f, 0, 50, 0}, 171, 57, 14, 14},
        {{"radius 100", false, 1.0f, 0, 50, 100}, 600, 200, 50, 50},
        {{"scale 10", false, 10.0f, 0, 50, 0}, 1710, 570, 100, 100},
        {{"preview radius 0", true, 1.0f, 0, 50, 0}, 171, 57, 14, -1},
    };
    for (const auto& t : cases) {
        FilterRun run;
        Prepare(run, t.c);
        EXPECT_EQ(Kernel.radius, t.radius) << t.c.name;
        EXPECT_EQ(Kernel.radiusThird, t.third) << t.c.name;
        EXPECT_EQ(Kernel.ringCount, t.rings) << t.c.name;
        if (t.emitted >= 0) {
            // Threshold 0: every ring is emitted with its own weight.
            EXPECT_EQ(Kernel.entryCount, t.emitted * 64) << t.c.name;
        }
    }
}

TEST(RenderSetup, RingsStartAtTheCentreAndStayWithinN) {
    FilterRun run;
    // The strongest twist.
    Prepare(run, {"final", false, 1.0f, 3, 50, 50, 100});
    const int32_t N = Kernel.ringCount;
    for (int32_t j = 0; j < Kernel.directionCount; ++j) EXPECT_EQ(Kernel.sampleOffset[j], 0);
    for (int32_t e = 0; e < Kernel.entryCount; ++e) {
        ASSERT_LE(std::abs(Kernel.rowOffset[e]), N - 1);
        ASSERT_LE(std::abs(Kernel.columnOffset[e]), N - 1);
        ASSERT_EQ(Kernel.sampleOffset[e], Kernel.rowOffset[e] * 600 + Kernel.columnOffset[e]);
    }
    // Without twist, direction j of ring r points at pi/2 + pi (j + 0.5) / D,
    // starting half a step past the row: on ring 10 of 64 directions, j 0 is
    // 1.4 degrees off it (column 9.997, row -0.245), j 16 at 46.4 degrees
    // (6.895, -7.242), j 31 and 32 either side of the column (row -9.997),
    // j 48 at 136.4 degrees; offsets are truncated toward zero.
    Prepare(run, {"final", false, 1.0f, 3, 50, 50, 50});
    const int32_t r = 10, D = 64;
    const struct {
        int32_t j, column, row;
    } points[] = {{0, 9, 0}, {16, 6, -7}, {31, 0, -9}, {32, 0, -9}, {48, -7, -6}, {63, -9, 0}};
    for (const auto& p : points) {
        EXPECT_EQ(Kernel.columnOffset[r * D + p.j], p.column) << p.j;
        EXPECT_EQ(Kernel.rowOffset[r * D + p.j], p.row) << p.j;
    }
    // On every ring, directions j and D - 1 - j mirror each other across the
    // column: the same row, the opposite column; and no offset reaches
    // beyond the ring's distance.
    for (int32_t ring = 0; ring < Kernel.ringCount; ++ring) {
        for (int32_t j = 0; j < D; ++j) {
            const int32_t e = ring * D + j, mirror = ring * D + D - 1 - j;
            ASSERT_EQ(Kernel.rowOffset[e], Kernel.rowOffset[mirror]) << ring << " " << j;
            ASSERT_EQ(Kernel.columnOffset[e], -Kernel.columnOffset[mirror]) << ring << " " << j;
            ASSERT_LE(Kernel.rowOffset[e] * Kernel.rowOffset[e] + Kernel.columnOffset[e] * Kernel.columnOffset[e],
                      ring * ring);
        }
    }
}

TEST(RenderSetup, StalenessFollowsTheAnalysisInputs) {
    FilterRun run;
    FreshEngine(4);
    DefaultParameters(run.parameters);
    run.width = 90;
    run.height = 70;
    EXPECT_EQ(Kernel.stale, 1);  // before the first render
    PrepareRender(run);
    Kernel.stale = 0;  // as the colouring pass leaves it
    const double blurSize = Blur.size;

    // Inputs outside the analysis (as the parameter table has them) leave it
    // current; the blur table is kept.
    for (const ParameterInfo& p : kParameters) {
        if (p.feedsAnalysis) continue;
        run.parameters[p.index] += 7;
        PrepareRender(run);
        EXPECT_EQ(Kernel.stale, 0) << p.name;
    }
    EXPECT_EQ(Blur.size, blurSize);

    // Each one the table says feeds it makes it stale.
    for (const ParameterInfo& p : kParameters) {
        if (!p.feedsAnalysis) continue;
        run.parameters[p.index] = p.index == Mode ? run.parameters[p.index] ^ 2 : run.parameters[p.index] + 3;
        PrepareRender(run);
        EXPECT_EQ(Kernel.stale, 1) << p.name;
        Kernel.stale = 0;
        PrepareRender(run);  // the same inputs again: nothing changed
        EXPECT_EQ(Kernel.stale, 0) << p.name;
    }

    const struct {
        const char* name;
        void (*change)(FilterRun&);
    } changes[] = {
        {"width", [](FilterRun& r) { r.width += 1; }},
        {"height", [](FilterRun& r) { r.height -= 1; }},
        {"InvocationCounter", [](FilterRun&) { InvocationCounter = (InvocationCounter + 1) & 15; }},
        {"dialog", [](FilterRun&) { CurrentJHost = CurrentJHost ? nullptr : DialogToken(); }},
    };
    for (const auto& c : changes) {
        c.change(run);
        PrepareRender(run);
        EXPECT_EQ(Kernel.stale, 1) << c.name;
        Kernel.stale = 0;
        PrepareRender(run);  // the same inputs again: nothing changed
        EXPECT_EQ(Kernel.stale, 0) << c.name;
    }
    CurrentJHost = nullptr;

    // A NaN signature never matches, and staleness is never cleared here.
    ConfigureKernel(Kernel.radius, std::nan(""), run.width, run.height);
    EXPECT_EQ(Kernel.stale, 1);
}

TEST(RenderSetup, BrightnessCurve) {
    BuildBrightnessCurve(50);
    EXPECT_EQ(BrightnessCurve[0], 0);
    EXPECT_EQ(BrightnessCurve[4095], 4095);
    for (int i = 0; i < kCurveSize; ++i) {
        // The identity within truncation.
        ASSERT_GE(BrightnessCurve[i], i - 1) << i;
        ASSERT_LE(BrightnessCurve[i], i) << i;
    }

    const struct {
        int32_t brightness;
        int index;
        int16_t expected;
    } points[] = {
        // Darker with a power up to 2, brighter with the mirrored power.
        {0, 2048, 1024}, {0, 4095, 4095}, {25, 2048, 1448},
        {100, 2047, 3071}, {100, 0, 0},  {100, 4095, 4095},
    };
    for (const auto& p : points) {
        BuildBrightnessCurve(p.brightness);
        EXPECT_NEAR(BrightnessCurve[p.index], p.expected, 1) << p.brightness << " at " << p.index;
    }
    BuildBrightnessCurve(0);
    for (int i = 1; i < kCurveSize; ++i) ASSERT_GE(BrightnessCurve[i], BrightnessCurve[i - 1]) << i;
    BuildBrightnessCurve(100);
    for (int i = 1; i < kCurveSize; ++i) ASSERT_GE(BrightnessCurve[i], BrightnessCurve[i - 1]) << i;
}

// The tables over a wide sweep of settings and scales, hashed.
uint64_t SweepTables() {
    uint64_t hash = 1469598103934665603ull;
    const float scales[] = {1.0f, 1.2525f, 2.0f, 7.5f, 54.61f};
    FilterRun run;
    for (float scale : scales) {
        for (int32_t counter : {0, 9, 15}) {
            for (int dialog = 0; dialog < 2; ++dialog) {
                for (int32_t radius = 0; radius <= 100; radius += 4) {
                    for (int32_t turbulence = 0; turbulence <= 100; turbulence += 25) {
                        FreshEngine(counter);
                        CurrentJHost = dialog ? DialogToken() : nullptr;
                        DefaultParameters(run.parameters);
                        run.parameters[Radius] = radius;
                        run.parameters[Turbulence] = turbulence;
                        run.parameters[LineWidth] = (radius * 7 + turbulence) % 101;
                        run.renderScale = scale;
                        run.width = 613;
                        run.height = 401;
                        PrepareRender(run);
                        hash = HashValues(Blur.weight + Blur.start, size_t(Blur.end - Blur.start), hash);
                        hash = HashValues(Kernel.ringWeight, size_t(Kernel.entryCount / Kernel.directionCount), hash);
                        hash = HashValues(Kernel.sampleOffset, size_t(Kernel.entryCount), hash);
                    }
                }
            }
        }
    }
    CurrentJHost = nullptr;
    for (int32_t b = 0; b <= 100; ++b) {
        BuildBrightnessCurve(b);
        hash = HashValues(BrightnessCurve, kCurveSize, hash);
    }
    return hash;
}

// Every build (native, x86-64 and x86 Windows) must produce these exact
// tables, whatever its mathematical library and whatever floating-point mode
// the caller left behind. The pinned value was computed once on the native
// build from this reference.
TEST(RenderSetup, TablesAreTheSameOnEveryBuild) {
    const uint64_t expected = 0x84810c20675dd46eull;
    EXPECT_EQ(SweepTables(), expected) << std::hex << SweepTables();

    const FloatMode saved = CurrentFloatMode();
    ApplyFloatMode(HostileFloatMode());
    const uint64_t underHostileMode = SweepTables();
    const FloatMode after = CurrentFloatMode();
    ApplyFloatMode(saved);
    EXPECT_EQ(underHostileMode, expected) << std::hex << underHostileMode;
    // The caller's whole mode is given back, flag bits (SSE bits 0-5) aside.
    EXPECT_EQ(after.x87Control, HostileFloatMode().x87Control);
    EXPECT_EQ(after.sseControl & ~0x3Fu, HostileFloatMode().sseControl);
}

}  // namespace
