// The fast engine against the reference engine: every instruction set the
// processor has, several thread counts, band heights and tile sizes, over a
// table of pictures, settings and render scales, some of them run under the
// floating-point mode a hostile host may leave behind. Any byte of
// difference fails: in the output, in the analysis that later cheap renders
// reuse, in TestContext().strengthMax and in the kernel's flags; so does a caller's mode
// not given back.
#include "engine/fast/fast_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/pass_engine.h"
#include "engine/fast/simd_kernels.h"
#include "engine/fast/thread_pool.h"
#include "engine/work_buffers.h"
#include "settings/builtin_presets.h"

using namespace engine_test;

namespace {

enum class Fill { Pattern, Noise, Flat, Black, White, Stripes };

struct PictureCase {
    const char* name;
    int32_t width, height, planes, inPad, outPad;
    Fill fill;
    bool mask;
    // The final render of a picture over 600 pixels enlarges blur and rings
    // by max(w, h) / 600; 54.61 is the largest an int16 image size allows.
    float scale = 1.0f;
};

struct SettingsCase {
    const char* name;
    bool dialog;  // 32 directions, weight threshold 20
    int32_t values[kParameterCount];
};

// Reset All Settings, and settings that reach the edges of the arithmetic.
constexpr int32_t kDefaults[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
constexpr int32_t kSmallRadius[kParameterCount] = {2, 10, 50, 60, 60, 0, 50, 50, 0, 50};
constexpr int32_t kExtremes[kParameterCount] = {2, 100, 0, 100, 100, 100, 100, 100, 2, 100};
constexpr int32_t kOtherExtremes[kParameterCount] = {2, 0, 100, 0, 0, 0, 0, 0, 1, 0};

uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void Paint(HostImage& image, Fill fill) {
    uint32_t random = 12345;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            uint8_t* p = &image.in[size_t(y) * image.inStride + size_t(x) * image.planes];
            for (int32_t c = 0; c < image.planes; ++c) {
                switch (fill) {
                    case Fill::Pattern: break;  // HostImage painted it
                    case Fill::Noise: p[c] = uint8_t(NextRandom(random)); break;
                    case Fill::Flat: p[c] = uint8_t(c == 0 ? 180 : c == 1 ? 90 : c == 2 ? 30 : 200); break;
                    case Fill::Black: p[c] = c < 3 ? 0 : 77; break;
                    case Fill::White: p[c] = 255; break;
                    case Fill::Stripes: p[c] = uint8_t((x + y / 3) % 7 < 2 ? 250 - 40 * c : 10 + 30 * c); break;
                }
            }
        }
    }
    if (image.mask.empty()) return;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            image.mask[size_t(y) * image.maskStride + x] = uint8_t(x < 3 ? 0 : x < 6 ? 255 : NextRandom(random));
        }
    }
}

// What a render leaves that anyone reads afterwards.
struct Outcome {
    int16_t result = 0;
    std::vector<uint8_t> output;
    std::vector<int16_t> analysis;
    int32_t strengthMax = 0;
    int32_t stale = 0;
    int32_t inverted = 0;
    // Whether the caller's floating-point mode, flag bits aside, was the same
    // after the renders.
    bool modeKept = false;
    // A second render with only Brightness, Saturation and Mix changed.
    std::vector<uint8_t> cheapOutput;
};

int32_t NeverStop(FilterRun&, int32_t, int32_t, void*) { return 0; }
// Stops a render at its StopAt-th poll.
int StopAt = 0;
int StopRequestAt = 0;  // and asks the engine to stop after this poll, if any
int32_t StopAtPoll(FilterRun& run, int32_t, int32_t, void*) {
    if (--StopRequestAt == 0) run.context->stop = true;
    return --StopAt == 0 ? -128 : 0;
}

// The final path of the driver, with the band height as a parameter, on
// guarded buffers of their exact sizes, so that an overrun at an edge fails.
int32_t NeverStopWatching(FilterRun&, int64_t, void*) { return 0; }

// pollEvery 0: the passes handed over whole to the watched render, as the
// dialog's preview runs them.
int32_t RenderInBands(HostImage& image, int32_t pollEvery, RowPoll poll = NeverStop) {
    const HostImage::Guards guards(image);
    FilterRun& run = image.run;
    image.Target();
    PrepareRender(run);
    if (pollEvery == 0) return RunPassesWatched(run, 1, 16, NeverStopWatching, nullptr);
    return RunPasses(run, pollEvery, poll, nullptr);
}

struct Variant {
    int32_t threads, tileRows, tileColumns, pollEvery;
    // Also run for the scaled pictures (the others vary only what the
    // pictures at scale 1 already cover).
    bool alsoScaled;
    bool hostileMode = false;  // the caller renders in HostileFloatMode()
    bool centreRingsApart = true;
};

// The control words without the sticky exception flags (x87 has none in its
// control word; SSE keeps them in bits 0-5), which a render may raise.
FloatMode ModeWithoutFlags(FloatMode mode) {
    mode.sseControl &= ~0x3Fu;
    return mode;
}

Outcome Render(const PictureCase& picture, const int32_t values[kParameterCount], bool dialog,
               const Variant& variant) {
    FreshEngine(3);
    ReleaseWorkBuffers(TestContext().buffers);
    HostImage image(picture.width, picture.height, picture.planes, picture.inPad, picture.outPad);
    if (picture.mask) image.AddMask(5);
    Paint(image, picture.fill);
    image.SetParameters(values);
    SetFastEngineThreads(variant.threads);
    SetFastEngineTiling(variant.tileRows, variant.tileColumns);
    SetFastEngineCentreRingsApart(variant.centreRingsApart);
    EXPECT_TRUE(AllocateWorkBuffers(TestContext().buffers, int64_t(picture.width) * picture.height));
    image.run.forDialog = dialog;
    image.store.renderScale = picture.scale;

    const FloatMode saved = CurrentFloatMode();
    const FloatMode callers = variant.hostileMode ? HostileFloatMode() : saved;
    ApplyFloatMode(callers);
    Outcome outcome;
    outcome.result = int16_t(RenderInBands(image, variant.pollEvery));
    outcome.output = image.out;
    const int16_t* analysis = TestContext().buffers.analysis;
    outcome.analysis.assign(analysis, analysis + size_t(picture.width) * picture.height * 3);
    outcome.strengthMax = TestContext().strengthMax;
    outcome.stale = TestContext().kernel.stale;
    outcome.inverted = TestContext().kernel.inverted;

    image.SetParameter(Brightness, values[Brightness] < 50 ? 80 : 20);
    image.SetParameter(Saturation, 100 - values[Saturation]);
    image.SetParameter(Mix, values[Mix] == 100 ? 35 : 100);
    RenderInBands(image, variant.pollEvery);
    outcome.cheapOutput = image.out;
    const FloatMode after = ModeWithoutFlags(CurrentFloatMode());
    ApplyFloatMode(saved);
    outcome.modeKept = after.x87Control == ModeWithoutFlags(callers).x87Control &&
                       after.sseControl == ModeWithoutFlags(callers).sseControl;
    return outcome;
}

const PictureCase kPictures[] = {
    {"pattern 160x100", 160, 100, 3, 0, 0, Fill::Pattern, false},
    {"noise 131x77, padded rows", 131, 77, 3, 5, 2, Fill::Noise, false},
    {"flat 40x30", 40, 30, 3, 0, 0, Fill::Flat, false},
    {"black 45x37", 45, 37, 3, 0, 0, Fill::Black, false},
    {"white 45x37", 45, 37, 3, 0, 0, Fill::White, false},
    {"four planes and a mask 97x71", 97, 71, 4, 3, 9, Fill::Stripes, true},
    {"narrow 9x140", 9, 140, 3, 0, 0, Fill::Noise, false},
    {"short 150x6", 150, 6, 4, 0, 0, Fill::Noise, true},
    {"1x1", 1, 1, 3, 0, 0, Fill::Noise, false},
    {"7x3", 7, 3, 4, 1, 0, Fill::Stripes, false},
    {"601x1", 601, 1, 3, 0, 0, Fill::Noise, false},
    {"1x97", 1, 97, 3, 0, 0, Fill::Pattern, false},
    // Render scales above 1. Small pictures that the rings and the blur
    // overreach (every pixel is a border pixel) ...
    {"scale 1.5, 61x47", 61, 47, 3, 0, 0, Fill::Pattern, false, 1.5f},
    {"scale 2, noise 53x41, padded rows", 53, 41, 3, 4, 1, Fill::Noise, false, 2.0f},
    {"scale 3.7, four planes and a mask 47x39", 47, 39, 4, 3, 9, Fill::Stripes, true, 3.7f},
    {"largest scale 54.61, 29x23", 29, 23, 3, 0, 0, Fill::Noise, false, 54.61f},
    // ... and pictures with an interior, where tiles are planned around a
    // reach of 48 (scale 1.5), 64 (scale 2) and, with Radius 0, 52 (scale
    // 3.7; the cap of 100 is reached on the small ones).
    {"scale 1.5, pattern 170x131", 170, 131, 3, 0, 0, Fill::Pattern, false, 1.5f},
    {"scale 2, stripes 151x140, padded rows", 151, 140, 3, 2, 5, Fill::Stripes, false, 2.0f},
    {"scale 3.7, noise 205x203", 205, 203, 3, 0, 0, Fill::Noise, false, 3.7f},
};

struct Combination {
    int picture;
    SettingsCase settings;
};

std::vector<Combination> Combinations() {
    std::vector<Combination> all;
    auto settings = [](const char* name, bool dialog, const int32_t* values) {
        SettingsCase s{name, dialog, {}};
        std::memcpy(s.values, values, sizeof s.values);
        return s;
    };
    const int count = int(sizeof kPictures / sizeof kPictures[0]);
    for (int p = 0; p < count; ++p) {
        // Defaults at scale 3.7 on the largest picture would cost more than
        // every other case together; small radius covers it below.
        if (kPictures[p].scale < 3.0f || kPictures[p].width < 100) {
            all.push_back({p, settings("defaults", false, kDefaults)});
        }
        // The dialog renders at scale 1 only.
        if (kPictures[p].scale == 1.0f) all.push_back({p, settings("defaults for the dialog", true, kDefaults)});
    }
    // The larger pictures also with settings at the edges, and every
    // built-in preset both ways.
    for (int p : {0, 1, 5}) {
        all.push_back({p, settings("small radius", false, kSmallRadius)});
        all.push_back({p, settings("small radius for the dialog", true, kSmallRadius)});
        all.push_back({p, settings("extremes", false, kExtremes)});
        all.push_back({p, settings("other extremes for the dialog", true, kOtherExtremes)});
    }
    // Scaled: the widest blur (Line Width 100) and the most rings (Radius
    // 100) on the small pictures, the smallest reach on the larger ones.
    for (int p = 0; p < count; ++p) {
        if (kPictures[p].scale == 1.0f) continue;
        if (kPictures[p].width < 100) {
            all.push_back({p, settings("extremes", false, kExtremes)});
            all.push_back({p, settings("other extremes", false, kOtherExtremes)});
        } else {
            all.push_back({p, settings("small radius", false, kSmallRadius)});
        }
    }
    for (int i = 0; i < kBuiltinPresetCount; ++i) {
        all.push_back({i % 2 == 0 ? 0 : 5, settings(kBuiltinPresets[i].resourceName, false, kBuiltinPresets[i].values)});
        all.push_back({1, settings(kBuiltinPresets[i].resourceName, true, kBuiltinPresets[i].values)});
    }
    return all;
}

// Band heights, thread counts and tile sizes; the first is the plug-in's.
const Variant kVariants[] = {
    {0, 0, 0, 32, true},
    {1, 0, 0, 32, false},
    {2, 0, 0, 16, false},
    {3, 5, 40, 7, true},
    {8, 1, 13, 1, true},
    {4, 0, 0, 100000, false},
    // Whole passes on the watched render's thread.
    {0, 0, 0, 0, true},
    {3, 0, 0, 0, false},
    // A host that left x87 at single precision rounding toward zero and SSE
    // rounding toward zero with denormals flushed.
    {0, 0, 0, 32, true, true},
    // The rings at the pixel itself left in the ray tables, as a kernel
    // whose first ring lies off the pixel has them.
    {2, 0, 0, 32, false, false, false},
};

void ExpectSame(const Outcome& expected, const Outcome& actual, const std::string& what) {
    EXPECT_EQ(actual.result, expected.result) << what;
    EXPECT_TRUE(actual.output == expected.output) << what << ": output differs";
    EXPECT_TRUE(actual.analysis == expected.analysis) << what << ": analysis differs";
    EXPECT_EQ(actual.strengthMax, expected.strengthMax) << what;
    EXPECT_EQ(actual.stale, expected.stale) << what;
    EXPECT_EQ(actual.inverted, expected.inverted) << what;
    EXPECT_TRUE(actual.modeKept) << what << ": the caller's floating-point mode was not given back";
    EXPECT_TRUE(actual.cheapOutput == expected.cheapOutput) << what << ": cheap re-render differs";
}

// A path of this build, or a form of its kernels that another build uses:
// rendered with the path's instructions and those kernels instead.
struct KernelChoice {
    const char* name;
    FastPath path;
    const FastKernels* form;
};
void PrintTo(const KernelChoice& choice, std::ostream* out) { *out << choice.name; }

class FastEngineMatchesReference : public ::testing::TestWithParam<KernelChoice> {
protected:
    void SetUp() override {
        if (!FastPathAvailable(GetParam().path)) {
            GTEST_SKIP() << "this processor has no " << FastPathName(GetParam().path);
        }
        OverrideFastKernels(GetParam().form);
    }
    void TearDown() override {
        OverrideFastKernels(nullptr);
        SetEngine(EngineKind::Fast);
        SetFastPath(FastPath::Auto);
        SetFastEngineThreads(0);
        SetFastEngineTiling(0, 0);
        SetFastEngineCentreRingsApart(true);
        FreshEngine(0);
    }
};

// The reference's outcome for combination i, rendered once for all paths
// and only when a test asks for it.
const Outcome& ReferenceOutcome(size_t i) {
    static std::vector<std::unique_ptr<Outcome>> outcomes(Combinations().size());
    if (!outcomes[i]) {
        const Combination c = Combinations()[i];
        const EngineKind engine = CurrentEngineKind();
        SetEngine(EngineKind::Reference);
        outcomes[i].reset(new Outcome(Render(kPictures[c.picture], c.settings.values, c.settings.dialog, kVariants[0])));
        SetEngine(engine);
    }
    return *outcomes[i];
}

TEST_P(FastEngineMatchesReference, EveryPictureSettingAndThreadCount) {
    const std::vector<Combination> combinations = Combinations();
    const int64_t fallbacks = FastEngineFallbackBands();
    for (size_t i = 0; i < combinations.size(); ++i) {
        const Combination& c = combinations[i];
        const PictureCase& picture = kPictures[c.picture];
        const Outcome& expected = ReferenceOutcome(i);
        ASSERT_EQ(expected.result, 0);

        ASSERT_TRUE(SetEngine(EngineKind::Fast));
        ASSERT_TRUE(SetFastPath(GetParam().path));
        for (const Variant& v : kVariants) {
            if (picture.scale != 1.0f && !v.alsoScaled) continue;
            const std::string what = std::string(picture.name) + ", " + c.settings.name + ", " +
                                     GetParam().name + ", threads " + std::to_string(v.threads) +
                                     ", tile " + std::to_string(v.tileRows) + "x" + std::to_string(v.tileColumns) +
                                     ", bands of " + std::to_string(v.pollEvery);
            ExpectSame(expected, Render(picture, c.settings.values, c.settings.dialog, v), what);
            if (HasFailure()) return;
        }
    }
    // Every band ran on the vector kernels.
    EXPECT_EQ(FastEngineFallbackBands(), fallbacks);
}

TEST_P(FastEngineMatchesReference, EveryThreadCountFromOneToEight) {
    const std::vector<Combination> combinations = Combinations();
    ASSERT_TRUE(SetFastPath(GetParam().path));
    // The pattern picture, final and for the dialog, on 1..8 threads.
    for (size_t i : {size_t(0), size_t(1)}) {
        const Combination& c = combinations[i];
        for (int32_t threads = 1; threads <= 8; ++threads) {
            const Variant v = {threads, 0, 0, 32, true};
            ExpectSame(ReferenceOutcome(i), Render(kPictures[c.picture], c.settings.values, c.settings.dialog, v),
                       std::string(c.settings.name) + ", " + std::to_string(threads) + " threads");
        }
    }
}

// The dialog's renders one after another, each told that the source is the
// one before: a drag through every setting, with renders stopped in the
// blur and in the sharpening among them. After every completed render the
// output and the analysis are those of a render from scratch, and exactly
// the passes whose settings did not change were kept.
TEST_P(FastEngineMatchesReference, DialogRendersKeepWhatTheirSettingsLeaveValid) {
    const PictureCase picture = {"four planes and a mask 97x71", 97, 71, 4, 3, 9, Fill::Stripes, true};
    struct Step {
        const char* name;
        int parameter;
        int32_t value;
        int stopAtPoll;           // 0: completes; else the poll (four a pass) that stops it
        FastKeptPasses kept;      // soften, blur, sharpen kept in this render
        // The poll after which the engine is asked to stop (its bands may
        // then leave rows undone), as a watched render asks it.
        int stopRequestAtPoll = 0;
    };
    const Step steps[] = {
        {"first render", Preview, 2, 0, {0, 0, 0}},
        {"Radius", Radius, 80, 0, {1, 1, 1}},
        {"Turbulence", Turbulence, 20, 0, {1, 1, 1}},
        {"Sharpness", Sharpness, 40, 0, {1, 1, 0}},
        {"Angle", Angle, 30, 0, {1, 1, 0}},
        {"Mode", Mode, 2, 0, {1, 1, 0}},
        {"Line Width", LineWidth, 70, 0, {1, 0, 0}},
        {"Brightness", Brightness, 20, 0, {0, 0, 0}},
        {"Saturation", Saturation, 90, 0, {0, 0, 0}},
        {"Mix", Mix, 30, 0, {0, 0, 0}},
        {"Sharpness, its last rows left undone under a stop request", Sharpness, 55, 4 * 4 + 1, {}, 4 * 3 + 4},
        {"Turbulence after it", Turbulence, 40, 0, {1, 1, 0}},
        {"Sharpness, stopped in the sharpening", Sharpness, 70, 4 * 3 + 2, {}},
        {"Radius after it", Radius, 30, 0, {1, 1, 0}},
        {"Line Width, stopped in the blur", LineWidth, 20, 4 * 1 + 2, {}},
        {"Turbulence after it", Turbulence, 90, 0, {1, 0, 0}},
        {"Preview off", Preview, 0, 0, {0, 0, 0}},
        {"Preview on", Preview, 2, 0, {0, 0, 0}},
        {"Sharpness once more", Sharpness, 10, 0, {1, 1, 0}},
    };
    int32_t values[kParameterCount];
    std::memcpy(values, kDefaults, sizeof values);

    // Each completed step's settings rendered from scratch by the reference.
    std::vector<Outcome> expected;
    const EngineKind engine = CurrentEngineKind();
    SetEngine(EngineKind::Reference);
    for (const Step& step : steps) {
        values[step.parameter] = step.value;
        if (step.stopAtPoll) continue;
        FreshEngine(3);
        HostImage image(picture.width, picture.height, picture.planes, picture.inPad, picture.outPad);
        image.AddMask(5);
        Paint(image, picture.fill);
        image.SetParameters(values);
        EXPECT_TRUE(AllocateWorkBuffers(TestContext().buffers, int64_t(picture.width) * picture.height));
        image.run.forDialog = true;
        Outcome outcome;
        outcome.result = int16_t(RenderInBands(image, 32));
        outcome.output = image.out;
        outcome.analysis.assign(TestContext().buffers.analysis, TestContext().buffers.analysis + size_t(picture.width) * picture.height * 3);
        outcome.strengthMax = TestContext().strengthMax;
        expected.push_back(outcome);
    }
    SetEngine(engine);

    ASSERT_TRUE(SetFastPath(GetParam().path));
    for (int32_t threads : {1, 3}) {
        SetFastEngineThreads(threads);
        std::memcpy(values, kDefaults, sizeof values);
        FreshEngine(3);
        HostImage image(picture.width, picture.height, picture.planes, picture.inPad, picture.outPad);
        image.AddMask(5);
        Paint(image, picture.fill);
        EXPECT_TRUE(AllocateWorkBuffers(TestContext().buffers, int64_t(picture.width) * picture.height));
        image.run.forDialog = true;
        size_t completed = 0;
        for (const Step& step : steps) {
            const std::string what = std::string(step.name) + ", " + std::to_string(threads) + " threads";
            values[step.parameter] = step.value;
            image.SetParameters(values);
            image.Target();
            PrepareRender(image.run);
            if (&step != &steps[0]) KeepPreviousRenderResults(TestContext());
            const FastKeptPasses before = FastEngineKeptPasses();
            StopAt = step.stopAtPoll;
            StopRequestAt = step.stopRequestAtPoll;
            const int32_t answer = step.stopAtPoll ? RunPasses(image.run, 16, StopAtPoll, nullptr)
                                                   : RunPasses(image.run, 16, NeverStop, nullptr);
            TestContext().stop = false;
            if (step.stopAtPoll) {
                EXPECT_EQ(answer, -128) << what;
                continue;
            }
            const FastKeptPasses after = FastEngineKeptPasses();
            EXPECT_EQ(after.soften - before.soften, step.kept.soften) << what;
            EXPECT_EQ(after.blur - before.blur, step.kept.blur) << what;
            EXPECT_EQ(after.sharpen - before.sharpen, step.kept.sharpen) << what;
            const Outcome& reference = expected[completed++];
            EXPECT_TRUE(image.out == reference.output) << what << ": output differs";
            // With Preview off a render from scratch analyses nothing.
            if (values[Preview] == 0) continue;
            EXPECT_TRUE(std::equal(reference.analysis.begin(), reference.analysis.end(), TestContext().buffers.analysis))
                << what << ": analysis differs";
            EXPECT_EQ(TestContext().strengthMax, reference.strengthMax) << what;
            if (HasFailure()) break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FastEngineMatchesReference,
                         ::testing::Values(KernelChoice{"sse2", FastPath::Sse2, nullptr},
                                           KernelChoice{"avx2", FastPath::Avx2, nullptr},
                                           KernelChoice{"avx512", FastPath::Avx512, nullptr}),
                         [](const ::testing::TestParamInfo<KernelChoice>& info) { return std::string(info.param.name); });

#if defined(TORQUEL_AVX2_X86_FORM_TEST)
// The x86 build's AVX2 kernels, which its programs cannot run here.
INSTANTIATE_TEST_SUITE_P(OtherBuilds, FastEngineMatchesReference,
                         ::testing::Values(KernelChoice{"avx2_x86", FastPath::Avx2, &Avx2X86FormKernelTable}),
                         [](const ::testing::TestParamInfo<KernelChoice>& info) { return std::string(info.param.name); });
#endif

// A render stopped at a poll leaves the kernel stale; the next render then
// redoes the analysis and both engines agree again.

TEST(FastEngine, StoppedRenderThenCompleteRender) {
    const PictureCase picture = {"pattern", 90, 80, 3, 0, 0, Fill::Pattern, false};
    std::vector<uint8_t> outputs[2];
    for (int engine = 0; engine < 2; ++engine) {
        ASSERT_TRUE(SetEngine(engine == 0 ? EngineKind::Reference : EngineKind::Fast));
        FreshEngine(2);
        HostImage image(picture.width, picture.height);
        ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, int64_t(picture.width) * picture.height));
        RenderInBands(image, 32);  // a first, complete render
        image.SetParameter(Sharpness, 77);
        // Stop in pass 4, then in pass 5 (after the analysis is complete).
        for (int stop : {9, 11}) {
            StopAt = stop;
            EXPECT_EQ(RenderInBands(image, 32, StopAtPoll), -128);
        }
        EXPECT_EQ(TestContext().kernel.stale, 0);
        ASSERT_EQ(RenderInBands(image, 32), 0);
        outputs[engine] = image.out;
    }
    SetEngine(EngineKind::Fast);
    EXPECT_TRUE(outputs[0] == outputs[1]);
    FreshEngine(0);
}

// A watched render stopped by its watch leaves the engine ready for a
// complete render that gives the reference's bytes, whichever pass it
// stopped in, also where the dialog's renders keep their passes' results.
int WatchesBeforeStop = 0;
int32_t StopAtWatch(FilterRun&, int64_t, void*) { return --WatchesBeforeStop == 0 ? -128 : 0; }

TEST(FastEngine, StoppedWatchedRenderThenCompleteRender) {
    const PictureCase picture = {"pattern", 240, 200, 3, 0, 0, Fill::Pattern, false};
    std::vector<uint8_t> outputs[2];
    for (int engine = 0; engine < 2; ++engine) {
        ASSERT_TRUE(SetEngine(engine == 0 ? EngineKind::Reference : EngineKind::Fast));
        FreshEngine(2);
        HostImage image(picture.width, picture.height);
        ASSERT_TRUE(AllocateWorkBuffers(TestContext().buffers, int64_t(picture.width) * picture.height));
        image.run.forDialog = true;
        RenderInBands(image, 0);
        int stopped = 0;
        for (int32_t sharpness : {20, 30, 40, 50}) {
            image.SetParameter(Sharpness, sharpness);
            FilterRun& run = image.run;
            image.Target();
            PrepareRender(run);
            WatchesBeforeStop = sharpness / 10 - 1;
            KeepPreviousRenderResults(TestContext());
            const int32_t answer = RunPassesWatched(run, 1, 16, StopAtWatch, nullptr);
            EXPECT_TRUE(answer == 0 || answer == -128);
            if (answer != 0) ++stopped;
        }
        EXPECT_GT(stopped, 0) << "no render lasted long enough to be stopped";
        KeepPreviousRenderResults(TestContext());
        ASSERT_EQ(RenderInBands(image, 0), 0);
        outputs[engine] = image.out;
        // As a render from scratch gives it.
        FreshEngine(2);
        image.run.forDialog = true;
        ASSERT_EQ(RenderInBands(image, 32), 0);
        EXPECT_TRUE(image.out == outputs[engine]);
    }
    SetEngine(EngineKind::Fast);
    EXPECT_TRUE(outputs[0] == outputs[1]);
    FreshEngine(0);
}

// With the pool's stop flag set by a task, no worker starts another: the
// tasks begun are at most those started before it was seen. Tasks after the
// one that stops wait for the flag, so a worker descheduled before it sets
// the flag cannot let the others run on.
TEST(FastEngine, ThreadPoolStopsTakingTasksWhenAsked) {
    ThreadPool pool;
    std::atomic<bool> stop{false};
    pool.SetStopFlag(&stop);
    for (int32_t threads : {1, 2, 4}) {
        stop = false;
        std::atomic<int32_t> ran{0};
        auto body = [&](int32_t task, int32_t) {
            while (task > 5 && !stop) std::this_thread::yield();
            ran.fetch_add(1);
            if (task == 5) stop = true;
        };
        RunTasks(pool, threads, 1000, body);
        EXPECT_GE(ran.load(), 6) << threads;
        EXPECT_LE(ran.load(), 6 + 2 * (threads - 1)) << threads;
        stop = false;
        std::atomic<int32_t> all{0};
        auto count = [&](int32_t, int32_t) { all.fetch_add(1); };
        RunTasks(pool, threads, 10, count);
        EXPECT_EQ(all.load(), 10) << threads << " threads, the flag cleared";
    }
    pool.Stop();
}

// Jobs of varying size back to back, so that helpers sit some out and join
// the next, and the pool stopped and started again between them (a helper
// started for a job must wait for that job, not take the last one before
// the stop for a new one): every task runs exactly once per job, on a worker
// within the job's share.
TEST(FastEngine, ThreadPoolRunsEveryTaskOnce) {
    ThreadPool pool;
    std::atomic<int32_t> runs[8];
    bool ok = true;
    for (int job = 0; job < 3000 && ok; ++job) {
        const int32_t threads = 1 + job % 8, count = job % 6;
        for (auto& r : runs) r.store(0);
        auto body = [&](int32_t task, int32_t worker) {
            if (worker < 0 || worker >= threads) ok = false;
            runs[task].fetch_add(1);
        };
        RunTasks(pool, threads, count, body);
        for (int32_t t = 0; t < 8; ++t) {
            if (runs[t].load() != (t < count ? 1 : 0)) ok = false;
        }
        if (job % 10 == 9) pool.Stop();  // and start again
    }
    EXPECT_TRUE(ok);
}

TEST(FastEngine, PathNamesAndSelection) {
    const struct {
        const char* text;
        bool known;
        FastPath path;
    } cases[] = {
        {"auto", true, FastPath::Auto},   {"SSE2", true, FastPath::Sse2},  {"avx2", true, FastPath::Avx2},
        {"Avx512", true, FastPath::Avx512}, {"avx", false, FastPath::Auto}, {"", false, FastPath::Auto},
    };
    for (const auto& c : cases) {
        FastPath path = FastPath::Auto;
        EXPECT_EQ(ParseFastPath(c.text, path), c.known) << c.text;
        if (c.known) {
            EXPECT_EQ(path, c.path) << c.text;
        }
    }
    EXPECT_TRUE(SetFastPath(FastPath::Sse2));
    EXPECT_EQ(ActiveFastPath(), FastPath::Sse2);
    EXPECT_TRUE(SetFastPath(FastPath::Auto));
    EXPECT_NE(ActiveFastPath(), FastPath::Auto);
    std::printf("fast engine: %s kernels, %d threads\n", FastPathName(ActiveFastPath()), FastEngineThreads());
    // The fast engine is the default.
    EXPECT_STREQ(FastPassEngine().name, "fast");
}

}  // namespace
