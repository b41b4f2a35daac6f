#include "engine/render_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/fast/fast_engine.h"
#include "engine/pass_engine.h"

using namespace engine_test;

namespace {

int32_t NeverStop(FilterRun&, int64_t, void*) { return 0; }

class RenderWindow : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        FreshEngine(3);
        RegisterPassEngine(EngineKind::Fast, &FastPassEngine());
        ASSERT_TRUE(SetEngine(GetParam()));
    }
    void TearDown() override {
        FreshEngine(0);
        SetEngine(EngineKind::Reference);
        RegisterPassEngine(EngineKind::Fast, nullptr);
    }
};

// Stops a render at once: the first answer of a watch.
int32_t StopAtOnce(FilterRun&, int64_t, void*) { return 9; }

// The whole picture's final render, against windows rendered while the
// dialog is open after a preview-style render has left its own set-up in
// the engine. The whole picture's strongest texture comes from a band-wise
// search that is stopped once in every band; each window is first shown
// coloured by its own maximum, then, after another search step has used
// the work buffers, coloured by the whole picture's: its bytes are then the
// crop of the whole render. Changes that keep the analysis (Mix) and one
// that does not (Radius) render with a render scale above 1, as a large
// picture's final render has (the reach covers the picture); a short reach
// makes every cut-out lie inside the picture. The picture has a mask and a
// fourth plane, and row padding on every buffer.
TEST_P(RenderWindow, WindowsEqualTheCropOfTheWholeFinalRender) {
    const int32_t W = 150, H = 110, P = 4;
    struct Setting {
        const char* what;
        float scale;
        int parameter, value, second, secondValue;
        int32_t flatFrom;  // rows from here on are one grey, without texture
    };
    const Setting settings[] = {
        {"Mix 100", 1.6f, Mix, 100, Mix, 100, H},
        {"Mix 70", 1.6f, Mix, 70, Mix, 70, H},
        {"Radius 20", 1.6f, Radius, 20, Radius, 20, H},
        {"short reach", 1.0f, Radius, 0, LineWidth, 0, H},
        {"short reach, the strongest texture on top", 1.0f, Radius, 0, LineWidth, 0, 40},
    };

    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.what);
        FreshEngine(3);
        HostImage whole(W, H, P, 5, 3);
        whole.AddMask(2);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) whole.mask[size_t(y) * whole.maskStride + x] = uint8_t((x * 7 + y * 3) % 256);
        for (int32_t y = setting.flatFrom; y < H; ++y)
            std::fill_n(whole.in.begin() + std::ptrdiff_t(y) * whole.inStride, W * P, uint8_t(128));
        whole.store.renderScale = setting.scale;
        whole.SetParameter(setting.parameter, setting.value);
        whole.SetParameter(setting.second, setting.secondValue);
        ASSERT_EQ(whole.Render(), 0);
        const int32_t wholeMaximum = TestContext().strengthMax;
        const bool shortReach = setting.scale == 1.0f;
        if (shortReach) {
            ASSERT_LT(FinalRenderReach(TestContext()), 30) << "the cut-outs would not lie inside the picture";
        }

        // The dialog is open: a preview of another size renders first.
        FreshEngine(3);
        HostImage preview(60, 44, P);
        preview.run.forDialog = true;
        preview.Target();
        PrepareRender(preview.run);
        ASSERT_EQ(RunPasses(preview.run, 16, [](FilterRun&, int32_t, int32_t, void*) { return 0; }, nullptr), 0);
        const int64_t previewValues = 60 * 44 * 3;
        const uint64_t previewAnalysis = HashValues(TestContext().buffers.analysis, size_t(previewValues));
        const int32_t previewMaximum = TestContext().strengthMax;
        const double previewSignature = TestContext().kernel.signature;

        HostImage detail(W, H, P, 5, 3);
        detail.in = whole.in;
        detail.record.inData = detail.in.data();
        detail.mask = whole.mask;
        detail.AddMask(2);
        detail.mask = whole.mask;
        detail.record.maskData = detail.mask.data();
        detail.store.renderScale = setting.scale;
        detail.SetParameter(setting.parameter, setting.value);
        detail.SetParameter(setting.second, setting.secondValue);
        detail.Target();
        LimitSliderParameters(detail.run.parameters);
        // The dialog's run: its search works beside the preview's pixels in
        // the preview's context, its windows render with a context of their
        // own in the same buffers.
        detail.run.forDialog = true;
        RenderContext detailEngine;
        detailEngine.invocationCounter = TestContext().invocationCounter;
        detailEngine.buffers = WorkBuffersPast(TestContext().buffers, 0);
        const auto asDetail = [&detail, &detailEngine]() -> FilterRun& {
            detail.run.context = &detailEngine;
            return detail.run;
        };
        const auto asPreview = [&detail]() -> FilterRun& {
            detail.run.context = &TestContext();
            return detail.run;
        };

        StrengthMaximumSearch search(16);
        search.Follow(detail.run);
        for (int band = 0; !search.Done(); ++band) {
            ASSERT_LT(band, 20);
            const int32_t before = search.RowsDone();
            ASSERT_EQ(search.Step(detail.run, previewValues / 3, 1, StopAtOnce, nullptr), 9);
            ASSERT_EQ(search.RowsDone(), before) << "a stopped band counted";
            ASSERT_EQ(search.Step(detail.run, previewValues / 3, 1, NeverStop, nullptr), 0);
            ASSERT_GT(search.RowsDone(), before);
        }
        EXPECT_EQ(search.Maximum(), wholeMaximum);
        EXPECT_EQ(TestContext().kernel.directionCount, 32) << "the search changed the dialog's set-up";
        if (shortReach) {
            // The bands fit beside the preview's pixels: its analysis and
            // set-up are as it left them.
            EXPECT_EQ(HashValues(TestContext().buffers.analysis, size_t(previewValues)), previewAnalysis);
            EXPECT_EQ(TestContext().strengthMax, previewMaximum);
            EXPECT_EQ(TestContext().kernel.signature, previewSignature);
            EXPECT_EQ(TestContext().kernel.stale, 0);
        }

        const struct {
            const char* what;
            int32_t centreX, centreY, width, height;
            PictureWindow expected;
        } windows[] = {
            {"interior", 75, 55, 60, 40, {45, 35, 60, 40}},
            {"top edge", 70, 3, 60, 40, {40, 0, 60, 40}},
            {"bottom edge", 70, 109, 60, 40, {40, 70, 60, 40}},
            {"left edge", 0, 50, 60, 40, {0, 30, 60, 40}},
            {"right edge", 160, 50, 60, 40, {90, 30, 60, 40}},
            {"top-left corner", -5, -5, 61, 41, {0, 0, 61, 41}},
            {"top-right corner", 149, 0, 60, 40, {90, 0, 60, 40}},
            {"bottom-left corner", 0, 109, 60, 40, {0, 70, 60, 40}},
            {"bottom-right corner", 149, 109, 33, 17, {117, 93, 33, 17}},
            {"larger than the picture", 75, 55, 600, 600, {0, 0, W, H}},
        };
        for (const auto& w : windows) {
            SCOPED_TRACE(w.what);
            const PictureWindow window = WindowAround(w.centreX, w.centreY, w.width, w.height, W, H);
            ASSERT_TRUE(window == w.expected) << window.x << "," << window.y << " " << window.width << "x"
                                              << window.height;
            const int32_t outStride = window.width * P + 7;
            std::vector<uint8_t> out(size_t(outStride) * window.height, 0xCD);
            ASSERT_EQ(RenderFinalWindow(asDetail(), window, kWindowOwnMaximum, out.data(), outStride, 1, NeverStop,
                                        nullptr),
                      0);
            // Another band of a search in between, as the dialog runs one
            // while it waits; then only the colouring runs.
            StrengthMaximumSearch other(16);
            other.Follow(asPreview());
            ASSERT_EQ(other.Step(asPreview(), 0, 1, NeverStop, nullptr), 0);
            const uint64_t serial = detailEngine.serial;
            ASSERT_EQ(RenderFinalWindow(asDetail(), window, search.Maximum(), out.data(), outStride, 1, NeverStop,
                                        nullptr),
                      0);
            EXPECT_EQ(detailEngine.serial, serial + 1) << "the window's analysis ran again";
            // From the search's kept analysis of the whole picture: the
            // colouring alone, the same bytes.
            std::vector<uint8_t> fromKept(out.size(), 0xCD);
            ASSERT_NE(search.KeptAnalysis(), nullptr);
            ASSERT_EQ(RenderFinalWindow(asDetail(), window, search, fromKept.data(), outStride, 1, NeverStop, nullptr), 0);
            EXPECT_EQ(detailEngine.serial, serial + 2);
            EXPECT_TRUE(fromKept == out) << "coloured from the kept analysis";
            for (int32_t y = 0; y < window.height; ++y) {
                for (int32_t b = 0; b < window.width * P; ++b) {
                    ASSERT_EQ(out[size_t(y) * outStride + b],
                              whole.out[size_t(window.y + y) * whole.outStride + size_t(window.x) * P + b])
                        << "row " << y << " byte " << b;
                }
                for (int32_t b = window.width * P; b < outStride; ++b)
                    ASSERT_EQ(out[size_t(y) * outStride + b], 0xCD) << "padding written";
            }
        }
        EXPECT_TRUE(detail.run.forDialog) << "the dialog's set-up comes back after a window";
        detail.run.context = &TestContext();
    }
}

TEST_P(RenderWindow, RefusesWindowsOutsideThePictureAndReportsAStop) {
    HostImage image(40, 30);
    image.Target();
    ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, 40 * 30));
    std::vector<uint8_t> out(40 * 30 * 3, 0xCD);
    const PictureWindow outside[] = {{-1, 0, 10, 10}, {0, 0, 41, 10}, {35, 25, 6, 5}, {0, 0, 0, 5}};
    for (const PictureWindow& window : outside)
        EXPECT_EQ(RenderFinalWindow(image.run, window, kWindowOwnMaximum, out.data(), 120, 1, NeverStop, nullptr), -1);
    const auto stop = [](FilterRun&, int64_t, void*) -> int32_t { return 7; };
    EXPECT_EQ(RenderFinalWindow(image.run, {0, 0, 10, 10}, kWindowOwnMaximum, out.data(), 120, 1, stop, nullptr), 7);
    for (uint8_t byte : out) ASSERT_EQ(byte, 0xCD);
    ReleaseWorkBuffers(TestContext().buffers);
}

INSTANTIATE_TEST_SUITE_P(Engines, RenderWindow, ::testing::Values(EngineKind::Reference, EngineKind::Fast),
                         [](const testing::TestParamInfo<EngineKind>& info) {
                             return info.param == EngineKind::Reference ? "Reference" : "Fast";
                         });

}  // namespace
