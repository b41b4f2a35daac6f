#include "engine/fast/fast_bands.h"

#include <cstring>

#include "settings/settings_record.h"

namespace {

// The blur table folded around its centre: weight[d] for offsets +d and -d.
struct FoldedBlur {
    int16_t weight[kBlurTableCentre + 2];
    int32_t cumulative[kBlurTableCentre + 1];  // weight[0] + ... + weight[t]
    int32_t reach;
};

bool FoldBlur(const BlurTable& blur, FoldedBlur& folded) {
    const int32_t reach = kBlurTableCentre - blur.start;
    if (reach < 0 || reach > kBlurTableCentre || blur.end != kBlurTableSize - blur.start) return false;
    int64_t total = 0;
    for (int32_t d = 0; d <= reach; ++d) {
        const int32_t w = blur.weight[kBlurTableCentre + d];
        if (w < 0 || w > 32767 || blur.weight[kBlurTableCentre - d] != w) return false;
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
    kernels.blurLine(line, first, last, f.weight, f.reach, sums);
    // Pixels whose taps all fall inside share one divisor.
    int32_t interiorBegin = f.reach > first ? f.reach : first;
    int32_t interiorEnd = length - f.reach < last ? length - f.reach : last;
    if (interiorEnd < interiorBegin) interiorEnd = interiorBegin;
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
    uint8_t* line = scratch.Reserve(bytes + 2 * pad);
    if (!line) return nullptr;
    std::memset(line, 0, size_t(pad));
    std::memset(line + pad + bytes, 0, size_t(pad));
    return line + pad;
}

}  // namespace

bool BlurRows(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    FoldedBlur f;
    if (!FoldBlur(run.context->blur, f)) return false;
    const int32_t W = run.width, H = run.height;
    const RowSplit split = SplitRows(run, begin, end, W);
    // Reserve all scratch before any work, so that running out of memory
    // leaves the band to the reference.
    const int64_t lineBytes = int64_t(3) * W;
    uint8_t* band = FastState(run).bandRows.Reserve(lineBytes * (end - begin));
    if (!band) return false;
    for (int32_t w = 0; w < split.threads; ++w) {
        if (!PaddedLine(BandScratch(run, w).line, f, lineBytes) || !BandScratch(run, w).sums.Reserve((lineBytes + 64) * 4)) {
            return false;
        }
    }
    auto blur = [&](int32_t index, int32_t worker) {
        const int32_t first = split.begin + index * split.rowsPerTask;
        const int32_t last = first + split.rowsPerTask < end ? first + split.rowsPerTask : end;
        WorkerScratch& s = BandScratch(run, worker);
        uint8_t* line = PaddedLine(s.line, f, lineBytes);
        int32_t* sums = reinterpret_cast<int32_t*>(s.sums.Data());
        for (int32_t r = first; r < last; ++r) {
            std::memcpy(line, BuffersOf(run).soft + int64_t(r) * lineBytes, size_t(lineBytes));
            BlurLineToBytes(kernels, f, line, W, 0, W, sums, band + int64_t(r - begin) * lineBytes);
        }
    };
    RunTasks(BandPool(run), split.threads, split.tasks, blur);

    // Written transposed, column after column, so that the vertical pass
    // reads each column contiguously. Each task writes whole columns: split
    // by rows, two threads would write into the same cache lines.
    const int32_t count = end - begin;
    const int32_t columnTasks = W < split.threads ? W : split.threads;
    auto transpose = [&](int32_t index, int32_t /*worker*/) {
        const int32_t c0 = int32_t(int64_t(W) * index / columnTasks);
        const int32_t c1 = int32_t(int64_t(W) * (index + 1) / columnTasks);
        for (int32_t c = c0; c < c1; ++c) {
            uint8_t* out = BuffersOf(run).ColourBytes() + (int64_t(c) * H + begin) * 3;
            const uint8_t* in = band + int64_t(c) * 3;
            for (int32_t i = 0; i < count; ++i, out += 3, in += lineBytes) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    };
    RunTasks(BandPool(run), columnTasks, columnTasks, transpose);
    return true;
}

// The band's pixels n = row * W + col, read as pixels of the transposed
// image (column n / H, row n % H).
bool BlurColumns(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    FoldedBlur f;
    if (!FoldBlur(run.context->blur, f)) return false;
    const int32_t W = run.width, H = run.height;
    const int64_t n0 = int64_t(begin) * W, n1 = int64_t(end) * W;
    const int32_t firstColumn = int32_t(n0 / H), lastColumn = int32_t((n1 - 1) / H);
    const int32_t columns = lastColumn - firstColumn + 1;
    int32_t threads = ThreadsFor(run, n1 - n0, columns);
    // One run of neighbouring columns per thread: every task writes a piece
    // of each of the band's rows, and narrower pieces would share cache
    // lines with the next task's.
    int32_t perTask = (columns + threads - 1) / threads;
    if (perTask < 1) perTask = 1;
    const int32_t tasks = (columns + perTask - 1) / perTask;
    if (threads > tasks) threads = tasks;

    const int64_t columnBytes = int64_t(3) * H;
    for (int32_t w = 0; w < threads; ++w) {
        if (!PaddedLine(BandScratch(run, w).line, f, columnBytes) || !BandScratch(run, w).sums.Reserve((columnBytes + 64) * 4) ||
            !BandScratch(run, w).lines.Reserve(columnBytes * perTask)) {
            return false;
        }
    }
    auto rowsOf = [&](int32_t c, int32_t& first, int32_t& last) {
        const int64_t start = int64_t(c) * H;
        first = n0 > start ? int32_t(n0 - start) : 0;
        last = n1 - start < H ? int32_t(n1 - start) : H;
    };
    auto task = [&](int32_t index, int32_t worker) {
        const int32_t c0 = firstColumn + index * perTask;
        const int32_t c1 = c0 + perTask < lastColumn + 1 ? c0 + perTask : lastColumn + 1;
        WorkerScratch& s = BandScratch(run, worker);
        uint8_t* line = PaddedLine(s.line, f, columnBytes);
        int32_t* sums = reinterpret_cast<int32_t*>(s.sums.Data());
        uint8_t* blurred = s.lines.Data();
        int32_t lowest = H, highest = 0;
        for (int32_t c = c0; c < c1; ++c) {
            int32_t first, last;
            rowsOf(c, first, last);
            if (first < lowest) lowest = first;
            if (last > highest) highest = last;
            std::memcpy(line, BuffersOf(run).ColourBytes() + int64_t(c) * columnBytes, size_t(columnBytes));
            BlurLineToBytes(kernels, f, line, H, first, last, sums, blurred + int64_t(c - c0) * columnBytes);
        }
        // Row-major again: the columns of this task are neighbours in a row.
        for (int32_t r = lowest; r < highest; ++r) {
            for (int32_t c = c0; c < c1; ++c) {
                int32_t first, last;
                rowsOf(c, first, last);
                if (r < first || r >= last) continue;
                const uint8_t* in = blurred + int64_t(c - c0) * columnBytes + int64_t(r) * 3;
                uint8_t* out = BuffersOf(run).AnalysisBytes() + (int64_t(r) * W + c) * 3;
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    };
    RunTasks(BandPool(run), threads, tasks, task);
    return true;
}

