// Two renders at once through the public render call, each with a context
// of its own, as a host that calls the filter from several threads makes
// them: each must give the bytes it gives alone. Also run under
// ThreadSanitizer (make check).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/fast/fast_engine.h"
#include "engine/pass_engine.h"
#include "engine/picture_render.h"

namespace {

using namespace engine_test;

struct Job {
    const char* name;
    int32_t width, height, planes;
    bool masked;
    PictureRenderPath path;
    int32_t values[kParameterCount];
};

// Different sizes, planes, settings and paths, so that nothing one render
// leaves in shared state could pass for the other's.
const Job kJobs[2] = {
    {"final, masked", 211, 157, 4, true, PictureRenderPath::Final, {2, 35, 20, 45, 71, 12, 66, 28, 0, 63}},
    {"preview", 173, 129, 3, false, PictureRenderPath::Preview, {2, 60, 15, 100, 0, 0, 70, 90, 2, 100}},
};

struct Rendered {
    std::vector<uint8_t> pixels;
    int16_t status = -999;
    // Progress reports, and those that arrived on another thread than the
    // render's own.
    int reports = 0;
    int foreignReports = 0;
};

struct Picture {
    std::vector<uint8_t> source, mask;
    explicit Picture(const Job& job) {
        source.assign(size_t(job.width) * job.height * job.planes, 0);
        PaintPattern(source, job.width, job.height, job.planes, job.width * job.planes);
        if (job.masked) {
            mask.resize(size_t(job.width) * job.height);
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(i * 7 % 256);
        }
    }
};

// A preview is rendered twice, the second time with another Brightness: the
// cheap render after it reads what the first left in its context.
Rendered Render(PictureRenderContext& context, const Job& job, const Picture& picture) {
    Rendered result;
    result.pixels = picture.source;
    const PicturePixels pixels = PackedPicture(job.width, job.height, job.planes, picture.source.data(),
                                               result.pixels.data(), job.masked ? picture.mask.data() : nullptr);
    const std::thread::id own = std::this_thread::get_id();
    const PictureProgress progress = [&](int32_t, int32_t) {
        ++result.reports;
        if (std::this_thread::get_id() != own) ++result.foreignReports;
    };
    const PictureAbort abort = [] { return false; };
    ResetPreviewEngine(context);
    result.status = RenderPicturePixels(context, pixels, job.values, job.path, progress, abort);
    if (job.path == PictureRenderPath::Preview && result.status == noErr) {
        int32_t brighter[kParameterCount];
        std::copy(job.values, job.values + kParameterCount, brighter);
        brighter[Brightness] = 85;
        result.pixels = picture.source;
        result.status = RenderPicturePixels(context, pixels, brighter, job.path, progress, abort);
    }
    return result;
}

TEST(ConcurrentRenders, TwoPicturesAtOnceGiveTheirSerialBytes) {
    const Picture pictures[2] = {Picture(kJobs[0]), Picture(kJobs[1])};
    for (const EngineKind engine : {EngineKind::Fast, EngineKind::Reference}) {
        ASSERT_TRUE(SetEngine(engine));
        // Each render splits its passes over helper threads of its own.
        SetFastEngineThreads(3);
        const char* engineName = engine == EngineKind::Fast ? "fast" : "reference";

        Rendered serial[2];
        for (int i = 0; i < 2; ++i) {
            auto context = std::make_unique<PictureRenderContext>();
            serial[i] = Render(*context, kJobs[i], pictures[i]);
            ASSERT_EQ(serial[i].status, noErr) << kJobs[i].name;
            ASSERT_NE(serial[i].pixels, pictures[i].source) << kJobs[i].name << ": no effect";
        }
        EXPECT_GT(serial[0].reports, 0) << "the final render reports progress";

        // Kept from one round to the next, as a host keeps a context per
        // thread.
        std::unique_ptr<PictureRenderContext> contexts[2] = {std::make_unique<PictureRenderContext>(),
                                                             std::make_unique<PictureRenderContext>()};
        const int rounds = engine == EngineKind::Fast ? 3 : 1;
        for (int round = 0; round < rounds; ++round) {
            Rendered together[2];
            std::atomic<int> ready{0};
            auto work = [&](int i) {
                // Both start together, so that their passes overlap.
                ready.fetch_add(1);
                while (ready.load() < 2) std::this_thread::yield();
                together[i] = Render(*contexts[i], kJobs[i], pictures[i]);
            };
            std::thread first(work, 0), second(work, 1);
            first.join();
            second.join();
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(testing::Message() << engineName << ", " << kJobs[i].name << ", round " << round);
                EXPECT_EQ(together[i].status, noErr);
                EXPECT_TRUE(together[i].pixels == serial[i].pixels) << "differs from the serial render";
                EXPECT_EQ(together[i].reports, serial[i].reports);
                EXPECT_EQ(together[i].foreignReports, 0) << "progress reached another render's thread";
            }
        }
    }
    SetEngine(EngineKind::Fast);
    SetFastEngineThreads(0);
}

}  // namespace
