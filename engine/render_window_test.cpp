#include "engine/render_window.h"

#include <gtest/gtest.h>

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

// The whole picture's final render, against windows rendered while the
// dialog is open after a preview-style render has left its own set-up in
// the engine: each window's bytes are the crop of the whole render, also
// after a change that reuses the analysis (Mix) and one that does not
// (Radius). The picture has a mask and a fourth plane, row padding on every
// buffer, and a render scale above 1 as a large picture's final render has.
TEST_P(RenderWindow, WindowsEqualTheCropOfTheWholeFinalRender) {
    const int32_t W = 150, H = 110, P = 4;
    struct Change {
        int parameter;
        int32_t value;
    };
    const Change changes[] = {{Mix, 100}, {Mix, 70}, {Radius, 20}};

    for (const Change& change : changes) {
        SCOPED_TRACE(testing::Message() << "parameter " << change.parameter << " = " << change.value);
        FreshEngine(3);
        HostImage whole(W, H, P, 5, 3);
        whole.AddMask(2);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) whole.mask[size_t(y) * whole.maskStride + x] = uint8_t((x * 7 + y * 3) % 256);
        whole.store.renderScale = 1.6f;
        whole.SetParameter(change.parameter, change.value);
        ASSERT_EQ(whole.Render(), 0);

        // The dialog is open: a preview of another size renders first.
        FreshEngine(3);
        CurrentJHost = DialogToken();
        HostImage preview(60, 44, P);
        preview.Target();
        PrepareRender(preview.run);
        ASSERT_EQ(RunPasses(preview.run, 16, [](FilterRun&, int32_t, int32_t, void*) { return 0; }, nullptr), 0);

        HostImage detail(W, H, P, 5, 3);
        detail.mask = whole.mask;
        detail.AddMask(2);
        detail.mask = whole.mask;
        detail.record.maskData = detail.mask.data();
        detail.store.renderScale = 1.6f;
        detail.SetParameter(change.parameter, change.value);
        detail.Target();
        LimitSliderParameters(detail.run.parameters);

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
            ASSERT_EQ(RenderFinalWindow(detail.run, window, out.data(), outStride, 1, NeverStop, nullptr), 0);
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
        EXPECT_TRUE(RenderingForDialog()) << "the dialog's set-up comes back after a window";
        CurrentJHost = nullptr;
    }
}

TEST_P(RenderWindow, RefusesWindowsOutsideThePictureAndReportsAStop) {
    HostImage image(40, 30);
    image.Target();
    ASSERT_TRUE(AllocateWorkBuffers(40 * 30));
    std::vector<uint8_t> out(40 * 30 * 3, 0xCD);
    const PictureWindow outside[] = {{-1, 0, 10, 10}, {0, 0, 41, 10}, {35, 25, 6, 5}, {0, 0, 0, 5}};
    for (const PictureWindow& window : outside)
        EXPECT_EQ(RenderFinalWindow(image.run, window, out.data(), 120, 1, NeverStop, nullptr), -1);
    const auto stop = [](FilterRun&, int64_t, void*) -> int32_t { return 7; };
    EXPECT_EQ(RenderFinalWindow(image.run, {0, 0, 10, 10}, out.data(), 120, 1, stop, nullptr), 7);
    for (uint8_t byte : out) ASSERT_EQ(byte, 0xCD);
    ReleaseWorkBuffers();
}

INSTANTIATE_TEST_SUITE_P(Engines, RenderWindow, ::testing::Values(EngineKind::Reference, EngineKind::Fast),
                         [](const testing::TestParamInfo<EngineKind>& info) {
                             return info.param == EngineKind::Reference ? "Reference" : "Fast";
                         });

}  // namespace
