#include "engine/fast/fast_engine.h"

#include <cctype>
#include <cstring>
#include <cstdlib>
#include <thread>

#include "settings/settings_record.h"
#include "engine/fast/cpu_features.h"
#include "engine/fast/fast_bands.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"

namespace {

FastPath Requested = FastPath::Auto;
int32_t ThreadSetting = 0;
int32_t TileRowsSetting = 0;
int32_t TileColumnsSetting = 0;
bool CentreRingsApart = true;
int64_t FallbackBands = 0;
const FastKernels* Override = nullptr;

const FastKernels* KernelsFor(FastPath path) {
    switch (path) {
        case FastPath::Sse2: return &Sse2KernelTable;
        case FastPath::Avx2: return ProcessorHasAvx2() ? &Avx2KernelTable : nullptr;
        case FastPath::Avx512: return ProcessorHasAvx512() ? &Avx512KernelTable : nullptr;
        case FastPath::Auto: break;
    }
    if (ProcessorHasAvx512()) return &Avx512KernelTable;
    if (ProcessorHasAvx2()) return &Avx2KernelTable;
    return &Sse2KernelTable;
}

// The processor cannot change while the module is loaded: look once.
const FastKernels* ActiveKernels() {
    if (Override) return Override;
    static FastPath cachedFor = FastPath::Auto;
    static const FastKernels* cached = nullptr;
    if (!cached || cachedFor != Requested) {
        cached = KernelsFor(Requested);
        cachedFor = Requested;
    }
    return cached;
}

// What the dialog's renders keep from one to the next, besides the analysis
// that the kernel's stale flag keeps: the softened copy (SoftBuffer), the
// blurred copy (a buffer of its own: the analysis overwrites the work
// buffer pass 2 leaves it in) and the sharpened colour and luminance shares
// (ColourBuffer and the luminance buffers, which only pass 1 overwrites).
// Each is marked with what it was computed from; a stamp names one
// computation, so that a later stage knows whether its input is still the
// one it used. A stage counts only once its pass has covered every row
// without being stopped.
struct KeptTarget {
    const uint8_t* source;
    int32_t width, height, bytesPerPixel, sourceStride;
    const uint8_t* softBuffer;
    const int16_t* colourBuffer;
    bool operator==(const KeptTarget& o) const {
        return source == o.source && width == o.width && height == o.height && bytesPerPixel == o.bytesPerPixel &&
               sourceStride == o.sourceStride && softBuffer == o.softBuffer && colourBuffer == o.colourBuffer;
    }
};

struct KeptResults {
    uint64_t serial = 0;  // the render these marks belong to
    KeptTarget target{};
    int64_t stamps = 0;

    bool soft = false;
    int64_t softStamp = 0;

    bool blur = false;
    int64_t blurStamp = 0, blurFromSoft = 0;
    double blurSize = -1.0;
    int32_t blurStart = -1;
    Scratch blurCopy;

    bool sharpen = false;
    int64_t sharpenFromBlur = 0;
    int32_t sharpness = -1, mode = -1, angle = -1;

    // This render's course.
    bool softening = false, blurring = false, sharpening = false;
    bool blurKept = false, sharpenKept = false;
};

KeptResults Kept;
FastKeptPasses KeptCounts;

KeptTarget TargetOf(const FilterRun& run) {
    return {run.source, run.width, run.height, run.bytesPerPixel, run.sourceStride,
            SoftBuffer, ColourBuffer};
}

// At a render's first band: its marks carry over only from the render just
// before it, when the preview said the source is the same.
void FollowRender(const FilterRun& run) {
    if (Kept.serial == RenderSerial()) return;
    const KeptTarget target = TargetOf(run);
    if (!RenderFollowsOn() || Kept.serial + 1 != RenderSerial() || !(target == Kept.target)) {
        Kept.soft = Kept.blur = Kept.sharpen = false;
    }
    // Only the dialog's small renders keep a copy of the blur.
    if (!RenderingForDialog()) {
        Kept.blur = false;
        Kept.blurCopy.Release();
    }
    Kept.serial = RenderSerial();
    Kept.target = target;
    Kept.softening = Kept.blurring = Kept.sharpening = false;
    Kept.blurKept = Kept.sharpenKept = false;
}

// Passes 1 to 3 compute only while the kernel is stale and Preview is on.
bool Recomputes(const FilterRun& run) { return Kernel.stale && !PreviewSwitchOff(run); }

// Before a band of passes 0 to 3: true when what the band would compute is
// kept, and the band is done.
bool BandKept(FilterRun& run, int32_t pass, int32_t begin) {
    if (pass > 3 || !Recomputes(run)) return false;
    const bool first = begin == 0;
    switch (pass) {
        case 0:
            if (first && !Kept.soft) {
                Kept.softening = true;
                Kept.softStamp = ++Kept.stamps;
            }
            return false;  // the copy is always made; the band knows whether to soften
        case 1:
            if (first) {
                Kept.blurKept = Kept.soft && Kept.blur && Kept.blurFromSoft == Kept.softStamp &&
                                Kept.blurSize == Blur.size && Kept.blurStart == Blur.start;
                if (Kept.blurKept) {
                    ++KeptCounts.blur;
                } else {
                    // The blur along rows overwrites the sharpened colour.
                    Kept.blur = Kept.sharpen = false;
                    Kept.blurring = true;
                    Kept.blurStamp = ++Kept.stamps;
                    Kept.blurFromSoft = Kept.softStamp;
                }
            }
            return Kept.blurKept;
        case 2:
            if (Kept.blurKept && first) {
                std::memcpy(AnalysisBytes(), Kept.blurCopy.Data(), size_t(run.width) * run.height * 3);
            }
            return Kept.blurKept;
        case 3: {
            const int32_t* p = run.parameters;
            if (first) {
                Kept.sharpenKept = Kept.blurKept && Kept.sharpen && Kept.sharpenFromBlur == Kept.blurStamp &&
                                   Kept.sharpness == p[Sharpness] && Kept.mode == p[Mode] && Kept.angle == p[Angle];
                if (Kept.sharpenKept) {
                    ++KeptCounts.sharpen;
                    Kernel.inverted = p[Mode] == 0 ? 0 : 1;
                } else {
                    Kept.sharpen = false;
                    Kept.sharpening = true;
                }
            }
            return Kept.sharpenKept;
        }
        default: return false;
    }
}

// After a band that ran: a stage whose pass has covered its last row
// without a stop now holds what it computed.
void BandDone(FilterRun& run, int32_t pass, int32_t end) {
    if (end != run.height || RenderStopRequested()) return;
    switch (pass) {
        case 0:
            if (Kept.softening) Kept.soft = true;
            Kept.softening = false;
            break;
        case 2:
            if (Kept.blurring && RenderingForDialog()) {
                const size_t bytes = size_t(run.width) * run.height * 3;
                if (uint8_t* copy = Kept.blurCopy.Reserve(int64_t(bytes))) {
                    std::memcpy(copy, AnalysisBytes(), bytes);
                    Kept.blur = true;
                    Kept.blurSize = Blur.size;
                    Kept.blurStart = Blur.start;
                }
            }
            Kept.blurring = false;
            break;
        case 3:
            if (Kept.sharpening) {
                Kept.sharpen = true;
                Kept.sharpenFromBlur = Kept.blurStamp;
                Kept.sharpness = run.parameters[Sharpness];
                Kept.mode = run.parameters[Mode];
                Kept.angle = run.parameters[Angle];
            }
            Kept.sharpening = false;
            break;
        default: break;
    }
}

// Runs one band; false when the fast form cannot, before anything changed.
bool RunBandFast(FilterRun& run, int32_t pass, int32_t begin, int32_t end) {
    const FastKernels& kernels = *ActiveKernels();
    if (pass == 0) {
        const bool soften = Recomputes(run) && !Kept.soft;
        if (begin == 0 && Recomputes(run) && Kept.soft) ++KeptCounts.soften;
        return CopyAndSoften(run, kernels, begin, end, soften);
    }
    if (PreviewSwitchOff(run)) return true;
    switch (pass) {
        case 1: return !Kernel.stale || BlurRows(run, kernels, begin, end);
        case 2: return !Kernel.stale || BlurColumns(run, kernels, begin, end);
        case 3: return !Kernel.stale || Sharpen(run, kernels, begin, end);
        case 4: return !Kernel.stale || Analyse(run, kernels, begin, end);
        case 5: return Colour(run, kernels, begin, end);
        default: return true;
    }
}

void FastRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    run.currentPass = pass;
    if (rowBegin >= rowEnd) return;
    FollowRender(run);
    if (run.width > 0 && BandKept(run, pass, rowBegin)) {
        // Nothing to run: the band's rows are as the pass would leave them.
    } else if (run.width > 0 && !RunBandFast(run, pass, rowBegin, rowEnd)) {
        ++FallbackBands;
        ReferencePassEngine().runRows(run, pass, rowBegin, rowEnd);
        BandDone(run, pass, rowEnd);
        return;
    } else {
        BandDone(run, pass, rowEnd);
    }
    // Where the reference's pixel loop leaves the run.
    run.currentRow = rowEnd - 1;
    if (run.width > 0) run.currentColumn = run.width - 1;
}

// No thread of the engine outlives a render.
void FastEndRender() {
    BandPool().Stop();
    ReleaseLargeBandScratch();
}

const PassEngine kFastEngine = {"fast", FastRunRows, FastEndRender};

}  // namespace

const PassEngine& FastPassEngine() { return kFastEngine; }

bool FastPathAvailable(FastPath path) { return path == FastPath::Auto || KernelsFor(path) != nullptr; }

bool SetFastPath(FastPath path) {
    if (!FastPathAvailable(path)) return false;
    Requested = path;
    return true;
}

FastPath RequestedFastPath() { return Requested; }

void OverrideFastKernels(const FastKernels* kernels) { Override = kernels; }

FastPath ActiveFastPath() {
    const FastKernels* kernels = ActiveKernels();
    if (kernels == &Avx512KernelTable) return FastPath::Avx512;
    if (kernels == &Avx2KernelTable) return FastPath::Avx2;
    return FastPath::Sse2;
}

const char* FastPathName(FastPath path) {
    switch (path) {
        case FastPath::Sse2: return "sse2";
        case FastPath::Avx2: return "avx2";
        case FastPath::Avx512: return "avx512";
        case FastPath::Auto: break;
    }
    return "auto";
}

static bool SameWord(const char* text, const char* word) {
    for (; *text && *word; ++text, ++word) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *word) return false;
    }
    return *text == 0 && *word == 0;
}

bool ParseFastPath(const char* text, FastPath& path) {
    const FastPath paths[] = {FastPath::Auto, FastPath::Sse2, FastPath::Avx2, FastPath::Avx512};
    for (FastPath candidate : paths) {
        if (text && SameWord(text, FastPathName(candidate))) {
            path = candidate;
            return true;
        }
    }
    return false;
}

void SetFastEngineThreads(int32_t threads) {
    ThreadSetting = threads < 0 ? 0 : threads > kMaxThreads ? kMaxThreads : threads;
}

int32_t FastEngineThreads() {
    if (ThreadSetting > 0) return ThreadSetting;
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors == 0) return 1;
    return processors > unsigned(kMaxThreads) ? kMaxThreads : int32_t(processors);
}

void FastEngineTiling(int32_t& tileRows, int32_t& tileColumns) {
    tileRows = TileRowsSetting;
    tileColumns = TileColumnsSetting;
}

void SetFastEngineTiling(int32_t tileRows, int32_t tileColumns) {
    TileRowsSetting = tileRows < 0 ? 0 : tileRows;
    TileColumnsSetting = tileColumns < 0 ? 0 : tileColumns;
}

bool FastEngineCentreRingsApart() { return CentreRingsApart; }

void SetFastEngineCentreRingsApart(bool apart) { CentreRingsApart = apart; }

int64_t FastEngineFallbackBands() { return FallbackBands; }

FastKeptPasses FastEngineKeptPasses() { return KeptCounts; }

EngineKind ConfigureFastEngineFromEnvironment() {
    if (const char* threads = std::getenv("TORQUEL_THREADS")) {
        char* end = nullptr;
        const long count = std::strtol(threads, &end, 10);
        if (end != threads && *end == 0 && count > 0) SetFastEngineThreads(int32_t(count > kMaxThreads ? kMaxThreads : count));
    }
    const char* engine = std::getenv("TORQUEL_ENGINE");
    if (!engine || !*engine) return EngineKind::Fast;
    if (SameWord(engine, "reference")) return EngineKind::Reference;
    FastPath path;
    if (ParseFastPath(engine, path)) SetFastPath(path);
    return EngineKind::Fast;
}
