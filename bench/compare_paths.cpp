#include "bench/compare_paths.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "settings/settings_record.h"
#include "engine/fast/fast_engine.h"
#include "engine/pass_engine.h"
#include "engine/render_context.h"
#include "engine/render_pass.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "host_interface/plugin_interface.h"
#include "settings/preset_record.h"
#include "bench/load_ceiling.h"
#include "bench/photo_source.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPasses = kPassCount;

// ------------------------------------------------------------ timing

// Per-row seconds of each pass of the current render, gathered by wrapping
// the selected engine; a band's time is shared evenly by its rows.
struct RowTimes {
    std::vector<double> seconds[kPasses];
};

const PassEngine* Timed = nullptr;
RowTimes* Recording = nullptr;
// Processor time of all threads per pass of the current render: what a busy
// machine changes least.
double* RecordingCpu = nullptr;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void TimedRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    const double cpuStart = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    Timed->runRows(run, pass, rowBegin, rowEnd);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuStart;
    if (Recording && pass >= 0 && pass < kPasses && rowEnd > rowBegin) {
        for (int32_t r = rowBegin; r < rowEnd; ++r) Recording->seconds[pass][r] += seconds / (rowEnd - rowBegin);
        if (RecordingCpu) RecordingCpu[pass] += cpu;
    }
}

void TimedEndRender(RenderContext& context) {
    if (Timed->endRender) Timed->endRender(context);
}

const PassEngine kTimedEngine = {"timed", TimedRunRows, TimedEndRender};

// Linux keeps the process's peak resident memory in VmHWM; writing 5 to
// clear_refs starts it afresh. Elsewhere nothing is reported.
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    if (clear) clear << "5";
}

long PeakMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

std::string LoadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one, five;
    if (!(load >> one >> five)) return "unknown";
    return one + " (1 min), " + five + " (5 min)";
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

// ------------------------------------------------------------ rendering

// The engine's context for every render this comparison makes.
RenderContext Engine;

int32_t NeverStop(FilterRun&, int32_t, int32_t, void*) { return 0; }

struct Render {
    double passSeconds[kPasses] = {};
    double passCpuSeconds[kPasses] = {};
    // The analysis's processor time; of repeated renders, the least.
    double analysisCpuSeconds = 0;
    double totalSeconds = 0;
    long peakKiB = -1;
    std::vector<uint8_t> output;
    // The analysis as configured for this render.
    int32_t directions = 0, rings = 0, ringCount = 0;
    RowTimes rows;
};

// Renders `height` rows of the picture from row `firstRow` on, as the final
// path renders a whole image (or as the dialog's preview does), with the
// given render scale, from a freshly loaded engine: the whole analysis runs.
// With keepBuffers the work buffers stay for the next render, as they do
// between the dialog's renders.
bool RenderPicture(const Image& picture, int firstRow, int height, float scale, bool dialog, Render& result,
                   bool keepBuffers = false) {
    const int width = picture.width;
    const size_t rowBytes = picture.RowBytes();
    std::vector<uint8_t> output(rowBytes * height);
    ResetPeakMemory();
    if (Engine.buffers.capacity != int64_t(width) * height && !AllocateWorkBuffers(Engine.buffers, int64_t(width) * height)) {
        return false;
    }

    FilterRecord record{};
    record.imageSize = {int16_t(height), int16_t(width)};
    record.planes = 3;
    record.inData = picture.pixels.get() + rowBytes * firstRow;
    record.inRowBytes = int32_t(rowBytes);
    record.outData = output.data();
    record.outRowBytes = int32_t(rowBytes);
    SettingsStore store;
    InitSettingsStore(store, &record, kSettingsSubkey);
    int32_t values[kParameterCount];
    DefaultParameters(values);
    BuildRecord(store.record, values, /*userFlag=*/false);
    store.planes = 3;
    store.renderScale = scale;
    FilterRun run;
    run.store = &store;
    run.context = &Engine;
    run.forDialog = dialog;
    store.run = &run;

    Engine.Reset();
    Engine.invocationCounter = 1;
    for (std::vector<double>& s : result.rows.seconds) s.assign(height, 0.0);
    const EngineKind kind = CurrentEngineKind();
    Timed = &CurrentPassEngine();
    RegisterPassEngine(kind, &kTimedEngine);
    Recording = &result.rows;
    for (double& s : result.passCpuSeconds) s = 0;
    RecordingCpu = result.passCpuSeconds;

    const Clock::time_point start = Clock::now();
    UnpackRecord(run);
    run.bytesPerPixel = 3;
    run.source = static_cast<const uint8_t*>(record.inData);
    run.destination = output.data();
    run.width = width;
    run.height = height;
    run.sourceStride = run.destinationStride = int32_t(rowBytes);
    run.renderScale = scale;
    PrepareRender(run);
    // The dialog's preview polls every 16 rows, the final render every 32.
    const int32_t status = RunPasses(run, dialog ? 16 : 32, NeverStop, nullptr);
    result.totalSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    Recording = nullptr;
    RecordingCpu = nullptr;
    result.analysisCpuSeconds = result.passCpuSeconds[4];
    RegisterPassEngine(kind, Timed);
    result.peakKiB = PeakMemoryKiB();
    result.directions = Engine.kernel.directionCount;
    result.rings = Engine.kernel.directionCount > 0 ? Engine.kernel.entryCount / Engine.kernel.directionCount : 0;
    result.ringCount = Engine.kernel.ringCount;
    for (int p = 0; p < kPasses; ++p) {
        result.passSeconds[p] = 0;
        for (double s : result.rows.seconds[p]) result.passSeconds[p] += s;
    }
    result.output = std::move(output);
    if (!keepBuffers) ReleaseWorkBuffers(Engine.buffers);
    return status == 0;
}

// The reference on a band of full-width rows: 2N + 64 rows from the middle
// of the picture, with the whole picture's render scale. The passes other
// than the analysis cost the same on every row; the analysis costs more on
// the N rows at the top and bottom, whose samples are clamped, so those are
// counted once and the band's interior rows stand for all the others.
bool ExtrapolateReference(const Image& picture, float scale, Render& estimate, Render& band) {
    // N depends only on the scale: a throwaway set-up tells it.
    FilterRun probe;
    int32_t values[kParameterCount];
    DefaultParameters(values);
    for (int i = 0; i < kParameterCount; ++i) probe.parameters[i] = values[i];
    probe.renderScale = scale;
    probe.width = picture.width;
    probe.height = picture.height;
    probe.context = &Engine;
    Engine.Reset();
    Engine.invocationCounter = 1;
    PrepareRender(probe);
    const int N = Engine.kernel.ringCount;
    const int rows = std::min(picture.height, 2 * N + 64);
    const int firstRow = (picture.height - rows) / 2;
    if (!RenderPicture(picture, firstRow, rows, scale, false, band)) return false;

    const int H = picture.height;
    estimate = Render{};
    estimate.directions = band.directions;
    estimate.rings = band.rings;
    estimate.ringCount = band.ringCount;
    estimate.peakKiB = -1;
    for (int p = 0; p < kPasses; ++p) {
        const std::vector<double>& s = band.rows.seconds[p];
        double sum = 0;
        for (double v : s) sum += v;
        if (p != 4 || rows < 2 * N + 1) {
            estimate.passSeconds[p] = sum / rows * H;
            continue;
        }
        double edges = 0, interior = 0;
        for (int r = 0; r < rows; ++r) (r < N || r >= rows - N ? edges : interior) += s[r];
        estimate.passSeconds[p] = edges + interior / (rows - 2 * N) * (H - 2 * N);
    }
    for (double s : estimate.passSeconds) estimate.totalSeconds += s;
    return true;
}

// ------------------------------------------------------------ the table

struct Size {
    const char* key;
    const char* label;
    int width, height;  // 0: the sample photo's own size
    bool dialog;
};

const Size kSizes[] = {
    {"sample", "sample photo, final render", 0, 0, false},
    {"2mp", "2 MP photo-like, final render", 1732, 1155, false},
    {"12mp", "12 MP photo-like, final render", 4242, 2828, false},
    {"dialog", "dialog-style render (32 directions, weight threshold 20)", 600, 400, true},
};

bool Listed(const std::string& list, const char* key) {
    return ("," + list + ",").find("," + std::string(key) + ",") != std::string::npos;
}

struct PathRow {
    std::string name;
    bool reference;
    FastPath path;
};

void PrintRow(const std::string& name, const Render& r, double megapixels, double macs, double referenceSeconds,
              const char* verdict, const char* note) {
    std::printf("%-11s", name.c_str());
    // Short renders in milliseconds' fractions.
    const int digits = r.totalSeconds < 0.1 ? 4 : 3;
    for (double s : r.passSeconds) std::printf(" %8.*f", digits, s);
    const double analysis = r.passSeconds[4];
    std::printf(" %9.*f %8.2f %8.2f", digits, r.totalSeconds, megapixels / r.totalSeconds,
                analysis > 0 ? macs / analysis / 1e9 : 0.0);
    // (Not measured for an extrapolated render.)
    if (r.analysisCpuSeconds > 0) {
        double all = 0;
        for (double s : r.passCpuSeconds) all += s;
        std::printf(" %8.*f %8.*f", digits, r.analysisCpuSeconds, digits, all);
    } else {
        std::printf(" %8s %8s", "-", "-");
    }
    if (referenceSeconds > 0) {
        std::printf(" %7.1fx", referenceSeconds / r.totalSeconds);
    } else {
        std::printf(" %8s", "-");
    }
    if (r.peakKiB >= 0) {
        std::printf(" %8.1f", r.peakKiB / 1024.0);
    } else {
        std::printf(" %8s", "-");
    }
    std::printf("  %s%s\n", verdict, note);
}

}  // namespace

int RunComparison(const Image& sample, const CompareOptions& options) {
    std::vector<PathRow> paths;
    if (Listed(options.paths, "reference")) paths.push_back({"reference", true, FastPath::Auto});
    for (FastPath p : {FastPath::Sse2, FastPath::Avx2, FastPath::Avx512}) {
        if (!Listed(options.paths, FastPathName(p))) continue;
        if (!FastPathAvailable(p)) {
            std::printf("(%s: not available on this processor, skipped)\n", FastPathName(p));
            continue;
        }
        paths.push_back({FastPathName(p), false, p});
    }
    SetFastEngineThreads(options.threads);
    std::printf("Side-by-side renders, Reset All Settings; fast engine on %d threads; load average %s\n",
                FastEngineThreads(), LoadAverage().c_str());
    std::printf("Times in seconds; GMAC/s: the analysis's multiply-accumulates per second of pass 4; cpu4: its "
                "processor time, all threads together (the least of repeated renders); cpu: the passes' processor time (of the fastest render); "
                "x: speed-up over the reference; peak: resident memory of the process during the render.\n");

    int status = 0;
    for (const Size& size : kSizes) {
        if (!Listed(options.sizes, size.key)) continue;
        Image madePicture;
        const Image* picture = &sample;
        if (size.width > 0) {
            if (!MakePhotoLikePicture(sample, size.width, size.height, madePicture)) {
                std::printf("%s: not enough memory for the picture\n", size.label);
                continue;
            }
            picture = &madePicture;
        }
        const int W = picture->width, H = picture->height;
        const double scale = size.dialog ? 1.0 : PreviewScale(W, H);
        const double megapixels = double(W) * H / 1e6;

        std::printf("\n== %s: %d x %d, render scale %.4f\n", size.label, W, H, scale);
        std::printf("%-11s %8s %8s %8s %8s %8s %8s %9s %8s %8s %8s %8s %8s %8s  %s\n", "path", "pass0", "pass1",
                    "pass2", "pass3", "pass4", "pass5", "total", "MP/s", "GMAC/s", "cpu4", "cpu", "x", "peak MiB",
                    "output");

        double referenceSeconds = 0;
        std::vector<uint8_t> referenceOutput, referenceBandOutput;
        int bandFirstRow = 0, bandRows = 0;
        double macs = 0;
        // Each fast path's analysis rate, by the clock and by processor time.
        struct AnalysisRate {
            std::string path;
            double wall, cpu;
        };
        std::vector<AnalysisRate> rates;
        int directions = 0, rings = 0;
        for (const PathRow& path : paths) {
            if (path.reference) {
                SetEngine(EngineKind::Reference);
            } else {
                SetEngine(EngineKind::Fast);
                SetFastPath(path.path);
            }
            const int repeats = size.dialog && !path.reference ? options.dialogRepeats : 1;
            const bool onBand = path.reference && !size.dialog && int64_t(W) * H > options.referenceBandAbove;
            Render render;
            char note[160] = "";
            if (onBand) {
                Render band;
                if (!ExtrapolateReference(*picture, float(scale), render, band)) {
                    std::printf("%-11s render failed\n", path.name.c_str());
                    continue;
                }
                referenceBandOutput = band.output;
                bandRows = int(band.output.size() / picture->RowBytes());
                bandFirstRow = (H - bandRows) / 2;
                render.peakKiB = band.peakKiB;
                std::snprintf(note, sizeof note, "  (timed on rows %d..%d, %d x %d, and extrapolated)", bandFirstRow,
                              bandFirstRow + bandRows - 1, W, bandRows);
            } else {
                std::vector<double> totals;
                double leastAnalysisCpu = 0;
                for (int i = 0; i < repeats; ++i) {
                    Render one;
                    if (!RenderPicture(*picture, 0, H, float(scale), size.dialog, one, i + 1 < repeats)) break;
                    totals.push_back(one.totalSeconds);
                    if (i == 0 || one.passCpuSeconds[4] < leastAnalysisCpu) leastAnalysisCpu = one.passCpuSeconds[4];
                    // Keep the fastest render's figures.
                    if (i == 0 || one.totalSeconds < render.totalSeconds) render = std::move(one);
                }
                render.analysisCpuSeconds = leastAnalysisCpu;
                if (totals.empty()) {
                    std::printf("%-11s render failed\n", path.name.c_str());
                    continue;
                }
                if (repeats > 1) {
                    std::sort(totals.begin(), totals.end());
                    std::snprintf(note, sizeof note, "  (fastest of %d renders on the same work buffers; median %.2f ms)",
                                  repeats, totals[totals.size() / 2] * 1e3);
                }
            }
            macs = double(W) * H * render.directions * render.rings;
            directions = render.directions;
            rings = render.rings;
            const char* verdict = "";
            if (path.reference) {
                referenceSeconds = render.totalSeconds;
                if (!onBand) referenceOutput = render.output;
                verdict = "reference";
            } else if (!referenceOutput.empty()) {
                const bool same = render.output == referenceOutput;
                verdict = same ? "identical" : "DIFFERENT";
                if (!same) status = 1;
            } else if (!referenceBandOutput.empty()) {
                // Compare on the band the reference rendered.
                Render band;
                RenderPicture(*picture, bandFirstRow, bandRows, float(scale), false, band);
                const bool same = band.output == referenceBandOutput;
                verdict = same ? "identical on the band" : "DIFFERENT on the band";
                if (!same) status = 1;
            }
            PrintRow(path.name, render, megapixels, macs, path.reference ? 0 : referenceSeconds, verdict, note);
            if (!path.reference && render.passSeconds[4] > 0 && render.analysisCpuSeconds > 0) {
                rates.push_back({path.name, macs / render.passSeconds[4], macs / render.analysisCpuSeconds});
            }
            if (!path.reference && referenceOutput.empty() && referenceBandOutput.empty()) {
                std::printf("%11s output hash %016llx\n", "", static_cast<unsigned long long>(Fnv1a(render.output)));
            }
        }
        std::printf("analysis: %.3g multiply-accumulates (%d directions x %d rings per pixel)\n", macs, directions,
                    rings);
        if (!rates.empty()) {
            const LoadCeiling ceiling = MeasureLoadCeiling(Engine.kernel, W, H, FastEngineThreads());
            if (ceiling.measured) {
                std::printf("load-bound ceiling: the AVX2 analysis's loads alone, on the same rays and %d threads, run at "
                            "%.2f billion 32-byte loads/s = %.2f GMAC/s (%.2f GMAC per processor second)\n",
                            FastEngineThreads(), ceiling.loadsPerSecond / 1e9, ceiling.macsPerSecond / 1e9,
                            ceiling.macsPerCpuSecond / 1e9);
                for (const AnalysisRate& rate : rates) {
                    std::printf("  the %s analysis reaches %.0f %% of it (%.0f %% in processor time)\n",
                                rate.path.c_str(), 100.0 * rate.wall / ceiling.macsPerSecond,
                                100.0 * rate.cpu / ceiling.macsPerCpuSecond);
                }
            }
        }
    }
    SetEngine(EngineKind::Fast);
    SetFastPath(FastPath::Auto);
    return status;
}
