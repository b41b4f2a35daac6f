#include "engine/picture_render.h"

#include <gtest/gtest.h>

#include "engine/engine_test_support.h"

namespace {

using namespace engine_test;

// The engine driven by hand as the plug-in drives it: the final render of a
// freshly loaded module, or the dialog's render of its reduced picture.
std::vector<uint8_t> DirectRender(HostImage& image, const int32_t values[kParameterCount], bool dialog) {
    image.out = image.in;
    image.SetParameters(values);
    image.store.renderScale = dialog ? 1.0f : PreviewScale(image.width, image.height);
    FreshEngine(1);
    image.run.forDialog = dialog;
    EXPECT_EQ(image.Render(), 0);
    ReleaseWorkBuffers(TestContext().buffers);
    return image.out;
}

// The context the public call renders in, kept from one test's render to
// the next as a front end keeps it.
PictureRenderContext& Pictures() {
    static PictureRenderContext* context = new PictureRenderContext;
    return *context;
}

std::vector<uint8_t> PictureRender(HostImage& image, const int32_t values[kParameterCount],
                                   PictureRenderPath path) {
    std::vector<uint8_t> out = image.in;
    PicturePixels picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.planes = image.planes;
    picture.source = image.in.data();
    picture.sourceRowBytes = image.inStride;
    picture.destination = out.data();
    picture.destinationRowBytes = image.inStride;
    if (image.record.haveMask) {
        picture.mask = image.mask.data();
        picture.maskRowBytes = image.maskStride;
    }
    EXPECT_EQ(RenderPicturePixels(Pictures(), picture, values, path), 0);
    return out;
}

// Gives partial selections as well as the extremes: pixel (10, 2) gets 76. As 7 is odd, any 256
// neighbouring pixels of a row take all 256 values.
void MaskPattern(HostImage& image) {
    image.AddMask(0);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) image.mask[size_t(y) * image.width + x] = uint8_t((x * 7 + y * 3) % 256);
}

// Wider than 600 pixels, so the final render scales the effect's sizes.
TEST(PictureRender, BothPathsAreTheFiltersRenders) {
    const int32_t values[kParameterCount] = {2, 35, 20, 45, 71, 12, 66, 28, 2, 63};
    for (const PictureRenderPath path : {PictureRenderPath::Final, PictureRenderPath::Preview}) {
        for (int planes : {3, 4}) {
            for (bool masked : {false, true}) {
                HostImage image(653, 37, planes);
                if (masked) MaskPattern(image);
                ResetPreviewEngine(Pictures());
                const std::vector<uint8_t> rendered = PictureRender(image, values, path);
                const bool dialog = path == PictureRenderPath::Preview;
                EXPECT_EQ(rendered, DirectRender(image, values, dialog))
                    << (dialog ? "preview" : "final") << ", " << planes << " planes" << (masked ? ", masked" : "");
            }
        }
    }
    ReleasePictureRenderBuffers(Pictures());
}

// Preview renders keep what the analysis found; a following render with
// other settings, or one after a final render, gives the bytes of a fresh
// one.
TEST(PictureRender, PreviewsAfterOtherRendersEqualFreshOnes) {
    HostImage image(211, 97, 3);
    const int32_t first[kParameterCount] = {2, 35, 20, 45, 71, 12, 66, 28, 0, 63};
    int32_t brighter[kParameterCount];
    std::copy(first, first + kParameterCount, brighter);
    brighter[Brightness] = 80;
    brighter[Mix] = 100;
    int32_t wider[kParameterCount];
    std::copy(first, first + kParameterCount, wider);
    wider[LineWidth] = 70;

    ResetPreviewEngine(Pictures());
    PictureRender(image, first, PictureRenderPath::Preview);
    const std::vector<uint8_t> cheap = PictureRender(image, brighter, PictureRenderPath::Preview);
    const std::vector<uint8_t> full = PictureRender(image, wider, PictureRenderPath::Preview);
    PictureRender(image, first, PictureRenderPath::Final);
    const std::vector<uint8_t> afterFinal = PictureRender(image, first, PictureRenderPath::Preview);
    ReleasePictureRenderBuffers(Pictures());

    EXPECT_EQ(cheap, DirectRender(image, brighter, true));
    EXPECT_EQ(full, DirectRender(image, wider, true));
    EXPECT_EQ(afterFinal, DirectRender(image, first, true));
}

}  // namespace
