// Times the engine's renders: the final render of photo-sized pictures and
// a render as the dialog's preview makes it.
//
//   torquel_bench [--sizes=2mp,12mp,dialog] [--engine=reference|fast|sse2|avx2|avx512] [benchmark flags]
//   torquel_bench --cli [--sizes=2mp,12mp] [--batch=N] [--batch-size=2mp|12mp] [--repeats=N]
//   torquel_bench --compare [--sizes=sample,2mp,12mp,dialog] [--paths=reference,sse2,avx2,avx512]
//                 [--threads=N] [--repeats=N]
//   torquel_bench --drag [--sizes=dialog,12mp] [--drag-path=bands] [--steps=N] [--repeats=N]
//   torquel_bench --detail [--repeats=N]
//
// The second form times `torquel render` as a whole, file to file, next to
// the engine's render alone (cli_bench.h). The third form renders the same pictures with the reference and each
// path of the fast engine side by side (compare_paths.h). The fourth
// replays slider drags on the dialog's preview path (drag_bench.h), the
// fifth times the detail view's renders on a 12-megapixel photo
// (detail_bench.h).
//
// Every timed render starts from a freshly loaded engine, so the whole
// analysis runs each time, as in the plug-in's first run. Per-pass times
// (seconds) and megapixels per second are reported as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/image_io.h"
#include "settings/settings_record.h"
#include "engine/fast/fast_engine.h"
#include "engine/pass_engine.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "host_interface/plugin_interface.h"
#include "settings/preset_record.h"
#include "bench/cli_bench.h"
#include "bench/compare_paths.h"
#include "bench/detail_bench.h"
#include "bench/drag_bench.h"
#include "bench/photo_source.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchCase {
    const char* key;  // as given to --sizes
    const char* label;
    int width;
    int height;
    bool dialog;  // 32 directions, weight threshold 20, scale 1
};

const BenchCase kCases[] = {
    {"2mp", "final/2MP_1732x1155", 1732, 1155, false},
    {"12mp", "final/12MP_4242x2828", 4242, 2828, false},
    {"dialog", "dialog/600x400", 600, 400, true},
};

Image Sample;

// Per-pass wall time of the current render, gathered by wrapping the
// selected pass engine.
constexpr int kMaxPasses = 8;
double PassSeconds[kMaxPasses];
const PassEngine* TimedEngine = nullptr;

void TimedRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    const Clock::time_point start = Clock::now();
    TimedEngine->runRows(run, pass, rowBegin, rowEnd);
    if (pass >= 0 && pass < kMaxPasses)
        PassSeconds[pass] += std::chrono::duration<double>(Clock::now() - start).count();
}

// The selected engine with its row runner timed; everything else it offers
// is kept as it is.
PassEngine TimingEngine;

void RenderCase(benchmark::State& state, const BenchCase& c) {
    Image picture;
    if (!MakePhotoLikePicture(Sample, c.width, c.height, picture)) {
        state.SkipWithError("not enough memory for the picture");
        return;
    }
    Image output;
    output.pixels.reset(static_cast<uint8_t*>(std::malloc(picture.ByteCount())));
    std::unique_ptr<RenderContext> engine(new RenderContext);
    if (!output.pixels || !AllocateWorkBuffers(engine->buffers, int64_t(c.width) * c.height)) {
        state.SkipWithError("not enough memory for the render");
        return;
    }

    FilterRecord record{};
    record.imageSize = {int16_t(c.height), int16_t(c.width)};
    record.planes = 3;
    record.inData = picture.pixels.get();
    record.inRowBytes = int32_t(picture.RowBytes());
    record.outData = output.pixels.get();
    record.outRowBytes = int32_t(picture.RowBytes());

    SettingsStore store;
    InitSettingsStore(store, &record, kSettingsSubkey);
    int32_t values[kParameterCount];
    DefaultParameters(values);  // Preview on, so the dialog's render runs every pass
    BuildRecord(store.record, values, /*userFlag=*/false);
    store.planes = 3;
    store.renderScale = c.dialog ? 1.0f : PreviewScale(c.width, c.height);
    FilterRun run;
    run.store = &store;
    run.context = engine.get();
    run.forDialog = c.dialog;
    store.run = &run;

    const EngineKind kind = CurrentEngineKind();
    TimedEngine = &CurrentPassEngine();
    TimingEngine = *TimedEngine;
    TimingEngine.runRows = TimedRunRows;
    RegisterPassEngine(kind, &TimingEngine);

    double totals[kMaxPasses] = {};
    int16_t status = 0;
    for (auto _ : state) {
        engine->Reset();
        engine->invocationCounter = 1;
        std::memset(PassSeconds, 0, sizeof PassSeconds);
        const Clock::time_point start = Clock::now();
        status = RenderEffect(run);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (int p = 0; p < kMaxPasses; ++p) totals[p] += PassSeconds[p];
        if (status != 0) break;
    }
    RegisterPassEngine(kind, TimedEngine);
    if (status != 0) {
        state.SkipWithError(("the render returned " + std::to_string(status)).c_str());
        return;
    }

    const double iterations = double(state.iterations());
    const double megapixels = double(c.width) * c.height / 1e6;
    double seconds = 0;
    for (int p = 0; p < run.passCount && p < kMaxPasses; ++p) {
        state.counters["pass" + std::to_string(p) + "_s"] = totals[p] / iterations;
        seconds += totals[p];
    }
    state.SetLabel(TimedEngine->name);
    state.counters["MP"] = megapixels;
    state.counters["MP/s"] = seconds > 0 ? megapixels * iterations / seconds : 0;
}

bool Selected(const std::string& sizes, const char* key) {
    const std::string list = "," + sizes + ",";
    return list.find("," + std::string(key) + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sizes = "2mp,dialog";
    bool sizesGiven = false;
    std::string sample = TORQUEL_SAMPLE_PHOTO;
    bool compare = false;
    bool cli = false;
    bool drag = false;
    bool detail = false;
    DragBenchOptions dragOptions;
    CliBenchOptions cliOptions;
    CompareOptions compareOptions;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--compare") {
            compare = true;
        } else if (arg == "--cli") {
            cli = true;
        } else if (arg == "--drag") {
            drag = true;
        } else if (arg == "--detail") {
            detail = true;
        } else if (arg == "--drag-path=bands") {
            dragOptions.bands = true;
        } else if (arg.rfind("--steps=", 0) == 0) {
            dragOptions.steps = std::max(1, std::atoi(arg.c_str() + 8));
        } else if (arg.rfind("--batch=", 0) == 0) {
            cliOptions.batchCount = std::max(0, std::atoi(arg.c_str() + 8));
        } else if (arg.rfind("--batch-size=", 0) == 0) {
            cliOptions.batchSize = arg.substr(13);
        } else if (arg.rfind("--paths=", 0) == 0) {
            compareOptions.paths = arg.substr(8);
        } else if (arg.rfind("--threads=", 0) == 0) {
            compareOptions.threads = std::atoi(arg.c_str() + 10);
            SetFastEngineThreads(compareOptions.threads);
        } else if (arg.rfind("--repeats=", 0) == 0) {
            compareOptions.dialogRepeats = std::max(1, std::atoi(arg.c_str() + 10));
            dragOptions.repeats = compareOptions.dialogRepeats;
            cliOptions.repeats = compareOptions.dialogRepeats;
        } else if (arg.rfind("--sizes=", 0) == 0) {
            sizes = arg.substr(8);
            sizesGiven = true;
        } else if (arg.rfind("--sample=", 0) == 0) {
            sample = arg.substr(9);
        } else if (arg.rfind("--engine=", 0) == 0) {
            const std::string engine = arg.substr(9);
            FastPath path;
            if (ParseFastPath(engine.c_str(), path)) {
                if (!SetEngine(EngineKind::Fast) || !SetFastPath(path)) {
                    std::fprintf(stderr, "torquel_bench: path '%s' is not available here\n", engine.c_str());
                    return 2;
                }
                continue;
            }
            if (!(engine == "reference" || engine == "fast") ||
                !SetEngine(engine == "fast" ? EngineKind::Fast : EngineKind::Reference)) {
                std::fprintf(stderr, "torquel_bench: engine '%s' is not available\n", engine.c_str());
                return 2;
            }
        } else if (arg == "--help") {
            std::printf("usage: torquel_bench [--sizes=2mp,12mp,dialog] [--engine=reference|fast|sse2|avx2|avx512] "
                        "[--sample=PHOTO] [benchmark flags]\n"
                        "       torquel_bench --cli [--sizes=2mp,12mp] [--batch=N] [--batch-size=2mp|12mp] [--repeats=N]\n"
                        "       torquel_bench --compare [--sizes=sample,2mp,12mp,dialog] "
                        "[--paths=reference,sse2,avx2,avx512] [--threads=N] [--repeats=N] [--sample=PHOTO]\n"
                        "       torquel_bench --drag [--sizes=dialog,12mp] [--drag-path=bands] [--steps=N] "
                        "[--repeats=N] [--engine=...] [--threads=N]\n"
                        "       torquel_bench --detail [--repeats=N] [--engine=...] [--threads=N]\n"
                        "default sizes: 2mp,dialog (compare: all four); 12mp takes minutes with the reference "
                        "engine (compare times it on a band and extrapolates)\n");
            return 0;
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::string error;
    if (!LoadPicture(sample, Sample, error)) {
        std::fprintf(stderr, "torquel_bench: %s\n", error.c_str());
        return 1;
    }

    if (cli) {
        if (sizesGiven) cliOptions.sizes = sizes;
        return RunCliBenchmark(Sample, cliOptions);
    }

    if (detail) return RunDetailBenchmark(Sample, dragOptions.repeats);

    if (drag) {
        if (sizesGiven) dragOptions.sizes = sizes;
        return RunDragBenchmark(Sample, dragOptions);
    }

    if (compare) {
        if (sizesGiven) compareOptions.sizes = sizes;
        return RunComparison(Sample, compareOptions);
    }

    int registered = 0;
    for (const BenchCase& c : kCases) {
        if (!Selected(sizes, c.key)) continue;
        benchmark::RegisterBenchmark(c.label, [&c](benchmark::State& state) { RenderCase(state, c); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        ++registered;
    }
    if (registered == 0) {
        std::fprintf(stderr, "torquel_bench: no known size in '%s' (2mp, 12mp, dialog)\n", sizes.c_str());
        return 2;
    }

    int benchArgc = int(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
