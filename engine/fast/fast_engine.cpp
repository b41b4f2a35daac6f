#include "engine/fast/fast_engine.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <thread>

#include "settings/settings_record.h"
#include "engine/fast/cpu_features.h"
#include "engine/fast/fast_bands.h"
#include "engine/render_driver.h"
#include "engine/render_pass.h"
#include "engine/render_setup.h"

namespace {

// The process's settings, not render state: made before renders start (by
// the environment, tools and tests) and only read by them.
FastPath Requested = FastPath::Auto;
int32_t ThreadSetting = 0;
int32_t TileRowsSetting = 0;
int32_t TileColumnsSetting = 0;
bool CentreRingsApart = true;
std::atomic<int64_t> FallbackBands{0};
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

// The processor's features are looked up once (cpu_features.h).
const FastKernels* ActiveKernels() {
    if (Override) return Override;
    return KernelsFor(Requested);
}

// Statistics for tests, counted over every context.
std::atomic<int64_t> KeptSoften{0}, KeptBlur{0}, KeptSharpen{0};

KeptTarget TargetOf(const FilterRun& run) {
    const WorkBuffers& buffers = run.context->buffers;
    return {run.source, run.width, run.height, run.bytesPerPixel, run.sourceStride,
            buffers.soft, buffers.colour};
}

// At a render's first band: its marks carry over only from the context's
// render just before it, when the preview said the source is the same.
void FollowRender(const FilterRun& run) {
    const RenderContext& context = *run.context;
    KeptResults& kept = FastState(run).kept;
    if (kept.serial == context.serial) return;
    const KeptTarget target = TargetOf(run);
    if (!context.followsOn || kept.serial + 1 != context.serial || !(target == kept.target)) {
        kept.soft = kept.blur = kept.sharpen = false;
    }
    // Only the dialog's small renders keep a copy of the blur.
    if (!RenderingForDialog(run)) {
        kept.blur = false;
        kept.blurCopy.Release();
    }
    kept.serial = context.serial;
    kept.target = target;
    kept.softening = kept.blurring = kept.sharpening = false;
    kept.blurKept = kept.sharpenKept = false;
}

// Passes 1 to 3 compute only while the kernel is stale and Preview is on.
bool Recomputes(const FilterRun& run) { return run.context->kernel.stale && !PreviewSwitchOff(run); }

// Before a band of passes 0 to 3: true when what the band would compute is
// kept, and the band is done.
bool BandKept(FilterRun& run, int32_t pass, int32_t begin) {
    if (pass > SharpenPass || !Recomputes(run)) return false;
    KeptResults& kept = FastState(run).kept;
    const BlurTable& blur = run.context->blur;
    const bool first = begin == 0;
    switch (pass) {
        case CopyPass:
            if (first && !kept.soft) {
                kept.softening = true;
                kept.softStamp = ++kept.stamps;
            }
            return false;  // the copy is always made; the band knows whether to soften
        case BlurRowsPass:
            if (first) {
                kept.blurKept = kept.soft && kept.blur && kept.blurFromSoft == kept.softStamp &&
                                kept.blurSize == blur.size && kept.blurStart == blur.start;
                if (kept.blurKept) {
                    ++KeptBlur;
                } else {
                    // The blur along rows overwrites the sharpened colour.
                    kept.blur = kept.sharpen = false;
                    kept.blurring = true;
                    kept.blurStamp = ++kept.stamps;
                    kept.blurFromSoft = kept.softStamp;
                }
            }
            return kept.blurKept;
        case BlurColumnsPass:
            if (kept.blurKept && first) {
                std::memcpy(BuffersOf(run).AnalysisBytes(), kept.blurCopy.Data(), size_t(run.width) * run.height * 3);
            }
            return kept.blurKept;
        case SharpenPass: {
            const int32_t* p = run.parameters;
            if (first) {
                kept.sharpenKept = kept.blurKept && kept.sharpen && kept.sharpenFromBlur == kept.blurStamp &&
                                   kept.sharpness == p[Sharpness] && kept.mode == p[Mode] && kept.angle == p[Angle];
                if (kept.sharpenKept) {
                    ++KeptSharpen;
                    run.context->kernel.inverted = p[Mode] == 0 ? 0 : 1;
                } else {
                    kept.sharpen = false;
                    kept.sharpening = true;
                }
            }
            return kept.sharpenKept;
        }
        default: return false;
    }
}

// After a band that ran: a stage whose pass has covered its last row
// without a stop now holds what it computed.
void BandDone(FilterRun& run, int32_t pass, int32_t end) {
    if (end != run.height || RenderStopRequested(run)) return;
    KeptResults& kept = FastState(run).kept;
    const BlurTable& blur = run.context->blur;
    switch (pass) {
        case CopyPass:
            if (kept.softening) kept.soft = true;
            kept.softening = false;
            break;
        case BlurColumnsPass:
            if (kept.blurring && RenderingForDialog(run)) {
                const size_t bytes = size_t(run.width) * run.height * 3;
                if (uint8_t* copy = kept.blurCopy.Reserve(int64_t(bytes))) {
                    std::memcpy(copy, BuffersOf(run).AnalysisBytes(), bytes);
                    kept.blur = true;
                    kept.blurSize = blur.size;
                    kept.blurStart = blur.start;
                }
            }
            kept.blurring = false;
            break;
        case SharpenPass:
            if (kept.sharpening) {
                kept.sharpen = true;
                kept.sharpenFromBlur = kept.blurStamp;
                kept.sharpness = run.parameters[Sharpness];
                kept.mode = run.parameters[Mode];
                kept.angle = run.parameters[Angle];
            }
            kept.sharpening = false;
            break;
        default: break;
    }
}

// Runs one band; false when the fast form cannot, before anything changed.
bool RunBandFast(FilterRun& run, int32_t pass, int32_t begin, int32_t end) {
    const FastKernels& kernels = *ActiveKernels();
    const KeptResults& kept = FastState(run).kept;
    if (pass == CopyPass) {
        const bool soften = Recomputes(run) && !kept.soft;
        if (begin == 0 && Recomputes(run) && kept.soft) ++KeptSoften;
        return CopyAndSoften(run, kernels, begin, end, soften);
    }
    if (PreviewSwitchOff(run)) return true;
    const bool stale = run.context->kernel.stale;
    switch (pass) {
        case BlurRowsPass: return !stale || BlurRows(run, kernels, begin, end);
        case BlurColumnsPass: return !stale || BlurColumns(run, kernels, begin, end);
        case SharpenPass: return !stale || Sharpen(run, kernels, begin, end);
        case AnalysisPass: return !stale || Analyse(run, kernels, begin, end);
        case ColourPass: return Colour(run, kernels, begin, end);
        default: return true;
    }
}

void FastRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    run.currentPass = pass;
    if (rowBegin >= rowEnd) return;
    if (!FastStateOf(run)) {
        // No memory for the engine's own state: the reference needs none.
        ++FallbackBands;
        ReferencePassEngine().runRows(run, pass, rowBegin, rowEnd);
        return;
    }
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
void FastEndRender(RenderContext& context) {
    if (!context.fast) return;
    context.fast->pool.Stop();
    ReleaseLargeBandScratch(*context.fast);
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

int64_t FastEngineFallbackBands() { return FallbackBands.load(); }

FastKeptPasses FastEngineKeptPasses() {
    FastKeptPasses counts;
    counts.soften = KeptSoften.load();
    counts.blur = KeptBlur.load();
    counts.sharpen = KeptSharpen.load();
    return counts;
}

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
