// What the fast engine's band functions share: the state each render
// context holds for it (the thread pool, per-thread scratch, what the
// previous render's passes left), how a band is split into tasks, and the
// band functions of the six passes. Internal to the fast engine
// (fast_engine.h is its interface).
//
// Each band function runs one pass over rows [begin, end) of the run's
// target with the given kernels and returns true; or returns false, having
// changed nothing, when a precondition of its kernels does not hold, and the
// engine then leaves the band to the reference.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/fast/simd_kernels.h"
#include "engine/fast/thread_pool.h"
#include "engine/render_context.h"
#include "settings/settings_record.h"

constexpr int32_t kMaxThreads = 64;

// A growable buffer, 64-byte aligned, that never throws.
class Scratch {
public:
    Scratch() = default;
    ~Scratch() { Release(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // At least `bytes` bytes, or null when memory runs out.
    uint8_t* Reserve(int64_t bytes) {
        if (bytes < 1) bytes = 1;
        if (bytes > capacity_) {
            Release();
            if (uint64_t(bytes) > uint64_t(SIZE_MAX) - 64) return nullptr;
            raw_ = static_cast<uint8_t*>(std::malloc(size_t(bytes) + 64));
            if (!raw_) return nullptr;
            capacity_ = bytes;
        }
        return Data();
    }
    uint8_t* Data() const {
        return raw_ ? reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw_) + 63) & ~uintptr_t(63)) : nullptr;
    }
    int64_t Capacity() const { return capacity_; }
    void Release() {
        std::free(raw_);
        raw_ = nullptr;
        capacity_ = 0;
    }

private:
    uint8_t* raw_ = nullptr;
    int64_t capacity_ = 0;
};

// Each worker's scratch; worker 0 is the calling thread.
struct WorkerScratch {
    Scratch line, sums, lines, luma, colour, analysis;
};

// What the dialog's renders keep from one to the next, besides the analysis
// that the kernel's stale flag keeps: the softened copy (the soft buffer),
// the blurred copy (a buffer of its own: the analysis overwrites the work
// buffer pass 2 leaves it in) and the sharpened colour and luminance shares
// (the colour buffer and the luminance buffers, which only pass 1
// overwrites). Each is marked with what it was computed from; a stamp names
// one computation, so that a later stage knows whether its input is still
// the one it used. A stage counts only once its pass has covered every row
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
    uint64_t serial = 0;  // the context's render these marks belong to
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

// The fast engine's part of a render context. The pool's helpers start
// within a render and end with it (endRender), so a context holds no thread
// between renders; two contexts rendering at once have a pool each.
struct FastEngineState {
    FastEngineState();
    ThreadPool pool;
    // Worker w's scratch; worker 0 is the calling thread.
    WorkerScratch workers[kMaxThreads];
    // The analysis tables shared by the workers of a band.
    Scratch tables;
    // A band's rows, shared by the workers of one pass.
    Scratch bandRows;
    // The colouring's tone lookup, filled at each colouring band.
    int32_t toneTable[kCurveSize];
    KeptResults kept;
};

// The run's context's fast state, made on first use; null when memory runs
// out.
FastEngineState* FastStateOf(const FilterRun& run);
// The same, for a run whose state is known to exist (inside a band).
inline FastEngineState& FastState(const FilterRun& run) { return *run.context->fast; }
inline ThreadPool& BandPool(const FilterRun& run) { return FastState(run).pool; }
inline WorkerScratch& BandScratch(const FilterRun& run, int32_t worker) { return FastState(run).workers[worker]; }
inline const WorkBuffers& BuffersOf(const FilterRun& run) { return run.context->buffers; }
// Frees what a large image needed; keeps what small ones need, for the
// dialog's next render.
void ReleaseLargeBandScratch(FastEngineState& state);

// The thread count and analysis tiling renders use now (fast_engine.cpp).
int32_t FastEngineThreads();
void FastEngineTiling(int32_t& tileRows, int32_t& tileColumns);
bool FastEngineCentreRingsApart();

// Threads worth using for a band of `pixels` pixels cut into `tasks` tasks.
int32_t ThreadsFor(const FilterRun& run, int64_t pixels, int32_t tasks);

inline int32_t RoundUp(int32_t value, int32_t step) { return (value + step - 1) / step * step; }
inline int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }
// Parameters the kernels take must lie within their stored 8-bit range.
inline bool InByteRange(int32_t value) { return value >= 0 && value <= 255; }

// Splits rows [begin, end) into about four tasks per thread.
struct RowSplit {
    int32_t begin, rowsPerTask, tasks, threads;
};

inline RowSplit SplitRows(const FilterRun& run, int32_t begin, int32_t end, int32_t width) {
    const int32_t rows = end - begin;
    const int64_t pixels = int64_t(rows) * width;
    int32_t threads = ThreadsFor(run, pixels, rows);
    int32_t rowsPerTask = threads > 1 ? (rows + 4 * threads - 1) / (4 * threads) : rows;
    if (rowsPerTask < 1) rowsPerTask = 1;
    const int32_t tasks = (rows + rowsPerTask - 1) / rowsPerTask;
    if (threads > tasks) threads = tasks;
    return {begin, rowsPerTask, tasks, threads};
}

template <typename RowBody>
void ForEachRow(const FilterRun& run, int32_t begin, int32_t end, int32_t width, RowBody& rowBody) {
    const RowSplit split = SplitRows(run, begin, end, width);
    auto task = [&](int32_t index, int32_t /*worker*/) {
        const int32_t first = split.begin + index * split.rowsPerTask;
        const int32_t last = first + split.rowsPerTask < end ? first + split.rowsPerTask : end;
        for (int32_t row = first; row < last; ++row) rowBody(row);
    };
    RunTasks(BandPool(run), split.threads, split.tasks, task);
}

// Pass 0: copy, and soften when asked.
bool CopyAndSoften(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end, bool soften);
// Passes 1 and 2: the blur along rows, then along the columns.
bool BlurRows(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end);
bool BlurColumns(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end);
// Pass 3: sharpen and split the luminance.
bool Sharpen(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end);
// Pass 4: the direction analysis, in tiles.
bool Analyse(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end);
// Pass 5: colour, tone, Mix and mask.
bool Colour(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end);
