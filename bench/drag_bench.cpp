#include "bench/drag_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ctime>
#include <vector>

#include "engine/fast/fast_engine.h"
#include "engine/pass_engine.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "host_interface/plugin_interface.h"
#include "settings/settings_record.h"
#include "bench/photo_source.h"

namespace {

using Clock = std::chrono::steady_clock;

struct SliderDrag {
    const char* name;
    int parameter;
    int from, to;
};

// From the reset value (or near it) across a fifth of the range and more.
const SliderDrag kDrags[] = {
    {"Sharpness", Sharpness, 10, 40},   {"Line Width", LineWidth, 50, 70}, {"Turbulence", Turbulence, 60, 80},
    {"Angle", Angle, 60, 80},           {"Radius", Radius, 50, 70},       {"Brightness", Brightness, 50, 70},
    {"Saturation", Saturation, 50, 70}, {"Mix", Mix, 50, 70},
};

int32_t NoInput(FilterRun&, int64_t, void*) { return 0; }
int32_t NoPoll(FilterRun&, int32_t, int32_t, void*) { return 0; }

// The picture the pane holds for a host image of width x height: reduced
// by the preview scale, nearest pixel.
bool PanePicture(const Image& sample, int width, int height, Image& pane) {
    Image host;
    if (!MakePhotoLikePicture(sample, width, height, host)) return false;
    const float scale = std::max(PreviewScale(width, height), 1.0f);
    pane.width = int(float(width) / scale);
    pane.height = int(float(height) / scale);
    pane.channels = 3;
    pane.pixels.reset(static_cast<uint8_t*>(std::malloc(pane.ByteCount())));
    if (!pane.pixels) return false;
    for (int y = 0; y < pane.height; ++y) {
        const int sy = std::min(height - 1, int(float(y) * scale));
        for (int x = 0; x < pane.width; ++x) {
            const int sx = std::min(width - 1, int(float(x) * scale));
            std::memcpy(pane.pixels.get() + (size_t(y) * pane.width + x) * 3,
                        host.pixels.get() + (size_t(sy) * width + sx) * host.channels, 3);
        }
    }
    return true;
}

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct PreviewBench {
    RenderContext engine;
    FilterRun run;
    SettingsStore store;
    std::vector<uint8_t> output;
    bool bands;

    // One preview render of the run's parameters, as the dialog makes it;
    // returns milliseconds, and the processor time all threads spent in
    // `cpu` (what a busy machine changes least).
    double Render(bool keep, double* cpu = nullptr) {
        const double cpuStart = ProcessCpuMs();
        const Clock::time_point start = Clock::now();
        PrepareRender(run);
        if (bands) {
            RunPasses(run, 16, NoPoll, nullptr);
        } else {
            if (keep) KeepPreviousRenderResults(engine);
            RunPassesWatched(run, 3, 16, NoInput, nullptr);
        }
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (cpu) *cpu = ProcessCpuMs() - cpuStart;
        return wall;
    }
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int DragSize(const Image& sample, const char* label, int width, int height, const DragBenchOptions& options) {
    Image picture;
    if (!PanePicture(sample, width, height, picture)) {
        std::fprintf(stderr, "torquel_bench: not enough memory for the %s picture\n", label);
        return 1;
    }
    std::unique_ptr<PreviewBench> owned(new PreviewBench);
    PreviewBench& bench = *owned;
    bench.bands = options.bands;
    bench.output.assign(picture.ByteCount(), 0);
    if (!AllocateWorkBuffers(bench.engine.buffers, int64_t(picture.width) * picture.height)) {
        std::fprintf(stderr, "torquel_bench: not enough memory for the render\n");
        return 1;
    }
    FilterRun& run = bench.run;
    run.store = &bench.store;
    run.context = &bench.engine;
    run.forDialog = true;
    bench.store.run = &run;
    bench.store.planes = 3;
    DefaultParameters(run.parameters);
    run.bytesPerPixel = 3;
    run.source = picture.pixels.get();
    run.destination = bench.output.data();
    run.width = picture.width;
    run.height = picture.height;
    run.sourceStride = run.destinationStride = picture.width * 3;
    run.renderScale = 1.0f;

    bench.engine.Reset();
    bench.engine.invocationCounter = 1;
    const double first = bench.Render(false);

    std::printf("\n%s: preview %d x %d, %s engine (%s, %d threads), %s\n", label, picture.width, picture.height,
                CurrentPassEngine().name, FastPathName(ActiveFastPath()), FastEngineThreads(),
                options.bands ? "bands of 16 rows, nothing kept" : "whole passes, watched, results kept");
    std::printf("  first render %.1f ms; %d-step drags, %d per slider\n", first, options.steps, options.repeats);
    std::printf("  %-12s %10s %10s %12s\n", "slider", "median ms", "worst ms", "median cpu");
    for (const SliderDrag& drag : kDrags) {
        std::vector<double> times, cpuTimes;
        for (int repeat = 0; repeat < options.repeats; ++repeat) {
            for (int step = 1; step <= options.steps; ++step) {
                // There and back: every repeat starts where the last ended.
                const int from = repeat % 2 ? drag.to : drag.from, to = repeat % 2 ? drag.from : drag.to;
                run.parameters[drag.parameter] = from + (to - from) * step / options.steps;
                double cpu = 0;
                times.push_back(bench.Render(true, &cpu));
                cpuTimes.push_back(cpu);
            }
        }
        std::printf("  %-12s %10.2f %10.2f %12.2f\n", drag.name, Median(times),
                    *std::max_element(times.begin(), times.end()), Median(cpuTimes));
        run.parameters[drag.parameter] = options.repeats % 2 ? drag.to : drag.from;
        DefaultParameters(run.parameters);
        bench.Render(true);
    }
    return 0;
}

bool Listed(const std::string& sizes, const char* key) {
    return ("," + sizes + ",").find("," + std::string(key) + ",") != std::string::npos;
}

}  // namespace

int RunDragBenchmark(const Image& sample, const DragBenchOptions& options) {
    int status = 0, sizes = 0;
    if (Listed(options.sizes, "dialog")) {
        ++sizes;
        status |= DragSize(sample, "dialog 600x400", 600, 400, options);
    }
    if (Listed(options.sizes, "12mp")) {
        ++sizes;
        status |= DragSize(sample, "12MP 4242x2828", 4242, 2828, options);
    }
    if (sizes == 0) {
        std::fprintf(stderr, "torquel_bench: no drag size in '%s' (dialog, 12mp)\n", options.sizes.c_str());
        return 2;
    }
    return status;
}
