#include "engine/render_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/pass_engine.h"
#include "engine/pixel_passes.h"

using namespace engine_test;

namespace {

class RenderDriver : public ::testing::Test {
protected:
    void SetUp() override {
        FreshEngine(1);
        SetEngine(EngineKind::Reference);
    }
    void TearDown() override {
        FreshEngine(0);
        SetEngine(EngineKind::Reference);
        RegisterPassEngine(EngineKind::Fast, nullptr);
    }
};

// The reference output over a small synthetic picture with interior pixels
// (97 x 71 is wider and taller than 2N = 64): the defaults of a final render,
// and a render for the dialog (32 directions, merged rings) with the other
// Mode and extreme settings. The pinned hashes were computed once from this
// reference engine after its numeric examples and edge cases were checked;
// a change that alters any byte of the output fails here.
TEST_F(RenderDriver, GoldenOutputs) {
    const struct {
        const char* name;
        bool dialog;
        int32_t parameters[kParameterCount];
        uint64_t hash;
    } cases[] = {
        {"defaults", false, {2, 10, 50, 60, 60, 50, 50, 50, 0, 50}, 0xaa065271ef1ff24cull},
        {"dialog, Mode 2", true, {2, 60, 15, 100, 0, 0, 70, 90, 2, 100}, 0xdc6b49db545628ddull},
    };
    for (const auto& c : cases) {
        FreshEngine(1);
        HostImage image(97, 71);
        image.SetParameters(c.parameters);
        image.run.forDialog = c.dialog;
        ASSERT_EQ(image.Render(), 0);
        const std::vector<uint8_t> pixels = image.OutputPixels();
        const uint64_t hash = Fnv1a(pixels.data(), pixels.size());
        EXPECT_EQ(hash, c.hash) << c.name << ": " << std::hex << hash;
        // The effect really is there.
        EXPECT_NE(pixels, image.in) << c.name;
        EXPECT_GT(TestContext().strengthMax, 10) << c.name;

        // The same bytes whatever floating-point mode the host left behind.
        FreshEngine(1);
        HostImage again(97, 71);
        again.SetParameters(c.parameters);
        again.run.forDialog = c.dialog;
        const FloatMode saved = CurrentFloatMode();
        ApplyFloatMode(HostileFloatMode());
        const int16_t result = again.Render();
        const FloatMode after = CurrentFloatMode();
        ApplyFloatMode(saved);
        EXPECT_EQ(after.x87Control, HostileFloatMode().x87Control) << c.name;
        EXPECT_EQ(after.sseControl & ~0x3Fu, HostileFloatMode().sseControl) << c.name;
        ASSERT_EQ(result, 0) << c.name;
        EXPECT_EQ(again.OutputPixels(), pixels) << c.name;
    }
}

TEST_F(RenderDriver, MixZeroGivesTheSourceAndFewerPassesTheCopy) {
    {
        HostImage image(37, 29);
        image.SetParameter(Mix, 0);
        ASSERT_EQ(image.Render(), 0);
        EXPECT_EQ(image.out, image.in);
    }
    {
        // A pass count below 1 is raised to 1: only the copy runs.
        FreshEngine(1);
        HostImage image(37, 29);
        image.run.passCount = 0;
        ASSERT_EQ(image.Render(), 0);
        EXPECT_EQ(image.run.passCount, 1);
        EXPECT_EQ(image.out, image.in);
    }
    {
        // While the dialog exists, Preview 0 shows the source.
        FreshEngine(1);
        HostImage image(37, 29);
        image.SetParameter(Preview, 0);
        image.run.forDialog = true;
        ASSERT_EQ(image.Render(), 0);
        EXPECT_EQ(image.out, image.in);
        EXPECT_EQ(TestContext().kernel.stale, 1);  // nothing was analysed
    }
}

// A stored record may hold up to 255 in an 8-bit field. Such values render
// as the nearest end of the slider's range, as the dialog would show them,
// instead of mixing past the source's byte range.
TEST_F(RenderDriver, OutOfRangeStoredValuesRenderAsTheSliderLimits) {
    HostImage limited(37, 29);
    limited.SetParameter(Mix, 100);
    limited.SetParameter(Angle, 100);
    ASSERT_EQ(limited.Render(), 0);

    FreshEngine(1);
    HostImage wide(37, 29);
    wide.SetParameter(Mix, 255);
    wide.SetParameter(Angle, 200);
    ASSERT_EQ(wide.Render(), 0);
    EXPECT_EQ(wide.out, limited.out);
}

// The same picture in several host layouts must give the same pixels: row
// padding on either side, a fourth plane (kept byte for byte) and a mask.
TEST_F(RenderDriver, HostLayoutsGiveTheSamePixels) {
    HostImage plain(45, 38);
    ASSERT_EQ(plain.Render(), 0);
    const std::vector<uint8_t> expected = plain.OutputPixels();

    const struct {
        const char* name;
        int32_t planes, inPad, outPad;
    } layouts[] = {
        {"wider output rows", 3, 0, 11},
        {"wider input rows", 3, 5, 0},
        {"both padded differently", 3, 7, 2},
        {"four planes", 4, 0, 0},
        {"four planes, padded", 4, 3, 9},
    };
    for (const auto& layout : layouts) {
        FreshEngine(1);
        HostImage image(45, 38, layout.planes, layout.inPad, layout.outPad);
        ASSERT_EQ(image.Render(), 0) << layout.name;
        EXPECT_EQ(image.OutputPixels(3), expected) << layout.name;
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                if (layout.planes == 4) {
                    ASSERT_EQ(image.Output(x, y, 3), image.Source(x, y, 3)) << layout.name;
                }
            }
            for (int32_t b = image.width * image.planes; b < image.outStride; ++b) {
                ASSERT_EQ(image.out[size_t(y) * image.outStride + b], 0xAB) << layout.name << ": padding written";
            }
        }
    }
}

TEST_F(RenderDriver, MaskBlendsEffectWithSource) {
    HostImage plain(45, 38);
    ASSERT_EQ(plain.Render(), 0);

    FreshEngine(1);
    HostImage masked(45, 38);
    masked.AddMask(6);
    for (int32_t y = 0; y < masked.height; ++y) {
        for (int32_t x = 0; x < masked.width; ++x) {
            masked.mask[size_t(y) * masked.maskStride + x] = uint8_t(y == 0 ? 0 : y == 1 ? 255 : (x * 37 + y * 11) % 256);
        }
    }
    ASSERT_EQ(masked.Render(), 0);
    for (int32_t y = 0; y < masked.height; ++y) {
        for (int32_t x = 0; x < masked.width; ++x) {
            const int32_t m = masked.mask[size_t(y) * masked.maskStride + x];
            for (int c = 0; c < 3; ++c) {
                const int32_t effect = plain.Output(x, y, c), source = masked.Source(x, y, c);
                ASSERT_EQ(masked.Output(x, y, c), (m * effect + (255 - m) * source) / 255)
                    << x << "," << y << " channel " << c;
            }
        }
    }
}

// Images smaller than the kernel in one or both directions: every sample
// is clamped into the image (the buffers are guarded, so a byte read or
// written past an edge fails) and every pixel is written.
TEST_F(RenderDriver, TinyAndThinImages) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {130, 1}, {1, 77}, {3, 2}};
    for (const auto& size : sizes) {
        FreshEngine(1);
        ReleaseWorkBuffers(TestContext().buffers);  // exact-size buffers, so that the guards sit at the edges
        HostImage image(size.first, size.second, 4);
        ASSERT_EQ(image.Render(), 0) << size.first << " x " << size.second;
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                ASSERT_EQ(image.Output(x, y, 3), image.Source(x, y, 3));
            }
        }
        // A second render with the same settings uses the finished analysis.
        const std::vector<uint8_t> first = image.out;
        ASSERT_EQ(image.Render(), 0);
        EXPECT_EQ(image.out, first) << size.first << " x " << size.second;
    }
}

std::vector<std::pair<int32_t, int32_t>> ProgressCalls;
int AbortAtCall = -1;
int AbortCalls = 0;

Boolean PI_CALLBACK RecordAbort() {
    ++AbortCalls;
    return AbortCalls == AbortAtCall;
}

void PI_CALLBACK RecordProgress(int32_t done, int32_t total) { ProgressCalls.emplace_back(done, total); }

TEST_F(RenderDriver, ProgressAndAbort) {
    const struct {
        int32_t height;
        int abortAt;
        int16_t result;
        int abortCalls;
        int progressCalls;
    } cases[] = {
        {31, 1, 0, 0, 0},        // never polled
        {32, -1, 0, 6, 6},       // polled at row 31 of each pass
        {100, -1, 0, 18, 18},    // rows 31, 63 and 95 of six passes
        {100, 1, -128, 1, 0},    // the first poll stops it at once
        {100, 10, -128, 10, 9},  // pass 3, row 31
    };
    for (const auto& c : cases) {
        FreshEngine(1);
        HostImage image(3, c.height);
        image.record.abortProc = RecordAbort;
        image.record.progressProc = RecordProgress;
        ProgressCalls.clear();
        AbortCalls = 0;
        AbortAtCall = c.abortAt;
        EXPECT_EQ(image.Render(), c.result) << "height " << c.height;
        EXPECT_EQ(AbortCalls, c.abortCalls) << "height " << c.height;
        ASSERT_EQ(int(ProgressCalls.size()), c.progressCalls) << "height " << c.height;
        for (const auto& call : ProgressCalls) EXPECT_EQ(call.second, c.height);
    }
    // The run of height 100 stopped before pass 3's first poll: its last
    // report was pass 2, row 95. A full run reports 48 at row 31 of pass 3.
    EXPECT_EQ(ProgressCalls.back().first, FinalProgress(2, 6, 95, 100));
    EXPECT_EQ(FinalProgress(3, 6, 31, 100), 48);

    FreshEngine(1);
    HostImage image(3, 100);
    image.record.progressProc = RecordProgress;
    ProgressCalls.clear();
    ASSERT_EQ(image.Render(), 0);
    ASSERT_EQ(ProgressCalls.size(), 18u);
    EXPECT_EQ(ProgressCalls[9].first, 48);
    EXPECT_EQ(ProgressCalls[0].first, 31);   // pass 0 starts at 0
    EXPECT_EQ(ProgressCalls[17].first, 97);  // pass 5: 41 + 59 * 95 / 100
}

// A pass engine that runs the reference while noting, per pass, whether the
// kernel was stale when the pass began and which rows it was given.
bool StaleAtPass[6];
std::vector<std::pair<int32_t, int32_t>> Bands;

void ObservingRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    if (rowBegin == 0 && pass < 6) StaleAtPass[pass] = TestContext().kernel.stale != 0;
    Bands.emplace_back(pass * 100000 + rowBegin, rowEnd);
    ReferencePassEngine().runRows(run, pass, rowBegin, rowEnd);
}

const PassEngine kObservingEngine = {"observing", ObservingRunRows, nullptr};

TEST_F(RenderDriver, EngineSeam) {
    RegisterPassEngine(EngineKind::Fast, nullptr);
    EXPECT_FALSE(SetEngine(EngineKind::Fast));
    EXPECT_EQ(CurrentEngineKind(), EngineKind::Reference);
    RegisterPassEngine(EngineKind::Fast, &kObservingEngine);
    ASSERT_TRUE(SetEngine(EngineKind::Fast));
    EXPECT_STREQ(CurrentPassEngine().name, "observing");

    HostImage image(5, 70);
    Bands.clear();
    ASSERT_EQ(image.Render(), 0);
    // Each pass is handed its rows once, in order, cut at the polls.
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t pass = 0; pass < 6; ++pass) {
        expected.emplace_back(pass * 100000 + 0, 31);
        expected.emplace_back(pass * 100000 + 31, 63);
        expected.emplace_back(pass * 100000 + 63, 70);
    }
    EXPECT_EQ(Bands, expected);

    RegisterPassEngine(EngineKind::Fast, nullptr);
    EXPECT_EQ(CurrentEngineKind(), EngineKind::Reference);
}

// A watched render hands each pass over whole on a thread of its own while
// the caller watches; a watch's answer stops the engine in the pass it is
// in, and nothing later runs.
std::atomic<int> WatchCalls{0};
std::atomic<int> HoldPass{-1};
std::atomic<bool> Holding{false};
std::vector<int64_t> RowsSeen;
bool StopWhileHeld = false;
std::thread::id BandThread;

void HoldingRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    // The held pass lasts until the caller has watched twice more, or until
    // it is asked to stop, and then runs as an engine does under a stop
    // request: it leaves the rest undone.
    BandThread = std::this_thread::get_id();
    if (pass == HoldPass.load()) {
        const int calls = WatchCalls.load();
        Holding = true;
        while (!TestContext().stop.load() && WatchCalls.load() < calls + 2) std::this_thread::yield();
        Holding = false;
    }
    ObservingRunRows(run, pass, rowBegin, rowEnd);
}

int32_t CountingWatch(FilterRun&, int64_t rowsDone, void*) {
    RowsSeen.push_back(rowsDone);
    const bool held = Holding.load();
    ++WatchCalls;
    return StopWhileHeld && held ? -128 : 0;
}

const PassEngine kHoldingEngine = {"holding", HoldingRunRows, nullptr};

TEST_F(RenderDriver, WatchedRenderHandsOverWholePassesAndStopsAtTheWatchsAnswer) {
    RegisterPassEngine(EngineKind::Fast, &kHoldingEngine);
    ASSERT_TRUE(SetEngine(EngineKind::Fast));
    const struct {
        const char* name;
        int hold;
        bool stop;
        int32_t answer;
        int passesRun;
    } cases[] = {
        {"watched, never stopped", 3, false, 0, 6},
        {"stopped in pass 2", 2, true, -128, 3},
    };
    for (const auto& c : cases) {
        FreshEngine(1);
        HostImage image(5, 70);
        ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, 5 * 70));
        image.Target();
        PrepareRender(image.run);
        Bands.clear();
        RowsSeen.clear();
        WatchCalls = 0;
        HoldPass = c.hold;
        StopWhileHeld = c.stop;
        EXPECT_EQ(RunPassesWatched(image.run, 1, 16, CountingWatch, nullptr), c.answer) << c.name;
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (int32_t pass = 0; pass < c.passesRun; ++pass) expected.emplace_back(pass * 100000, 70);
        EXPECT_EQ(Bands, expected) << c.name;
        EXPECT_GE(WatchCalls.load(), 1) << c.name;
        // The rows done grow, a whole pass at a time.
        for (size_t i = 0; i < RowsSeen.size(); ++i) {
            EXPECT_EQ(RowsSeen[i] % 70, 0) << c.name;
            if (i > 0) {
                EXPECT_GE(RowsSeen[i], RowsSeen[i - 1]) << c.name;
            }
        }
        EXPECT_FALSE(TestContext().stop.load()) << c.name;
        EXPECT_NE(BandThread, std::this_thread::get_id()) << c.name;
        // Stopped before the colouring pass, the analysis stays to be done.
        EXPECT_EQ(TestContext().kernel.stale, c.answer != 0 ? 1 : 0) << c.name;
        if (c.answer != 0) continue;

        // With the analysis kept, the copy and the colouring run on the
        // calling thread, in bands, watched at once and between them.
        HoldPass = -1;
        image.SetParameter(Brightness, 80);
        image.Target();
        PrepareRender(image.run);
        Bands.clear();
        WatchCalls = 0;
        EXPECT_EQ(RunPassesWatched(image.run, 1, 16, CountingWatch, nullptr), 0);
        EXPECT_EQ(BandThread, std::this_thread::get_id());
        EXPECT_GE(WatchCalls.load(), 1);
        expected.clear();
        for (int32_t pass : {0, 5}) {
            for (int32_t row = 0; row < 70; row = row == 0 ? 15 : row + 16)
                expected.emplace_back(pass * 100000 + row, row == 0 ? 15 : std::min(row + 16, 70));
        }
        std::vector<std::pair<int32_t, int32_t>> ran;
        for (const auto& band : Bands) {
            if (band.first / 100000 == 0 || band.first / 100000 == 5) ran.push_back(band);
        }
        EXPECT_EQ(ran, expected);
    }
    HoldPass = -1;
}

// A second render in which only Brightness, Saturation or Mix changed runs
// only passes 0 and 5 and gives the bytes of a fresh full render.
TEST_F(RenderDriver, CheapRendersReuseTheAnalysis) {
    RegisterPassEngine(EngineKind::Fast, &kObservingEngine);
    ASSERT_TRUE(SetEngine(EngineKind::Fast));
    const struct {
        int index;
        int32_t value;
    } changes[] = {{Brightness, 20}, {Brightness, 85}, {Saturation, 100}, {Mix, 77}};
    for (const auto& change : changes) {
        FreshEngine(5);
        HostImage image(71, 67);
        ASSERT_EQ(image.Render(), 0);
        for (bool& stale : StaleAtPass) stale = false;
        image.SetParameter(change.index, change.value);
        ASSERT_EQ(image.Render(), 0);
        const char* name = kParameters[change.index].name;
        EXPECT_FALSE(StaleAtPass[1] || StaleAtPass[2] || StaleAtPass[3] || StaleAtPass[4]) << name;

        FreshEngine(5);
        HostImage fresh(71, 67);
        fresh.SetParameter(change.index, change.value);
        ASSERT_EQ(fresh.Render(), 0);
        EXPECT_TRUE(StaleAtPass[4]) << name;
        EXPECT_EQ(image.out, fresh.out) << name;
    }
}

TEST_F(RenderDriver, RefusesWhatItCannotAddress) {
    {
        HostImage image(20, 10);
        image.record.outData = nullptr;
        EXPECT_EQ(image.Render(), memFullErr);
    }
    {
        HostImage image(20, 10);
        image.record.haveMask = 1;  // and no mask data
        EXPECT_EQ(image.Render(), memFullErr);
    }
    {
        HostImage image(20, 10);
        ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, 20 * 10 - 1));
        EXPECT_EQ(RenderEffect(image.run), memFullErr);
        EXPECT_EQ(image.out, std::vector<uint8_t>(image.out.size(), 0xAB));
    }
    {
        // Without a host record there is nothing to render.
        HostImage image(20, 10);
        image.store.filterRecord = nullptr;
        EXPECT_EQ(image.Render(), 0);
    }
}

TEST(WorkBuffers, AllocateAndRelease) {
    ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, 1000));
    EXPECT_EQ(TestContext().buffers.capacity, 1000);
    EXPECT_NE(TestContext().buffers.colour, nullptr);
    EXPECT_NE(TestContext().buffers.soft, nullptr);
    ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, 0));  // an empty image still gets buffers
    ReleaseWorkBuffers(TestContext().buffers);
    EXPECT_EQ(TestContext().buffers.capacity, 0);
    EXPECT_EQ(TestContext().buffers.colour, nullptr);
    // More than any process can address: refused, nothing held.
    EXPECT_FALSE(AllocateWorkBuffers(TestContext().buffers, int64_t(1) << 61));
    EXPECT_FALSE(AllocateWorkBuffers(TestContext().buffers, -1));
    EXPECT_EQ(TestContext().buffers.plusLuma, nullptr);
    EXPECT_EQ(TestContext().buffers.capacity, 0);
}

}  // namespace
