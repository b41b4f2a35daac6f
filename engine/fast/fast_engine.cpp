#include "engine/fast/fast_engine.h"

#include <cctype>
#include <cstdlib>
#include <thread>

#include "settings/settings_record.h"
#include "engine/fast/cpu_features.h"
#include "engine/fast/fast_bands.h"
#include "engine/render_setup.h"

namespace {

FastPath Requested = FastPath::Auto;
int32_t ThreadSetting = 0;
int32_t TileRowsSetting = 0;
int32_t TileColumnsSetting = 0;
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

// Runs one band; false when the fast form cannot, before anything changed.
bool RunBandFast(FilterRun& run, int32_t pass, int32_t begin, int32_t end) {
    const FastKernels& kernels = *ActiveKernels();
    if (pass == 0) return CopyAndSoften(run, kernels, begin, end);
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
    if (run.width > 0 && !RunBandFast(run, pass, rowBegin, rowEnd)) {
        ++FallbackBands;
        ReferencePassEngine().runRows(run, pass, rowBegin, rowEnd);
        return;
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

int64_t FastEngineFallbackBands() { return FallbackBands; }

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
