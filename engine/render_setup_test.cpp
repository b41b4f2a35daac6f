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
    run.context = &TestContext();
    run.forDialog = c.dialog;
    DefaultParameters(run.parameters);
    run.parameters[LineWidth] = c.lineWidth;
    run.parameters[Radius] = c.radius;
    run.parameters[Turbulence] = c.turbulence;
    run.renderScale = c.scale;
    run.width = width;
    run.height = height;
    PrepareRender(run);
}

TEST(RenderSetup, PreviewExampleTables) {
    FilterRun run;
    Prepare(run, {"preview", true, 1.0f, 1, 50, 50});

    EXPECT_NEAR(TestContext().blur.size, 62.21, 0.005);
    EXPECT_EQ(TestContext().blur.weight[kBlurTableCentre], 79);
    EXPECT_EQ(TestContext().blur.start, 500);
    EXPECT_EQ(TestContext().blur.end, 523);  // indices 500..522
    EXPECT_NE(TestContext().blur.weight[500], 0);
    EXPECT_EQ(TestContext().blur.weight[499], 0);

    EXPECT_EQ(TestContext().kernel.directionCount, 32);
    EXPECT_EQ(TestContext().kernel.weightThreshold, 20);
    EXPECT_EQ(TestContext().kernel.radius, 385);
    EXPECT_EQ(TestContext().kernel.radiusThird, 128);
    EXPECT_EQ(TestContext().kernel.ringCount, 32);
    const int32_t expected[] = {54, 55, 54, 54, 53, 52, 51, 49};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(TestContext().kernel.ringWeight[k], expected[k]) << "ring " << k;
    EXPECT_EQ(TestContext().kernel.entryCount / TestContext().kernel.directionCount, 24);
    EXPECT_EQ(TestContext().kernel.entryCount % TestContext().kernel.directionCount, 0);
}

TEST(RenderSetup, LightRingsMergeIntoTheNextEmittedRing) {
    // The same rings with threshold 0 give each ring's own weight.
    FilterRun run;
    Prepare(run, {"preview", true, 1.0f, 1, 50, 50});
    const DirectionKernel merged = TestContext().kernel;
    TestContext().kernel.weightThreshold = 0;
    BuildDirectionTable(TestContext().kernel, TestContext().kernel.twist);
    const DirectionKernel single = TestContext().kernel;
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
        EXPECT_EQ(TestContext().kernel.radius, t.radius) << t.c.name;
        EXPECT_EQ(TestContext().kernel.radiusThird, t.third) << t.c.name;
        EXPECT_EQ(TestContext().kernel.ringCount, t.rings) << t.c.name;
        if (t.emitted >= 0) {
            // Threshold 0: every ring is emitted with its own weight.
            EXPECT_EQ(TestContext().kernel.entryCount, t.emitted * 64) << t.c.name;
        }
    }
}

TEST(RenderSetup, RingsStartAtTheCentreAndStayWithinN) {
    FilterRun run;
    // The strongest twist.
    Prepare(run, {"final", false, 1.0f, 3, 50, 50, 100});
    const int32_t N = TestContext().kernel.ringCount;
    for (int32_t j = 0; j < TestContext().kernel.directionCount; ++j) EXPECT_EQ(TestContext().kernel.sampleOffset[j], 0);
    for (int32_t e = 0; e < TestContext().kernel.entryCount; ++e) {
        ASSERT_LE(std::abs(TestContext().kernel.rowOffset[e]), N - 1);
        ASSERT_LE(std::abs(TestContext().kernel.columnOffset[e]), N - 1);
        ASSERT_EQ(TestContext().kernel.sampleOffset[e], TestContext().kernel.rowOffset[e] * 600 + TestContext().kernel.columnOffset[e]);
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
        EXPECT_EQ(TestContext().kernel.columnOffset[r * D + p.j], p.column) << p.j;
        EXPECT_EQ(TestContext().kernel.rowOffset[r * D + p.j], p.row) << p.j;
    }
    // On every ring, directions j and D - 1 - j mirror each other across the
    // column: the same row, the opposite column; and no offset reaches
    // beyond the ring's distance.
    for (int32_t ring = 0; ring < TestContext().kernel.ringCount; ++ring) {
        for (int32_t j = 0; j < D; ++j) {
            const int32_t e = ring * D + j, mirror = ring * D + D - 1 - j;
            ASSERT_EQ(TestContext().kernel.rowOffset[e], TestContext().kernel.rowOffset[mirror]) << ring << " " << j;
            ASSERT_EQ(TestContext().kernel.columnOffset[e], -TestContext().kernel.columnOffset[mirror]) << ring << " " << j;
            ASSERT_LE(TestContext().kernel.rowOffset[e] * TestContext().kernel.rowOffset[e] + TestContext().kernel.columnOffset[e] * TestContext().kernel.columnOffset[e],
                      ring * ring);
        }
    }
}

TEST(RenderSetup, StalenessFollowsTheAnalysisInputs) {
    FilterRun run;
    FreshEngine(4);
    run.context = &TestContext();
    DefaultParameters(run.parameters);
    run.width = 90;
    run.height = 70;
    EXPECT_EQ(TestContext().kernel.stale, 1);  // before the first render
    PrepareRender(run);
    TestContext().kernel.stale = 0;  // as the colouring pass leaves it
    const double blurSize = TestContext().blur.size;

    // Inputs outside the analysis (as the parameter table has them) leave it
    // current; the blur table is kept.
    for (const ParameterInfo& p : kParameters) {
        if (p.feedsAnalysis) continue;
        run.parameters[p.index] += 7;
        PrepareRender(run);
        EXPECT_EQ(TestContext().kernel.stale, 0) << p.name;
    }
    EXPECT_EQ(TestContext().blur.size, blurSize);

    // Each one the table says feeds it makes it stale.
    for (const ParameterInfo& p : kParameters) {
        if (!p.feedsAnalysis) continue;
        run.parameters[p.index] = p.index == Mode ? run.parameters[p.index] ^ 2 : run.parameters[p.index] + 3;
        PrepareRender(run);
        EXPECT_EQ(TestContext().kernel.stale, 1) << p.name;
        TestContext().kernel.stale = 0;
        PrepareRender(run);  // the same inputs again: nothing changed
        EXPECT_EQ(TestContext().kernel.stale, 0) << p.name;
    }

    const struct {
        const char* name;
        void (*change)(FilterRun&);
    } changes[] = {
        {"width", [](FilterRun& r) { r.width += 1; }},
        {"height", [](FilterRun& r) { r.height -= 1; }},
        {"InvocationCounter", [](FilterRun&) { TestContext().invocationCounter = (TestContext().invocationCounter + 1) & 15; }},
        {"dialog", [](FilterRun& r) { r.forDialog = !r.forDialog; }},
    };
    for (const auto& c : changes) {
        c.change(run);
        PrepareRender(run);
        EXPECT_EQ(TestContext().kernel.stale, 1) << c.name;
        TestContext().kernel.stale = 0;
        PrepareRender(run);  // the same inputs again: nothing changed
        EXPECT_EQ(TestContext().kernel.stale, 0) << c.name;
    }

    // A NaN signature never matches, and staleness is never cleared here.
    ConfigureKernel(TestContext().kernel, TestContext().kernel.radius, std::nan(""), run.width, run.height);
    EXPECT_EQ(TestContext().kernel.stale, 1);
}

TEST(RenderSetup, BrightnessCurve) {
    BuildBrightnessCurve(TestContext().brightnessCurve, 50);
    EXPECT_EQ(TestContext().brightnessCurve[0], 0);
    EXPECT_EQ(TestContext().brightnessCurve[4095], 4095);
    for (int i = 0; i < kCurveSize; ++i) {
        // The identity within truncation.
        ASSERT_GE(TestContext().brightnessCurve[i], i - 1) << i;
        ASSERT_LE(TestContext().brightnessCurve[i], i) << i;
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
        BuildBrightnessCurve(TestContext().brightnessCurve, p.brightness);
        EXPECT_NEAR(TestContext().brightnessCurve[p.index], p.expected, 1) << p.brightness << " at " << p.index;
    }
    BuildBrightnessCurve(TestContext().brightnessCurve, 0);
    for (int i = 1; i < kCurveSize; ++i) ASSERT_GE(TestContext().brightnessCurve[i], TestContext().brightnessCurve[i - 1]) << i;
    BuildBrightnessCurve(TestContext().brightnessCurve, 100);
    for (int i = 1; i < kCurveSize; ++i) ASSERT_GE(TestContext().brightnessCurve[i], TestContext().brightnessCurve[i - 1]) << i;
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
                        run.context = &TestContext();
                        run.forDialog = dialog != 0;
                        DefaultParameters(run.parameters);
                        run.parameters[Radius] = radius;
                        run.parameters[Turbulence] = turbulence;
                        run.parameters[LineWidth] = (radius * 7 + turbulence) % 101;
                        run.renderScale = scale;
                        run.width = 613;
                        run.height = 401;
                        PrepareRender(run);
                        hash = HashValues(TestContext().blur.weight + TestContext().blur.start, size_t(TestContext().blur.end - TestContext().blur.start), hash);
                        hash = HashValues(TestContext().kernel.ringWeight, size_t(TestContext().kernel.entryCount / TestContext().kernel.directionCount), hash);
                        hash = HashValues(TestContext().kernel.sampleOffset, size_t(TestContext().kernel.entryCount), hash);
                    }
                }
            }
        }
    }
    for (int32_t b = 0; b <= 100; ++b) {
        BuildBrightnessCurve(TestContext().brightnessCurve, b);
        hash = HashValues(TestContext().brightnessCurve, kCurveSize, hash);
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
