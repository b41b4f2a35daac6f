#include "bench/detail_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ctime>
#include <functional>
#include <vector>

#include "engine/fast/fast_engine.h"
#include "engine/pass_engine.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/render_window.h"
#include "engine/work_buffers.h"
#include "settings/settings_record.h"
#include "bench/photo_source.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 4242, kHeight = 2828;
constexpr int kPane = 600;
// Torsion Field, the dialog tests' preset.
const int32_t kTorsionField[kParameterCount] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 100};

int32_t NoInput(FilterRun&, int64_t, void*) { return 0; }

// Input after `after` milliseconds: the watch answers 1 from then on and
// notes when it first did.
struct LateInput {
    Clock::time_point start, stoppedAt;
    double after;
    bool stopped = false;
};
int32_t InputLater(FilterRun&, int64_t, void* context) {
    LateInput& input = *static_cast<LateInput*>(context);
    if (!input.stopped &&
        std::chrono::duration<double, std::milli>(Clock::now() - input.start).count() >= input.after) {
        input.stopped = true;
        input.stoppedAt = Clock::now();
    }
    return input.stopped ? 1 : 0;
}

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
    std::vector<double> wall, cpu;
};

// Times `measured` once; `prepare` (untimed) sets up before it.
void Time(Figures& figures, const std::function<void()>& prepare, const std::function<void()>& measured) {
    if (prepare) prepare();
    const double cpuStart = ProcessCpuMs();
    const Clock::time_point start = Clock::now();
    measured();
    figures.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    figures.cpu.push_back(ProcessCpuMs() - cpuStart);
}

void Print(const char* what, const Figures& figures) {
    std::printf("  %-46s %10.1f %10.1f\n", what, Median(figures.wall), Median(figures.cpu));
}

}  // namespace

int RunDetailBenchmark(const Image& sample, int repeats) {
    Image host;
    if (!MakePhotoLikePicture(sample, kWidth, kHeight, host)) {
        std::fprintf(stderr, "torquel_bench: not enough memory for the picture\n");
        return 1;
    }
    const int planes = host.channels;
    std::vector<uint8_t> output(size_t(kWidth) * kHeight * planes);
    std::vector<uint8_t> window(size_t(kPane) * kPane * planes);
    // As in the dialog: the preview's context owns the work buffers, the
    // detail view renders with a context of its own in the same memory.
    std::unique_ptr<RenderContext> previewEngine(new RenderContext), detailEngine(new RenderContext);
    if (!AllocateWorkBuffers(previewEngine->buffers, int64_t(kWidth) * kHeight)) {
        std::fprintf(stderr, "torquel_bench: not enough memory for the render\n");
        return 1;
    }
    detailEngine->buffers = WorkBuffersPast(previewEngine->buffers, 0);

    // The pane's picture: the photo reduced by the preview scale, nearest
    // pixel.
    const float scale = PreviewScale(kWidth, kHeight);
    const int paneWidth = int(float(kWidth) / scale), paneHeight = int(float(kHeight) / scale);
    std::vector<uint8_t> pane(size_t(paneWidth) * paneHeight * 3), paneOut(pane.size());
    for (int y = 0; y < paneHeight; ++y)
        for (int x = 0; x < paneWidth; ++x)
            std::memcpy(&pane[(size_t(y) * paneWidth + x) * 3],
                        host.pixels.get() + (size_t(std::min(kHeight - 1, int(float(y) * scale))) * kWidth +
                                             size_t(std::min(kWidth - 1, int(float(x) * scale)))) *
                                                planes,
                        3);

    SettingsStore store;
    store.planes = planes;
    store.renderScale = scale;
    FilterRun preview;
    preview.store = &store;
    preview.context = previewEngine.get();
    preview.forDialog = true;
    std::memcpy(preview.parameters, kTorsionField, sizeof kTorsionField);
    preview.bytesPerPixel = 3;
    preview.source = pane.data();
    preview.destination = paneOut.data();
    preview.width = paneWidth;
    preview.height = paneHeight;
    preview.sourceStride = preview.destinationStride = paneWidth * 3;
    preview.renderScale = 1.0f;

    FilterRun run;
    run.store = &store;
    run.context = detailEngine.get();
    std::memcpy(run.parameters, kTorsionField, sizeof kTorsionField);
    LimitSliderParameters(run.parameters);
    run.bytesPerPixel = planes;
    run.source = host.pixels.get();
    run.destination = output.data();
    run.width = kWidth;
    run.height = kHeight;
    run.sourceStride = run.destinationStride = kWidth * planes;
    run.renderScale = scale;

    const PictureWindow centre = WindowAround(kWidth / 2, kHeight / 2, kPane, kPane, kWidth, kHeight);
    const PictureWindow panned = {centre.x + 100, centre.y + 30, centre.width, centre.height};
    const int32_t outStride = kPane * planes;
    const auto renderWindow = [&](const PictureWindow& w, int32_t maximum) {
        RenderFinalWindow(run, w, maximum, window.data(), outStride, 3, NoInput, nullptr);
    };
    StrengthMaximumSearch search;
    // As the dialog renders once the search is done: from its kept analysis.
    const auto colourWindow = [&](const PictureWindow& w) {
        RenderFinalWindow(run, w, search, window.data(), outStride, 3, NoInput, nullptr);
    };
    int32_t bands = 0;
    const auto searchAll = [&] {
        search.Forget();
        search.Follow(run);
        bands = 0;
        while (!search.Done() && search.Step(run, int64_t(kPane) * kPane, 3, NoInput, nullptr) == 0) ++bands;
    };
    const auto setRadius = [&](int32_t radius) {
        run.parameters[Radius] = radius;
        preview.parameters[Radius] = radius;
    };

    previewEngine->Reset();
    detailEngine->Reset();
    previewEngine->invocationCounter = detailEngine->invocationCounter = 1;

    Figures stopLatency;
    Figures previewFigures, provisionalEntry, searchFigures, exactEntry, pan, mix, radiusProvisional, radiusExact,
        wholeAnalysis;
    int32_t reach = 0;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        setRadius(kTorsionField[Radius]);
        run.parameters[Mix] = kTorsionField[Mix];
        // The whole view's render after a change the analysis reads.
        Time(previewFigures, [&] { previewEngine->Reset(); }, [&] {
            PrepareRender(preview);
            RunPassesWatched(preview, 3, 16, NoInput, nullptr);
        });
        // Entering at once: the window with its own maximum.
        Time(provisionalEntry, [&] { ForgetFinalWindow(*detailEngine); }, [&] { renderWindow(centre, kWindowOwnMaximum); });
        PrepareRender(run);
        reach = FinalRenderReach(*detailEngine);
        // The idle search, all its bands.
        Time(searchFigures, nullptr, searchAll);
        // Entering after it: the window, coloured exactly.
        Time(exactEntry, [&] { ForgetFinalWindow(*detailEngine); }, [&] { colourWindow(centre); });
        Time(pan, nullptr, [&] { colourWindow(panned); });
        Time(mix, [&] { run.parameters[Mix] = 80; }, [&] { colourWindow(panned); });
        // Radius: the window at once, then the search and the colouring.
        Time(radiusProvisional, [&] { setRadius(55); }, [&] { renderWindow(panned, kWindowOwnMaximum); });
        Time(radiusExact, nullptr, [&] {
            searchAll();
            colourWindow(panned);
        });
        // Input arriving while a band runs: how long until the band has
        // stopped and the dialog can take it.
        {
            StrengthMaximumSearch stopped;
            stopped.Follow(run);
            LateInput input;
            input.after = 100;
            input.start = Clock::now();
            stopped.Step(run, int64_t(kPane) * kPane, 3, InputLater, &input);
            if (input.stopped) {
                stopLatency.wall.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - input.stoppedAt).count());
                stopLatency.cpu.push_back(0);
            }
        }
        // What entering cost when the whole picture was analysed for it.
        Time(wholeAnalysis, nullptr, [&] {
            PrepareRender(run);
            detailEngine->kernel.stale = 1;
            RunPassesWatched(run, 3, 32, NoInput, nullptr, 0, 0);
            detailEngine->kernel.stale = 1;
        });
    }

    std::printf("\ndetail view, 12MP %dx%d (pane %dx%d, window %dx%d, reach %d), Torsion Field, %s engine (%s, %d "
                "threads), %d repeats\n",
                kWidth, kHeight, paneWidth, paneHeight, centre.width, centre.height, reach, CurrentPassEngine().name,
                FastPathName(ActiveFastPath()), FastEngineThreads(), repeats);
    std::printf("  %-46s %10s %10s\n", "render", "median ms", "cpu ms");
    Print("whole-view preview (analysis)", previewFigures);
    Print("enter at once (provisional window)", provisionalEntry);
    std::printf("  %-46s (%d bands)\n", "idle search for the whole maximum", bands);
    Print("  its bands together", searchFigures);
    Print("enter after the search (exact window)", exactEntry);
    Print("pan (another window)", pan);
    Print("Mix change (colouring only)", mix);
    Print("Radius change, provisional window", radiusProvisional);
    Print("Radius change, search and exact colouring", radiusExact);
    Print("for comparison: the whole picture's analysis", wholeAnalysis);
    std::printf("  the search kept the whole analysis: %s\n", search.KeptAnalysis() ? "yes" : "no");
    if (!stopLatency.wall.empty())
        std::printf("  a band stops %.1f ms after input arrives (median, wall)\n", Median(stopLatency.wall));
    return 0;
}
