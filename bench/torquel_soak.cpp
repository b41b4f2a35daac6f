// The soak for pictures beyond 2 GB: renders a picture whose planes together
// exceed 2^31 bytes with the fast engine through the filter's selectors, as
// a host drives the plug-in, then renders cut-outs of it with the reference
// engine and compares sample windows, the last rows and columns among them.
// A cut-out holds the window and every pixel the window's pixels reach (the
// blur's reach plus the analysis rays' reach); it is rendered with the whole
// picture's render scale, run counter and texture-strength maximum, so its
// window must come out byte for byte as the whole picture's.
//
//   torquel_soak [WIDTHxHEIGHT] [--planes=3|4] [--depth=8|16]
//                                                    default 30000x24000, 3, 8
//
// At 16 bits the picture is a host's 16-bit document (0..32768, fine values
// in every sample); its windows must equal the reference's render of the
// cut-out rounded to 8 bits, mapped back, with every sample that render
// left as it was keeping the document's own value.
//
// Prints the render's time, its speed, the process's peak memory and the
// result of each window; exits 1 on any difference or failure.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/deep_samples.h"
#include "engine/fast/fast_engine.h"
#include "engine/float_mode.h"
#include "engine/pass_engine.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "host_interface/plugin_interface.h"
#include "plugin/host/filter_selectors.h"
#include "plugin/host/module_state.h"
#include "settings/memory_registry.h"
#include "settings/settings_store_io.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double PeakGiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / (1024.0 * 1024.0);  // ru_maxrss is in KiB
}

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t[], FreeDeleter>;

// A deterministic picture with edges, stripes, gradients and grain, so that
// the analysis finds lines everywhere; rows are made independently. Deep:
// 16-bit samples in the host's range, each 8-bit value times 128 plus low
// bits of its own.
void MakePicture(uint8_t* pixels, int64_t width, int64_t height, int planes, int64_t stride, bool deep) {
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * stride;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t h = uint32_t(x * 0x9E3779B1u) ^ uint32_t(y * 0x85EBCA77u);
            h ^= h >> 15;
            h *= 0x2C1B3C6Du;
            h ^= h >> 12;
            const int grain = int(h & 31) - 16;
            const int stripes = ((x + 2 * y) / 23 % 2) ? 60 : 0;
            const int rings = int(((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2)) / 4096 % 97);
            const uint8_t values[4] = {
                uint8_t(std::clamp(int(x * 255 / width) / 2 + stripes + grain, 0, 255)),
                uint8_t(std::clamp(int(y * 255 / height) / 2 + rings + grain, 0, 255)),
                uint8_t(std::clamp(128 + ((x / 301 + y / 211) % 2 ? 70 : -70) + grain, 0, 255)),
                uint8_t(x ^ y)};
            for (int c = 0; c < planes; ++c) {
                if (deep) {
                    const uint16_t v = uint16_t(values[c] * 128 + ((h >> (7 + 5 * c)) & 127));
                    std::memcpy(row + (x * planes + c) * 2, &v, 2);
                } else {
                    row[x * planes + c] = values[c];
                }
            }
        }
    }
}

int32_t polls = 0;
Boolean PI_CALLBACK CountPoll() {
    ++polls;
    return false;
}
Clock::time_point renderStart;
// One line per passing quarter of each pass, so that a long render shows
// where it is.
void PI_CALLBACK ShowProgress(int32_t done, int32_t total) {
    static int32_t shown = -1, pass = 0;
    const int32_t quarter = int32_t(int64_t(done) * 4 / std::max(total, 1));
    if (quarter < shown) ++pass;
    if (quarter != shown) {
        std::fprintf(stderr, "  bar %3d%% of pass %d at %.0f s\n", int(int64_t(done) * 100 / std::max(total, 1)),
                     pass, Seconds(renderStart));
        shown = quarter;
    }
}

struct Window {
    const char* what;
    int32_t x, y, width, height;
};

// Renders the cut-out [x0, x0 + w) x [y0, y0 + h) of the picture with the
// reference engine, as the whole picture was rendered, into `out`.
bool RenderCutOut(const uint8_t* picture, int64_t stride, int planes, int32_t x0, int32_t y0, int32_t w,
                  int32_t h, float renderScale, int32_t strengthMax, std::vector<uint8_t>& out) {
    out.assign(size_t(w) * size_t(h) * size_t(planes), 0);
    FilterRecord host{};
    host.imageSize = {int16_t(h), int16_t(w)};
    host.planes = int16_t(planes);
    host.inData = const_cast<uint8_t*>(picture + int64_t(y0) * stride + int64_t(x0) * planes);
    host.inRowBytes = int32_t(stride);
    host.outData = out.data();
    host.outRowBytes = w * planes;

    MemoryRegistry registry;
    RecordingMessages messages;
    SettingsStore store;
    InitSettingsStore(store, &host, kSettingsSubkey);
    LoadAtStart(store, registry, messages);
    store.planes = planes;
    store.renderScale = renderScale;
    // A context of its own, with the module's invocation counter: the
    // cut-out renders as the module's render did.
    auto engine = std::make_unique<RenderContext>();
    engine->invocationCounter = ModuleEngine.invocationCounter;
    auto run = std::make_unique<FilterRun>();
    run->store = &store;
    run->context = engine.get();
    store.run = run.get();
    UnpackRecord(*run);
    LimitSliderParameters(run->parameters);
    run->bytesPerPixel = planes;
    run->source = static_cast<const uint8_t*>(host.inData);
    run->destination = out.data();
    run->width = w;
    run->height = h;
    run->sourceStride = host.inRowBytes;
    run->destinationStride = host.outRowBytes;
    run->renderScale = renderScale;
    if (!AllocateWorkBuffers(engine->buffers, int64_t(w) * h)) return false;

    const PassEngine& reference = ReferencePassEngine();
    PrepareRender(*run);
    for (int32_t pass = 0; pass < run->passCount; ++pass) {
        // The colouring pass scales by the whole picture's maximum, which a
        // cut-out need not contain.
        if (pass == run->passCount - 1) engine->strengthMax = strengthMax;
        const EngineFloatMode floatMode;
        run->currentPass = pass;
        reference.runRows(*run, pass, 0, h);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int64_t width = 30000, height = 24000;
    int planes = 3, depth = 8;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long long w = 0, h = 0;
        if (arg.rfind("--planes=", 0) == 0) {
            planes = std::atoi(arg.c_str() + 9);
        } else if (arg.rfind("--depth=", 0) == 0) {
            depth = std::atoi(arg.c_str() + 8);
        } else if (std::sscanf(arg.c_str(), "%lldx%lld", &w, &h) == 2) {
            width = w;
            height = h;
        } else {
            std::fprintf(stderr, "usage: torquel_soak [WIDTHxHEIGHT] [--planes=3|4] [--depth=8|16]\n");
            return 2;
        }
    }
    if (width < 64 || height < 64 || width > 32767 || height > 32767 || (planes != 3 && planes != 4) ||
        (depth != 8 && depth != 16)) {
        std::fprintf(stderr, "torquel_soak: sides of 64 to 32767, 3 or 4 planes, depth 8 or 16\n");
        return 2;
    }
    const bool deep = depth == 16;
    const int64_t stride = width * planes * (deep ? 2 : 1);
    const int64_t bytes = stride * height;
    // A 16-bit document adds its 8-bit copy (and no mask here) to the work.
    const double workBytes = double(width * height) * (19 + (deep ? planes : 0));
    std::printf("picture %lld x %lld x %d at %d bits: %.2f GB per plane set (%s 2^31 bytes), work buffers %.2f GB\n",
                (long long)width, (long long)height, planes, depth, double(bytes) / 1e9,
                bytes > (int64_t(1) << 31) ? "above" : "NOT above", workBytes / 1e9);
    std::fflush(stdout);

    Bytes in(static_cast<uint8_t*>(std::malloc(size_t(bytes))));
    Bytes out(static_cast<uint8_t*>(std::malloc(size_t(bytes))));
    if (!in || !out) {
        std::fprintf(stderr, "torquel_soak: no memory for the picture\n");
        return 1;
    }
    auto start = Clock::now();
    MakePicture(in.get(), width, height, planes, stride, deep);
    std::printf("picture made in %.1f s\n", Seconds(start));

    // The fast engine, as the plug-in runs it.
    SetEngine(ConfigureFastEngineFromEnvironment());
    MemoryRegistry registry;
    RecordingMessages messages;
    FilterServices services;
    services.registry = &registry;
    services.messages = &messages;
    FilterRecord record{};
    record.imageSize = {int16_t(height), int16_t(width)};
    record.planes = int16_t(planes);
    record.imageMode = deep ? plugInModeRGB48 : plugInModeRGBColor;
    record.depth = depth;
    record.filterCase = planes == 4 ? filterCaseEditableTransparencyNoSelection : filterCaseFlatImageNoSelection;
    record.abortProc = CountPoll;
    record.progressProc = ShowProgress;
    int16_t result = 0;
    DispatchSelector(filterSelectorStart, &record, &result, services);
    if (result != noErr) {
        std::fprintf(stderr, "torquel_soak: Start reported %d\n", result);
        return 1;
    }
    record.inData = in.get();
    record.inRowBytes = int32_t(stride);
    record.outData = out.get();
    record.outRowBytes = int32_t(stride);
    start = renderStart = Clock::now();
    DispatchSelector(filterSelectorContinue, &record, &result, services);
    const double renderSeconds = Seconds(start);
    const int32_t strengthMax = ModuleEngine.strengthMax;
    const float renderScale = PreviewScale(int32_t(width), int32_t(height));
    DispatchSelector(filterSelectorFinish, &record, &result, services);
    std::printf("fast engine (%s, %d threads): %.1f s, %.2f megapixels/s, %d polls, result %d\n",
                FastPathName(ActiveFastPath()), FastEngineThreads(), renderSeconds,
                double(width * height) / 1e6 / renderSeconds, polls, result);
    std::printf("peak memory after the render: %.2f GiB\n", PeakGiB());
    if (result != noErr) return 1;

    // Every pixel's reach, from the tables of the whole picture's render:
    // the blur's, then the analysis rays'.
    int32_t rays = 0;
    const DirectionKernel& kernel = ModuleEngine.kernel;
    for (int32_t i = 0; i < kernel.entryCount; ++i)
        rays = std::max({rays, std::abs(kernel.rowOffset[i]), std::abs(kernel.columnOffset[i])});
    const int32_t blur = kBlurTableCentre - ModuleEngine.blur.start;
    const int32_t margin = blur + rays + 2;
    std::printf("reach: blur %d + rays %d pixels; cut-outs extend windows by %d\n", blur, rays, margin);

    const int32_t W = int32_t(width), H = int32_t(height), s = 48;
    const Window windows[] = {
        {"top-left corner", 0, 0, s, s},
        {"middle", W / 2 - s / 2, H / 2 - s / 2, s, s},
        {"last rows, middle columns", W / 3, H - s, s, s},
        {"bottom-right corner", W - s, H - s, s, s},
    };
    bool allEqual = true;
    SetEngine(EngineKind::Reference);
    for (const Window& win : windows) {
        const int32_t x0 = std::max(0, win.x - margin), y0 = std::max(0, win.y - margin);
        const int32_t x1 = std::min(W, win.x + win.width + margin), y1 = std::min(H, win.y + win.height + margin);
        std::vector<uint8_t> cut;
        start = Clock::now();
        // A 16-bit picture's cut-out is rendered as the 8-bit picture it rounds to.
        const int32_t cutRow = (x1 - x0) * planes;
        std::vector<uint8_t> rounded;
        if (deep) {
            rounded.resize(size_t(cutRow) * size_t(y1 - y0));
            ReduceDeepRows(in.get() + int64_t(y0) * stride + int64_t(x0) * planes * 2, stride, rounded.data(), cutRow,
                           cutRow, y1 - y0, kHostDeepMax);
        }
        const bool rendered = deep ? RenderCutOut(rounded.data(), cutRow, planes, 0, 0, x1 - x0, y1 - y0, renderScale,
                                                  strengthMax, cut)
                                   : RenderCutOut(in.get(), stride, planes, x0, y0, x1 - x0, y1 - y0, renderScale,
                                                  strengthMax, cut);
        if (!rendered) {
            std::fprintf(stderr, "torquel_soak: no memory for a cut-out\n");
            return 1;
        }
        int64_t differing = 0;
        for (int32_t y = win.y; y < win.y + win.height; ++y) {
            const uint8_t* part = cut.data() + (int64_t(y - y0) * (x1 - x0) + (win.x - x0)) * planes;
            if (!deep) {
                const uint8_t* whole = out.get() + int64_t(y) * stride + int64_t(win.x) * planes;
                for (int32_t i = 0; i < win.width * planes; ++i) differing += whole[i] != part[i];
                continue;
            }
            const uint8_t* whole = out.get() + int64_t(y) * stride + int64_t(win.x) * planes * 2;
            const uint8_t* source = in.get() + int64_t(y) * stride + int64_t(win.x) * planes * 2;
            for (int32_t i = 0; i < win.width * planes; ++i) {
                uint16_t v, got;
                std::memcpy(&v, source + i * 2, 2);
                std::memcpy(&got, whole + i * 2, 2);
                const uint16_t expected = part[i] == ReduceDeepSample(v, kHostDeepMax) ? v : ExpandToDeep(part[i], kHostDeepMax);
                differing += got != expected;
            }
        }
        allEqual &= differing == 0;
        std::printf("  %-26s rows %d..%d, columns %d..%d: cut-out %d x %d by the reference in %.1f s, %s\n",
                    win.what, win.y, win.y + win.height - 1, win.x, win.x + win.width - 1, x1 - x0, y1 - y0,
                    Seconds(start), differing ? (std::to_string(differing) + " bytes differ").c_str() : "equal");
        std::fflush(stdout);
    }
    std::printf("peak memory: %.2f GiB\n", PeakGiB());
    std::printf("%s\n", allEqual ? "soak: every window equals the reference" : "soak: DIFFERENCES");
    return allEqual ? 0 : 1;
}
