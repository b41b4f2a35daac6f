/*
 * Renders bands of image rows pass by pass with vector kernels and a thread pool, and hands a band
 * to the reference engine when a check fails. FastRunRows calls RunBandFast, which selects
 * copying, the two blurs, sharpening, analysis or colouring. Passes exchange data through shared
 * work buffers, some of them reused for a second purpose, so a pass must have covered the whole
 * image before the next begins. When Kernel.stale is zero, passes 1 to 4 are skipped and the kept
 * analysis is coloured again. Pool, scratch and settings are file-level, so renders must not
 * overlap.
 */
#include "plugin/engine/fast_engine.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "plugin/dialog/settings_record.h"
#include "plugin/engine/cpu_features.h"
#include "plugin/engine/render_setup.h"
#include "plugin/engine/simd_kernels.h"
#include "plugin/engine/thread_pool.h"
#include "plugin/engine/work_buffers.h"

namespace {

constexpr int32_t kMaxThreads = 64;
// Bands smaller than this many pixels run on the calling thread: waking the
// helpers would cost more than it saves.
constexpr int64_t kPixelsWorthSharing = 8192;
// The luminance a tile's rays can reach should stay in a core's L2 cache.
constexpr int64_t kLumaTileBudget = 512 * 1024;
constexpr int32_t kDefaultTileRows = 32;
// Per buffer, what a thread's scratch may keep between renders.
constexpr int64_t kScratchKeptBytes = 1 << 20;

FastPath Requested = FastPath::Auto;
// In this and the two tiling settings 0 lets the engine choose; the setters turn negative values
// into 0.
int32_t ThreadSetting = 0;
int32_t TileRowsSetting = 0;
int32_t TileColumnsSetting = 0;
// Counts the bands that went to the reference engine, so callers can tell whether the fast form
// really ran.
int64_t FallbackBands = 0;

// Null means that the processor lacks the requested instruction set. Auto leaves the switch and
// takes the widest set present, with SSE2 as the floor, so it does not return null.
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
    static FastPath cachedFor = FastPath::Auto;
    static const FastKernels* cached = nullptr;
    // The cache remembers the request it was made for, so a later SetFastPath takes effect with
    // the next band.
    if (!cached || cachedFor != Requested) {
        cached = KernelsFor(Requested);
        cachedFor = Requested;
    }
    return cached;
}

// A growable buffer, 64-byte aligned, that never throws.
class Scratch {
public:
    Scratch() = default;
    ~Scratch() { Release(); }
    // A copy would free the same memory twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // At least `bytes` bytes, or null when memory runs out.
    uint8_t* Reserve(int64_t bytes) {
        // Zero bytes still yield a real pointer, so null can only mean that memory ran out.
        if (bytes < 1) bytes = 1;
        if (bytes > capacity_) {
            // Growing discards the old contents, so a buffer must be reserved before it is filled.
            // Releasing first also keeps the old and new blocks from existing together.
            Release();
            // Adding the 64 spare bytes must not wrap around where size_t has 32 bits.
            if (uint64_t(bytes) > uint64_t(SIZE_MAX) - 64) return nullptr;
            raw_ = static_cast<uint8_t*>(std::malloc(size_t(bytes) + 64));
            if (!raw_) return nullptr;
            capacity_ = bytes;
        }
        return Data();
    }
    uint8_t* Data() const {
        // Rounds up to the next multiple of 64, for which Reserve added the spare bytes: a block
        // at 0x1010 is used from 0x1040, 48 bytes in.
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
    // The first three serve the blur passes and the last three the analysis. Their contents do not
    // carry over from one task to the next.
    Scratch line, sums, lines, luma, colour, analysis;
};

ThreadPool Pool;
// Indexed by the worker number that RunTasks passes to a task. The thread count is capped at
// kMaxThreads wherever it is set or detected, which keeps the index in range.
WorkerScratch Workers[kMaxThreads];
// The analysis tables, shared read-only by the workers of a band.
Scratch Tables;

int32_t ResolvedThreads() {
    if (ThreadSetting > 0) return ThreadSetting;
    const unsigned processors = std::thread::hardware_concurrency();
    // The library may answer 0 when the count is unknown; the calling thread alone then does the
    // work.
    if (processors == 0) return 1;
    return processors > unsigned(kMaxThreads) ? kMaxThreads : int32_t(processors);
}

// A band of 100 x 80 pixels is 8000, below the limit, and stays on one thread. Above it there are
// no more threads than tasks.
int32_t ThreadsFor(int64_t pixels, int32_t tasks) {
    if (pixels < kPixelsWorthSharing) return 1;
    const int32_t threads = ResolvedThreads();
    return tasks < threads ? tasks : threads;
}

// For values of at least 0 and a positive step: 33 in steps of 16 gives 48.
int32_t RoundUp(int32_t value, int32_t step) { return (value + step - 1) / step * step; }
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Parameters outside this range make a pass return false, which sends the band to the reference.
bool InByteRange(int32_t value) { return value >= 0 && value <= 255; }

uint8_t* ColourBytes() { return reinterpret_cast<uint8_t*>(ColourBuffer); }
uint8_t* AnalysisBytes() { return reinterpret_cast<uint8_t*>(AnalysisBuffer); }

// Splits rows [begin, end) into about four tasks per thread.
struct RowSplit {
    int32_t begin, rowsPerTask, tasks, threads;
};

// With 8 threads, 100 rows of 1000 pixels give 4 rows per task and 25 tasks. Several tasks per
// thread even out rows of unequal cost, while a single thread gets the whole band as one task.
RowSplit SplitRows(int32_t begin, int32_t end, int32_t width) {
    const int32_t rows = end - begin;
    const int64_t pixels = int64_t(rows) * width;
    int32_t threads = ThreadsFor(pixels, rows);
    int32_t rowsPerTask = threads > 1 ? (rows + 4 * threads - 1) / (4 * threads) : rows;
    if (rowsPerTask < 1) rowsPerTask = 1;
    const int32_t tasks = (rows + rowsPerTask - 1) / rowsPerTask;
    if (threads > tasks) threads = tasks;
    return {begin, rowsPerTask, tasks, threads};
}

// rowBody runs on several threads at once for different rows, so it may write only what belongs to
// its own row.
template <typename RowBody>
void ForEachRow(int32_t begin, int32_t end, int32_t width, RowBody& rowBody) {
    const RowSplit split = SplitRows(begin, end, width);
    auto task = [&](int32_t index, int32_t /*worker*/) {
        const int32_t first = split.begin + index * split.rowsPerTask;
        // The last task may be shorter: its end is cut at the end of the band.
        const int32_t last = first + split.rowsPerTask < end ? first + split.rowsPerTask : end;
        for (int32_t row = first; row < last; ++row) rowBody(row);
    };
    RunTasks(Pool, split.threads, split.tasks, task);
}

// ------------------------------------------------------------ pass 0

bool CopyAndSoften(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    const int32_t P = run.bytesPerPixel;
    // The kernels need three colour bytes per pixel. The check precedes any write, so the
    // reference finds the band untouched.
    if (P < 3) return false;
    const int32_t W = run.width;
    // The softened copy feeds passes 1 to 3, so it is needed only when those will run.
    const bool soften = !PreviewSwitchOff(run) && Kernel.stale;
    auto row = [&](int32_t r) {
        const uint8_t* source = run.source + int64_t(r) * run.sourceStride;
        uint8_t* destination = run.destination + int64_t(r) * run.destinationStride;
        if (P <= 4) {
            // memmove stays defined if the source and destination rows overlap.
            std::memmove(destination, source, size_t(W) * P);
        } else {
            // Only the first four bytes of a pixel are the render's.
            for (int32_t c = 0; c < W; ++c) std::memmove(destination + int64_t(c) * P, source + int64_t(c) * P, 4);
        }
        if (soften) kernels.softenRow(source, P, W, SoftBuffer + int64_t(r) * W * 3);
    };
    ForEachRow(begin, end, W, row);
    return true;
}

// ------------------------------------------------------------ passes 1, 2

// The blur table folded around its centre: weight[d] for offsets +d and -d.
struct FoldedBlur {
    // The reach can equal kBlurTableCentre, so there are that many offsets, the centre itself, and
    // one closing zero.
    int16_t weight[kBlurTableCentre + 2];
    int32_t cumulative[kBlurTableCentre + 1];  // weight[0] + ... + weight[t]
    int32_t reach;
};

// False when the table is not symmetric or a weight is outside 0 to 32767, because folding keeps
// one int16 for both sides.
bool FoldBlur(FoldedBlur& folded) {
    const int32_t reach = kBlurTableCentre - Blur.start;
    if (reach < 0 || reach > kBlurTableCentre || Blur.end != kBlurTableSize - Blur.start) return false;
    int64_t total = 0;
    for (int32_t d = 0; d <= reach; ++d) {
        const int32_t w = Blur.weight[kBlurTableCentre + d];
        if (w < 0 || w > 32767 || Blur.weight[kBlurTableCentre - d] != w) return false;
        folded.weight[d] = int16_t(w);
        total += w;
        folded.cumulative[d] = int32_t(total);
    }
    // Every sum of weighted bytes and its divisor fit an int32.
    if (total * 2 * 255 + 1 > INT32_MAX) return false;
    folded.weight[reach + 1] = 0;
    folded.reach = reach;
    return true;
}

// 1 plus the weights of the taps of `pixel` that fall inside a line of
// `length` pixels.
int32_t UsedWeights(const FoldedBlur& f, int32_t pixel, int32_t length) {
    // The centre is in both partial sums, so it is subtracted once. With weights 4, 2, 1 the sums
    // are 4, 6, 7: pixel 0 of a long line gets 1 + 4 + 7 - 4 = 8, an interior pixel 1 + 7 + 7 - 4
    // = 11. The extra 1 keeps the divisor above zero.
    const int32_t before = pixel < f.reach ? pixel : f.reach;
    const int32_t after = length - 1 - pixel < f.reach ? length - 1 - pixel : f.reach;
    return 1 + f.cumulative[before] + f.cumulative[after] - f.weight[0];
}

// Bytes of zeros around a line: the taps' reach plus the kernels' overreach.
int64_t LinePadding(const FoldedBlur& f) { return int64_t(3) * (f.reach + 2) + 192; }

// Blurs pixels [first, last) of a line of `length` 3-byte pixels (already
// copied into `line` between its paddings) into out[3 * pixel + k].
void BlurLineToBytes(const FastKernels& kernels, const FoldedBlur& f, const uint8_t* line, int32_t length,
                     int32_t first, int32_t last, int32_t* sums, uint8_t* out) {
    // sums starts at pixel first, while out is indexed from pixel 0 of the line. Taps beyond the
    // ends read the zero padding and add nothing, which the smaller divisors make up for.
    kernels.blurLine(line, first, last, f.weight, f.reach, sums);
    // Pixels whose taps all fall inside share one divisor.
    int32_t interiorBegin = f.reach > first ? f.reach : first;
    // For 10 pixels and reach 3 the interior is 3 to 6. For 4 pixels it would end at 1, before it
    // begins, so the next line makes it empty and the two edge loops share the line as 0 to 2 and
    // 3.
    int32_t interiorEnd = length - f.reach < last ? length - f.reach : last;
    if (interiorEnd < interiorBegin) interiorEnd = interiorBegin;
    // The range ends before the interior starts, so the first edge loop takes it whole.
    if (interiorBegin > last) interiorBegin = interiorEnd = last;
    for (int32_t p = first; p < interiorBegin; ++p) {
        const int32_t divisor = UsedWeights(f, p, length);
        for (int k = 0; k < 3; ++k) out[3 * p + k] = uint8_t(sums[3 * (p - first) + k] / divisor);
    }
    if (interiorEnd > interiorBegin) {
        kernels.divideToBytes(sums + 3 * (interiorBegin - first), 3 * (interiorEnd - interiorBegin),
                              UsedWeights(f, interiorBegin, length), out + 3 * interiorBegin);
    }
    for (int32_t p = interiorEnd; p < last; ++p) {
        const int32_t divisor = UsedWeights(f, p, length);
        for (int k = 0; k < 3; ++k) out[3 * p + k] = uint8_t(sums[3 * (p - first) + k] / divisor);
    }
}

// A zero-padded copy of `bytes` bytes into the worker's line scratch;
// returns byte 0 of the line, or null when memory runs out.
uint8_t* PaddedLine(Scratch& scratch, const FoldedBlur& f, int64_t bytes) {
    const int64_t pad = LinePadding(f);
    // The caller fills the middle; just the two paddings are cleared here. They must be zero again
    // for each line length, since the scratch may hold an older, longer line.
    uint8_t* line = scratch.Reserve(bytes + 2 * pad);
    if (!line) return nullptr;
    std::memset(line, 0, size_t(pad));
    std::memset(line + pad + bytes, 0, size_t(pad));
    return line + pad;
}

// Blurs the softened rows and leaves them as bytes in ColourBuffer, transposed. BlurColumns needs
// full columns, so it has to wait until this pass has covered the whole image.
bool BlurRows(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    FoldedBlur f;
    if (!FoldBlur(f)) return false;
    const int32_t W = run.width, H = run.height;
    const RowSplit split = SplitRows(begin, end, W);
    // Reserve every worker's scratch before any work, so that running out of
    // memory leaves the band to the reference.
    const int64_t lineBytes = int64_t(3) * W;
    for (int32_t w = 0; w < split.threads; ++w) {
        // sums holds one int32 per colour byte plus 64 spare entries; lines holds a task's blurred
        // rows until they are transposed.
        if (!PaddedLine(Workers[w].line, f, lineBytes) || !Workers[w].sums.Reserve((lineBytes + 64) * 4) ||
            !Workers[w].lines.Reserve(lineBytes * split.rowsPerTask)) {
            return false;
        }
    }
    auto task = [&](int32_t index, int32_t worker) {
        const int32_t first = split.begin + index * split.rowsPerTask;
        const int32_t last = first + split.rowsPerTask < end ? first + split.rowsPerTask : end;
        WorkerScratch& s = Workers[worker];
        // Already reserved at this size above, so this call allocates nothing and cannot fail
        // inside a task; it just clears the paddings.
        uint8_t* line = PaddedLine(s.line, f, lineBytes);
        int32_t* sums = reinterpret_cast<int32_t*>(s.sums.Data());
        uint8_t* rows = s.lines.Data();
        for (int32_t r = first; r < last; ++r) {
            std::memcpy(line, SoftBuffer + int64_t(r) * lineBytes, size_t(lineBytes));
            BlurLineToBytes(kernels, f, line, W, 0, W, sums, rows + int64_t(r - first) * lineBytes);
        }
        // Written transposed, column after column, so that the vertical pass
        // reads each column contiguously.
        const int32_t count = last - first;
        for (int32_t c = 0; c < W; ++c) {
            // Pixel (row r, column c) goes to place c * H + r: in a 4 x 3 image row 1, column 2
            // goes to 7. Tasks own different rows, so they write different places in each column.
            uint8_t* out = ColourBytes() + (int64_t(c) * H + first) * 3;
            const uint8_t* in = rows + int64_t(c) * 3;
            for (int32_t i = 0; i < count; ++i, out += 3, in += lineBytes) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    };
    RunTasks(Pool, split.threads, split.tasks, task);
    return true;
}

// The band's pixels n = row * W + col, read as pixels of the transposed
// image (column n / H, row n % H).
bool BlurColumns(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    FoldedBlur f;
    if (!FoldBlur(f)) return false;
    const int32_t W = run.width, H = run.height;
    // With W = 4 and H = 3, the band of row 1 is the pixels 4 to 7, which in the transposed image
    // lie in columns 1 and 2. The bands together still cover each pixel once.
    const int64_t n0 = int64_t(begin) * W, n1 = int64_t(end) * W;
    const int32_t firstColumn = int32_t(n0 / H), lastColumn = int32_t((n1 - 1) / H);
    const int32_t columns = lastColumn - firstColumn + 1;
    int32_t threads = ThreadsFor(n1 - n0, columns);
    int32_t perTask = threads > 1 ? (columns + 4 * threads - 1) / (4 * threads) : columns;
    // The limit also bounds the scratch, which holds perTask whole columns.
    if (perTask > 16) perTask = 16;
    if (perTask < 1) perTask = 1;
    const int32_t tasks = (columns + perTask - 1) / perTask;
    if (threads > tasks) threads = tasks;

    const int64_t columnBytes = int64_t(3) * H;
    for (int32_t w = 0; w < threads; ++w) {
        if (!PaddedLine(Workers[w].line, f, columnBytes) || !Workers[w].sums.Reserve((columnBytes + 64) * 4) ||
            !Workers[w].lines.Reserve(columnBytes * perTask)) {
            return false;
        }
    }
    // The part of column c inside the band. For pixels 4 to 7 with H = 3, column 1 starts at 3 and
    // gives rows 1 to 2, and column 2 starts at 6 and gives rows 0 to 1. Columns between the first
    // and last are complete.
    auto rowsOf = [&](int32_t c, int32_t& first, int32_t& last) {
        const int64_t start = int64_t(c) * H;
        first = n0 > start ? int32_t(n0 - start) : 0;
        last = n1 - start < H ? int32_t(n1 - start) : H;
    };
    auto task = [&](int32_t index, int32_t worker) {
        const int32_t c0 = firstColumn + index * perTask;
        const int32_t c1 = c0 + perTask < lastColumn + 1 ? c0 + perTask : lastColumn + 1;
        WorkerScratch& s = Workers[worker];
        uint8_t* line = PaddedLine(s.line, f, columnBytes);
        int32_t* sums = reinterpret_cast<int32_t*>(s.sums.Data());
        uint8_t* blurred = s.lines.Data();
        int32_t lowest = H, highest = 0;
        for (int32_t c = c0; c < c1; ++c) {
            int32_t first, last;
            rowsOf(c, first, last);
            if (first < lowest) lowest = first;
            if (last > highest) highest = last;
            // The whole column is copied even if a part of it is written, because the taps read
            // beyond that part.
            std::memcpy(line, ColourBytes() + int64_t(c) * columnBytes, size_t(columnBytes));
            BlurLineToBytes(kernels, f, line, H, first, last, sums, blurred + int64_t(c - c0) * columnBytes);
        }
        // Row-major again: the columns of this task are neighbours in a row.
        for (int32_t r = lowest; r < highest; ++r) {
            for (int32_t c = c0; c < c1; ++c) {
                int32_t first, last;
                rowsOf(c, first, last);
                // The band's first and last columns may be partial, and their remaining rows
                // belong to other bands.
                if (r < first || r >= last) continue;
                const uint8_t* in = blurred + int64_t(c - c0) * columnBytes + int64_t(r) * 3;
                uint8_t* out = AnalysisBytes() + (int64_t(r) * W + c) * 3;
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    };
    RunTasks(Pool, threads, tasks, task);
    return true;
}

// ------------------------------------------------------------ pass 3

bool Sharpen(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    const int32_t* p = run.parameters;
    // Checked before the settings are built, so a band with odd parameters is left whole to the
    // reference.
    if (!InByteRange(p[Sharpness]) || !InByteRange(p[Angle]) || !InByteRange(p[Mode])) return false;
    const SharpenSettings settings = {p[Sharpness], p[Mode], p[Angle]};
    const int32_t W = run.width;
    auto row = [&](int32_t r) {
        const int64_t idx = int64_t(r) * W;
        // Reads the softened and blurred bytes and overwrites ColourBuffer, where BlurRows had put
        // its transposed result. BlurColumns must therefore be finished with the whole image
        // first.
        kernels.sharpenRow(SoftBuffer + idx * 3, AnalysisBytes() + idx * 3, W, settings, ColourBuffer + idx * 3,
                           PlusLumaBuffer + idx, MinusLumaBuffer + idx);
    };
    ForEachRow(begin, end, W, row);
    // PlanAnalysis copies this flag into its tables, so it has to be set before pass 4.
    Kernel.inverted = settings.mode == 0 ? 0 : 1;
    return true;
}

// ------------------------------------------------------------ pass 4

// The analysis tables for one band, laid out as AnalysisKernelTables wants
// them, for both views: the work buffers and a scratch tile.
struct AnalysisPlan {
    // The two views share weights and differ in their offsets: direct counts in image rows of W
    // pixels, scratch in rows of scratchStride pixels.
    AnalysisKernelTables direct;
    AnalysisKernelTables scratch;
    int32_t reach;  // the largest row or column offset of any sample
    int32_t tileRows, tileColumns, scratchStride, scratchRows;
};

// Checks that the analysis fits the kernels' integer ranges, chooses the tile size and builds the
// offset tables in Tables. False leaves the band to the reference.
bool PlanAnalysis(const FilterRun& run, const FastKernels& kernels, int32_t bandRows, AnalysisPlan& plan) {
    const int32_t W = run.width, H = run.height;
    const int32_t D = Kernel.directionCount;
    // The sample offsets belong to a kernel prepared for one image size.
    if (Kernel.width != W || Kernel.height != H) return false;
    if (D != 32 && D != 64) return false;
    // Entries are stored ring after ring with D directions each, so entry k * D + j is ring k in
    // direction j.
    if (Kernel.entryCount < 0 || Kernel.entryCount % D != 0) return false;
    const int32_t rings = Kernel.entryCount / D;
    if (rings > Kernel.ringCount || rings > kMaxKernelRings) return false;
    const int32_t angle = run.parameters[Angle];
    if (!InByteRange(angle)) return false;

    int64_t weightSum = 0;
    int32_t reach = 0;
    for (int32_t k = 0; k < rings; ++k) {
        const int32_t w = Kernel.ringWeight[k];
        if (w < 0 || w > 32767) return false;
        weightSum += w;
        for (int32_t j = 0; j < D; ++j) {
            const int32_t e = k * D + j;
            const int32_t dr = Kernel.rowOffset[e] < 0 ? -Kernel.rowOffset[e] : Kernel.rowOffset[e];
            const int32_t dc = Kernel.columnOffset[e] < 0 ? -Kernel.columnOffset[e] : Kernel.columnOffset[e];
            if (dr > reach) reach = dr;
            if (dc > reach) reach = dc;
        }
    }
    if (reach > 4096) return false;
    // The kernels keep ray sums in int32 lanes and order them by sum * 64 +
    // direction: bound them from the shares' ranges. With Angle within
    // 0..100 both shares lie in 0..12288 and the sums are not negative.
    const int64_t forwardMax = int64_t(12288) * angle / 100;
    const int64_t backwardMin = angle > 100 ? -int64_t(12288) * (angle - 100) / 100 - 1 : 0;
    const int64_t sampleHigh = forwardMax + (angle < 100 ? int64_t(12288) * (100 - angle) / 100 : 0);
    const int64_t accHigh = weightSum * sampleHigh, accLow = weightSum * backwardMin;
    const int64_t accMagnitude = accHigh > -accLow ? accHigh : -accLow;
    // Leaves room for sum * 64 + direction. With samples up to 12288 the ring weights may add up
    // to 2730: 2730 * 12288 * 64 + 63 still fits an int32, and 2731 does not.
    if (accMagnitude * 64 + 63 > INT32_MAX) return false;
    // The spread summed over the directions has to fit as well.
    if (int64_t(D) * (accHigh - accLow) > INT32_MAX) return false;
    if (weightSum * 2 * 16 * 255 > INT32_MAX) return false;

    // Tiles: at most 32 rows; as wide as the cache allows, but narrow enough
    // to give every thread a few.
    const int32_t block = kernels.blockColumns;
    int32_t tileRows = TileRowsSetting > 0 ? TileRowsSetting : kDefaultTileRows;
    // A tile cannot be taller than the band, or it would work on rows of another one.
    if (tileRows > bandRows) tileRows = bandRows;
    int32_t tileColumns = TileColumnsSetting;
    if (tileColumns <= 0) {
        // Each place takes 4 bytes, two int16 luminances, and the reach is added on both sides.
        // With 32 rows and reach 20, 524288 / (4 * 72) - 40 gives 1780 columns, and blocks of 16
        // cut that to 1776.
        const int64_t fit = kLumaTileBudget / (4 * (int64_t(tileRows) + 2 * reach)) - 2 * reach;
        tileColumns = fit < block ? block : int32_t(fit > W ? RoundUp(W, block) : fit / block * block);
        const int32_t threads = ResolvedThreads();
        const int32_t tileBands = (bandRows + tileRows - 1) / tileRows;
        // Halves the width until there are three tiles per thread or one block is left. With W =
        // 1000, 4 tile bands, 8 threads and blocks of 16, 1008 becomes 512, 256 and 128, where 4 *
        // 8 = 32 tiles pass the 24 wanted.
        while (tileColumns > block && int64_t(tileBands) * ((W + tileColumns - 1) / tileColumns) < 3 * threads) {
            tileColumns = (tileColumns / 2 + block - 1) / block * block;
        }
    }
    plan.tileRows = tileRows;
    plan.tileColumns = tileColumns;
    plan.reach = reach;
    // Room for whole blocks, the kernel's overread and the reach on both sides, so samples of a
    // border tile stay inside the scratch.
    plan.scratchStride = RoundUp(tileColumns, block) + kernels.blockOverread + 2 * reach;
    plan.scratchRows = RoundUp(tileRows, kernels.blockRows) + 2 * reach;

    const int32_t pairs = (rings + 1) / 2;
    const int32_t perDirection = 2 * pairs;
    const int64_t entries = int64_t(D) * perDirection;
    // One block of int32 holds the four offset tables, the weight pairs and some spare entries. It
    // is built before the tasks start, and they merely read it.
    int32_t* tables = reinterpret_cast<int32_t*>(Tables.Reserve((4 * entries + pairs + 16) * 4));
    if (!tables) return false;
    int32_t* lumaDirect = tables;
    int32_t* colourDirect = lumaDirect + entries;
    int32_t* lumaScratch = colourDirect + entries;
    int32_t* colourScratch = lumaScratch + entries;
    int32_t* weightPairs = colourScratch + entries;
    for (int32_t j = 0; j < D; ++j) {
        for (int32_t k = 0; k < perDirection; ++k) {
            // An odd ring count repeats the last ring, with weight 0.
            const int32_t e = (k < rings ? k : rings - 1) * D + j;
            const int64_t at = int64_t(j) * perDirection + k;
            const int32_t dr = Kernel.rowOffset[e], dc = Kernel.columnOffset[e];
            lumaDirect[at] = int32_t(int64_t(dr) * W + dc);
            // Colour offsets are in bytes: a pixel is three int16 values, hence 6.
            colourDirect[at] = int32_t((int64_t(dr) * W + dc) * 6);
            lumaScratch[at] = dr * plan.scratchStride + dc;
            colourScratch[at] = (dr * plan.scratchStride + dc) * 6;
        }
    }
    for (int32_t p = 0; p < pairs; ++p) {
        const int32_t w0 = Kernel.ringWeight[2 * p];
        const int32_t w1 = 2 * p + 1 < rings ? Kernel.ringWeight[2 * p + 1] : 0;
        // Two weights share one int32, the even ring in the low half: 3 and 5 become 5 * 65536 + 3
        // = 327683. Weights were checked to be at most 32767, so both halves stay positive as
        // int16.
        weightPairs[p] = int32_t(uint32_t(w0) | (uint32_t(w1) << 16));
    }
    // (A pixel's linear offsets must fit an int32 too.)
    if (int64_t(reach + 1) * W * 6 > INT32_MAX) return false;

    AnalysisKernelTables common{};
    common.directions = D;
    common.ringPairs = pairs;
    common.weightPairs = weightPairs;
    common.colourWeightSum = weightSum < 1 ? 1 : int32_t(weightSum);
    common.inverted = Kernel.inverted;
    plan.direct = common;
    plan.direct.lumaOffsets = lumaDirect;
    plan.direct.colourOffsets = colourDirect;
    plan.scratch = common;
    plan.scratch.lumaOffsets = lumaScratch;
    plan.scratch.colourOffsets = colourScratch;
    return true;
}

// Copies the tile's reach into the worker's scratch with every coordinate
// clamped into the image, which is what the border pixels' samples read.
void FillScratchTile(const FilterRun& run, const AnalysisPlan& plan, int32_t r0, int32_t rows, int32_t c0,
                     int32_t columns, int16_t* plus, int16_t* minus, int16_t* colour) {
    const int32_t W = run.width, H = run.height;
    const int32_t stride = plan.scratchStride;
    const int32_t width = columns + 2 * plan.reach;
    const int32_t left = c0 - plan.reach;
    // Columns of the scratch row that come from inside the image.
    const int32_t insideBegin = Clamp(-left, 0, width);
    const int32_t insideEnd = Clamp(W - left, insideBegin, width);
    for (int32_t sr = 0; sr < rows + 2 * plan.reach; ++sr) {
        // Rows above or below the image repeat its first or last row.
        const int64_t source = int64_t(Clamp(r0 - plan.reach + sr, 0, H - 1)) * W;
        const int16_t* plusRow = PlusLumaBuffer + source;
        const int16_t* minusRow = MinusLumaBuffer + source;
        const int16_t* colourRow = ColourBuffer + source * 3;
        int16_t* p = plus + int64_t(sr) * stride;
        int16_t* m = minus + int64_t(sr) * stride;
        int16_t* c = colour + int64_t(sr) * stride * 3;
        for (int32_t x = 0; x < insideBegin; ++x) {
            p[x] = plusRow[0];
            m[x] = minusRow[0];
        }
        if (insideEnd > insideBegin) {
            std::memcpy(p + insideBegin, plusRow + left + insideBegin, size_t(insideEnd - insideBegin) * 2);
            std::memcpy(m + insideBegin, minusRow + left + insideBegin, size_t(insideEnd - insideBegin) * 2);
        }
        for (int32_t x = insideEnd; x < width; ++x) {
            p[x] = plusRow[W - 1];
            m[x] = minusRow[W - 1];
        }
        for (int32_t x = 0; x < insideBegin; ++x) std::memcpy(c + 3 * x, colourRow, 6);
        if (insideEnd > insideBegin) {
            std::memcpy(c + 3 * insideBegin, colourRow + int64_t(left + insideBegin) * 3,
                        size_t(insideEnd - insideBegin) * 6);
        }
        for (int32_t x = insideEnd; x < width; ++x) std::memcpy(c + 3 * x, colourRow + int64_t(W - 1) * 3, 6);
    }
}

// Plans the band, cuts it into tiles and finds the strongest value along the way. All memory is
// reserved before the first tile, so a failure leaves the buffers unchanged for the reference.
bool Analyse(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    AnalysisPlan plan;
    if (!PlanAnalysis(run, kernels, end - begin, plan)) return false;
    const int32_t W = run.width, H = run.height;
    const int32_t block = kernels.blockColumns;
    const int32_t tileBands = (end - begin + plan.tileRows - 1) / plan.tileRows;
    const int32_t strips = (W + plan.tileColumns - 1) / plan.tileColumns;
    const int32_t tasks = tileBands * strips;
    // A pixel costs far more here than in the other passes, so the count is scaled by 64 and
    // sharing starts at 128 pixels.
    const int32_t threads = ThreadsFor(int64_t(end - begin) * W * 64, tasks);

    const int64_t scratchPixels = int64_t(plan.scratchRows) * plan.scratchStride;
    for (int32_t w = 0; w < threads; ++w) {
        // luma holds two int16 planes, hence 4 bytes per place, and colour three int16 values,
        // hence 6.
        if (!Workers[w].luma.Reserve(scratchPixels * 4 + 64) || !Workers[w].colour.Reserve(scratchPixels * 6 + 64) ||
            !Workers[w].analysis.Reserve(kernels.analysisScratchBytes(plan.tileColumns))) {
            return false;
        }
    }
    // One slot per worker, so the maximum needs no lock while the tasks run.
    int32_t strongest[kMaxThreads] = {};
    auto task = [&](int32_t index, int32_t worker) {
        // Tiles are numbered along the strips first: with 3 strips, task 7 is tile band 2, strip
        // 1.
        const int32_t r0 = begin + (index / strips) * plan.tileRows;
        const int32_t r1 = r0 + plan.tileRows < end ? r0 + plan.tileRows : end;
        const int32_t c0 = (index % strips) * plan.tileColumns;
        const int32_t c1 = c0 + plan.tileColumns < W ? c0 + plan.tileColumns : W;
        const int32_t rounded = RoundUp(c1 - c0, block);
        const int32_t roundedRows = RoundUp(r1 - r0, kernels.blockRows);
        const int32_t reach = plan.reach;
        AnalysisTile tile;
        tile.rows = r1 - r0;
        tile.columns = c1 - c0;
        tile.analysis = AnalysisBuffer + (int64_t(r0) * W + c0) * 3;
        tile.analysisStride = W * 3;
        // The work buffers serve when every sample lies inside the image,
        // including the block's overhang and the byte after the last colour
        // (read by the 8-byte colour loads).
        const bool inside = r0 - reach >= 0 && r0 + roundedRows - 1 + reach <= H - 2 && c0 - reach >= 0 &&
                            c0 + rounded - 1 + kernels.blockOverread + reach <= W - 1;
        const AnalysisKernelTables* tables;
        if (inside) {
            const int64_t at = int64_t(r0) * W + c0;
            tile.plus = PlusLumaBuffer + at;
            tile.minus = MinusLumaBuffer + at;
            tile.lumaStride = W;
            tile.colourBytes = ColourBytes() + at * 6;
            tile.colourRowBytes = W * 6;
            tables = &plan.direct;
        } else {
            WorkerScratch& s = Workers[worker];
            int16_t* plus = reinterpret_cast<int16_t*>(s.luma.Data());
            // The second plane starts right after the first in the same scratch.
            int16_t* minus = plus + scratchPixels;
            int16_t* colour = reinterpret_cast<int16_t*>(s.colour.Data());
            // Filled for whole blocks and the overread, not just for the tile, because the kernels
            // load whole vectors.
            FillScratchTile(run, plan, r0, roundedRows, c0, rounded + kernels.blockOverread, plus, minus, colour);
            // The tile starts reach rows and columns into the scratch, so negative offsets stay
            // inside: reach 5 and stride 64 give 325.
            const int64_t origin = int64_t(reach) * plan.scratchStride + reach;
            tile.plus = plus + origin;
            tile.minus = minus + origin;
            tile.lumaStride = plan.scratchStride;
            tile.colourBytes = reinterpret_cast<const uint8_t*>(colour) + origin * 6;
            tile.colourRowBytes = plan.scratchStride * 6;
            tables = &plan.scratch;
        }
        const int32_t found = kernels.analyseTile(tile, *tables, Workers[worker].analysis.Data());
        if (found > strongest[worker]) strongest[worker] = found;
    };
    RunTasks(Pool, threads, tasks, task);

    // Merged once the tasks are done. A band starting at row 0 resets StrengthMax, so the top band
    // must come first, and Colour needs the value from the whole image.
    int32_t bandMax = 0;
    for (int32_t w = 0; w < threads; ++w) {
        if (strongest[w] > bandMax) bandMax = strongest[w];
    }
    // Pixel (0, 0) starts the maximum afresh; strengths are never negative.
    StrengthMax = begin == 0 ? bandMax : (bandMax > StrengthMax ? bandMax : StrengthMax);
    return true;
}

// ------------------------------------------------------------ pass 5

bool Colour(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    const int32_t* p = run.parameters;
    if (!InByteRange(p[Saturation]) || !InByteRange(p[Mix]) || run.bytesPerPixel < 3) return false;
    static int32_t toneTable[kCurveSize];
    // Built on the calling thread before the rows are shared out. A curve value of 800 gives 50,
    // and 4096 gives 256, which is cut to 255.
    for (int32_t x = 0; x < kCurveSize; ++x) toneTable[x] = Clamp(BrightnessCurve[x] / 16, 0, 255);
    const ColourSettings settings = {p[Saturation], p[Mix], StrengthMax, toneTable};
    const int32_t W = run.width;
    // The analysis has covered the whole image: later renders may reuse it.
    Kernel.stale = 0;
    auto row = [&](int32_t r) {
        // Without a mask each row gets null; the kernel is told so instead of being given a mask
        // of full coverage.
        const uint8_t* mask = run.mask ? run.mask + int64_t(r) * run.maskStride : nullptr;
        kernels.colourRow(run.source + int64_t(r) * run.sourceStride, run.destination + int64_t(r) * run.destinationStride,
                          run.bytesPerPixel, AnalysisBuffer + int64_t(r) * W * 3, mask, W, settings);
    };
    ForEachRow(begin, end, W, row);
    return true;
}

// ------------------------------------------------------------ the engine

// Runs one band; false when the fast form cannot, before anything changed.
bool RunBandFast(FilterRun& run, int32_t pass, int32_t begin, int32_t end) {
    const FastKernels& kernels = *ActiveKernels();
    if (pass == 0) return CopyAndSoften(run, kernels, begin, end);
    // With the preview switched off the copy from pass 0 is the result, and the later passes count
    // as done, so they do not fall back.
    if (PreviewSwitchOff(run)) return true;
    switch (pass) {
        // When nothing is stale, passes 1 to 4 report success without work. Colour then starts
        // from the source pixels and the kept analysis, so a change of its own parameters alone
        // stays cheap.
        case 1: return !Kernel.stale || BlurRows(run, kernels, begin, end);
        case 2: return !Kernel.stale || BlurColumns(run, kernels, begin, end);
        case 3: return !Kernel.stale || Sharpen(run, kernels, begin, end);
        case 4: return !Kernel.stale || Analyse(run, kernels, begin, end);
        case 5: return Colour(run, kernels, begin, end);
        default: return true;
    }
}

// An empty band records the pass and nothing more. The reference gets a refused band whole, which
// is sound because a pass refuses before it writes any pixels.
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
    // The run ends on the last pixel done: rows 0 to 9 of a 100 pixel wide image leave row 9,
    // column 99.
    if (run.width > 0) run.currentColumn = run.width - 1;
}

// No thread of the engine outlives a render. Scratch that small images need
// stays for the next render (the dialog renders again and again); what a
// large image needed goes.
void FastEndRender() {
    // The helpers are stopped first, so no thread can still be using a buffer that is released
    // below.
    Pool.Stop();
    for (WorkerScratch& s : Workers) {
        for (Scratch* buffer : {&s.line, &s.sums, &s.lines, &s.luma, &s.colour, &s.analysis}) {
            if (buffer->Capacity() > kScratchKeptBytes) buffer->Release();
        }
    }
    if (Tables.Capacity() > kScratchKeptBytes) Tables.Release();
}

const PassEngine kFastEngine = {"fast", FastRunRows, FastEndRender};

}  // namespace

const PassEngine& FastPassEngine() { return kFastEngine; }

// Auto counts as available on any processor, since KernelsFor can fall back to SSE2.
bool FastPathAvailable(FastPath path) { return path == FastPath::Auto || KernelsFor(path) != nullptr; }

bool SetFastPath(FastPath path) {
    // A path that the processor lacks is refused and the old one stays. RunBandFast relies on
    // this: it uses the kernel table without a null check.
    if (!FastPathAvailable(path)) return false;
    Requested = path;
    return true;
}

FastPath RequestedFastPath() { return Requested; }

FastPath ActiveFastPath() {
    // Tells which table is in use, so after a request for Auto the answer is a concrete path.
    const FastKernels* kernels = ActiveKernels();
    if (kernels == &Avx512KernelTable) return FastPath::Avx512;
    if (kernels == &Avx2KernelTable) return FastPath::Avx2;
    return FastPath::Sse2;
}

// ParseFastPath compares against these names, so they must stay in lower case.
const char* FastPathName(FastPath path) {
    switch (path) {
        case FastPath::Sse2: return "sse2";
        case FastPath::Avx2: return "avx2";
        case FastPath::Avx512: return "avx512";
        case FastPath::Auto: break;
    }
    return "auto";
}

// Ignores case in text only; word must be in lower case. Both must end together, so "avx" does not
// match "avx2". The cast is needed because tolower is undefined for negative char values.
static bool SameWord(const char* text, const char* word) {
    for (; *text && *word; ++text, ++word) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *word) return false;
    }
    return *text == 0 && *word == 0;
}

// On false, path keeps its old value; a null text matches nothing.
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
    // The upper limit protects the arrays indexed by worker, which have kMaxThreads entries.
    ThreadSetting = threads < 0 ? 0 : threads > kMaxThreads ? kMaxThreads : threads;
}

int32_t FastEngineThreads() { return ResolvedThreads(); }

void SetFastEngineTiling(int32_t tileRows, int32_t tileColumns) {
    TileRowsSetting = tileRows < 0 ? 0 : tileRows;
    TileColumnsSetting = tileColumns < 0 ? 0 : tileColumns;
}

int64_t FastEngineFallbackBands() { return FallbackBands; }

EngineKind ConfigureFastEngineFromEnvironment() {
    if (const char* threads = std::getenv("TORQUEL_THREADS")) {
        char* end = nullptr;
        const long count = std::strtol(threads, &end, 10);
        // The whole text must be a positive number: "8x" is ignored. The count is cut while it is
        // still a long, so a huge value cannot change in the cast.
        if (end != threads && *end == 0 && count > 0) SetFastEngineThreads(int32_t(count > kMaxThreads ? kMaxThreads : count));
    }
    const char* engine = std::getenv("TORQUEL_ENGINE");
    // An unset or empty variable means the fast engine; the thread count read above applies either
    // way.
    if (!engine || !*engine) return EngineKind::Fast;
    if (SameWord(engine, "reference")) return EngineKind::Reference;
    FastPath path;
    // An unknown word, or a path that the processor lacks, leaves the earlier request in force,
    // and the fast engine still runs.
    if (ParseFastPath(engine, path)) SetFastPath(path);
    return EngineKind::Fast;
}
