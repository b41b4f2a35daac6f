// What the fast engine's band functions share: per-thread scratch, the
// thread pool, how a band is split into tasks, and the band functions of the
// six passes. Internal to the fast engine (fast_engine.h is its interface).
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
#include "engine/work_buffers.h"

struct FilterRun;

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

// The pool, worker `worker`'s scratch, and the analysis tables shared by the
// workers of a band.
ThreadPool& BandPool();
WorkerScratch& BandScratch(int32_t worker);
Scratch& AnalysisTableScratch();
// A band's rows, shared by the workers of one pass.
Scratch& SharedBandScratch();
// Frees what a large image needed; keeps what small ones need, for the
// dialog's next render.
void ReleaseLargeBandScratch();

// The thread count and analysis tiling renders use now (fast_engine.cpp).
int32_t FastEngineThreads();
void FastEngineTiling(int32_t& tileRows, int32_t& tileColumns);
bool FastEngineCentreRingsApart();

// Threads worth using for a band of `pixels` pixels cut into `tasks` tasks.
int32_t ThreadsFor(int64_t pixels, int32_t tasks);

inline int32_t RoundUp(int32_t value, int32_t step) { return (value + step - 1) / step * step; }
inline int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }
// Parameters the kernels take must lie within their stored 8-bit range.
inline bool InByteRange(int32_t value) { return value >= 0 && value <= 255; }

inline uint8_t* ColourBytes() { return reinterpret_cast<uint8_t*>(ColourBuffer); }
inline uint8_t* AnalysisBytes() { return reinterpret_cast<uint8_t*>(AnalysisBuffer); }

// Splits rows [begin, end) into about four tasks per thread.
struct RowSplit {
    int32_t begin, rowsPerTask, tasks, threads;
};

inline RowSplit SplitRows(int32_t begin, int32_t end, int32_t width) {
    const int32_t rows = end - begin;
    const int64_t pixels = int64_t(rows) * width;
    int32_t threads = ThreadsFor(pixels, rows);
    int32_t rowsPerTask = threads > 1 ? (rows + 4 * threads - 1) / (4 * threads) : rows;
    if (rowsPerTask < 1) rowsPerTask = 1;
    const int32_t tasks = (rows + rowsPerTask - 1) / rowsPerTask;
    if (threads > tasks) threads = tasks;
    return {begin, rowsPerTask, tasks, threads};
}

template <typename RowBody>
void ForEachRow(int32_t begin, int32_t end, int32_t width, RowBody& rowBody) {
    const RowSplit split = SplitRows(begin, end, width);
    auto task = [&](int32_t index, int32_t /*worker*/) {
        const int32_t first = split.begin + index * split.rowsPerTask;
        const int32_t last = first + split.rowsPerTask < end ? first + split.rowsPerTask : end;
        for (int32_t row = first; row < last; ++row) rowBody(row);
    };
    RunTasks(BandPool(), split.threads, split.tasks, task);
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
