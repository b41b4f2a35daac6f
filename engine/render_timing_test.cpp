// Timing (and output) of a final render of the sample photo with the
// defaults. Disabled in the normal run;
// run it by hand:
//   engine_test --gtest_also_run_disabled_tests --gtest_filter='*Timing*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <stb_image.h>

#include "engine/engine_test_support.h"

using namespace engine_test;

namespace {

TEST(RenderTiming, DISABLED_FinalRenderOfTheSamplePhoto) {
    int width = 0, height = 0, channels = 0;
    const std::string path = std::string(TORQUEL_SOURCE_DIR) + "/samples/chelsea.png";
    uint8_t* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << path;

    FreshEngine(1);
    HostImage image(width, height);
    std::copy(pixels, pixels + size_t(width) * height * 3, image.in.begin());
    stbi_image_free(pixels);
    ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, int64_t(width) * height));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RenderEffect(image.run), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::vector<uint8_t> out = image.OutputPixels();
    std::printf("final render %d x %d: %.3f s, %.1f ns per pixel, output hash %016llx\n", width, height,
                seconds, seconds * 1e9 / (double(width) * height),
                static_cast<unsigned long long>(Fnv1a(out.data(), out.size())));
    // Pinned from the reference engine, as the golden outputs are.
    EXPECT_EQ(Fnv1a(out.data(), out.size()), 0xec868a0ce2ea70d4ull);
}

}  // namespace
