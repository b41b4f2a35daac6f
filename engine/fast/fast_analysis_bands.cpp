#include "engine/fast/fast_bands.h"

#include <cstring>

#include "settings/settings_record.h"

namespace {

// The luminance a tile's rays can reach should stay in a core's L2 cache.
constexpr int64_t kLumaTileBudget = 512 * 1024;
constexpr int32_t kDefaultTileRows = 32;

// The analysis tables for one band, laid out as AnalysisKernelTables wants
// them, for both views: the work buffers and a scratch tile.
struct AnalysisPlan {
    AnalysisKernelTables direct;
    AnalysisKernelTables scratch;
    int32_t reach;  // the largest row or column offset of any sample
    int32_t tileRows, tileColumns, scratchStride, scratchRows;
    // Strip s covers the columns from unit * (s * units / strips) up to
    // unit * ((s + 1) * units / strips).
    int32_t strips, unit, units;
};

bool PlanAnalysis(const FilterRun& run, const FastKernels& kernels, int32_t bandRows, AnalysisPlan& plan) {
    const DirectionKernel& kernel = run.context->kernel;
    const int32_t W = run.width, H = run.height;
    const int32_t D = kernel.directionCount;
    if (kernel.width != W || kernel.height != H) return false;
    if (D != 32 && D != 64) return false;
    if (kernel.entryCount < 0 || kernel.entryCount % D != 0) return false;
    const int32_t rings = kernel.entryCount / D;
    if (rings > kernel.ringCount || rings > kMaxKernelRings) return false;
    const int32_t angle = run.parameters[Angle];
    if (!InByteRange(angle)) return false;

    int64_t weightSum = 0;
    int32_t reach = 0;
    for (int32_t k = 0; k < rings; ++k) {
        const int32_t w = kernel.ringWeight[k];
        if (w < 0 || w > 32767) return false;
        weightSum += w;
        for (int32_t j = 0; j < D; ++j) {
            const int32_t e = k * D + j;
            const int32_t dr = kernel.rowOffset[e] < 0 ? -kernel.rowOffset[e] : kernel.rowOffset[e];
            const int32_t dc = kernel.columnOffset[e] < 0 ? -kernel.columnOffset[e] : kernel.columnOffset[e];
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
    if (accMagnitude * 64 + 63 > INT32_MAX) return false;
    if (int64_t(D) * (accHigh - accLow) > INT32_MAX) return false;
    if (weightSum * 2 * 16 * 255 > INT32_MAX) return false;

    // Tiles: at most 32 rows; as wide as the cache allows, but narrow enough
    // to give every thread several (tiles differ in cost: edge tiles copy
    // their surroundings first). The image's blocks are shared out evenly
    // among the strips (widths differ by one block at most) and the strips
    // come in a multiple of the thread count, so that no thread waits long
    // for the others at the end of a band.
    const int32_t block = kernels.blockColumns;
    int32_t tileRowsSetting, tileColumnsSetting;
    FastEngineTiling(tileRowsSetting, tileColumnsSetting);
    int32_t tileRows = tileRowsSetting > 0 ? tileRowsSetting : kDefaultTileRows;
    if (tileRows > bandRows) tileRows = bandRows;
    // Strips are cut at multiples of a unit: a block, or a forced tile width
    // (tests), which then makes every strip exactly that wide.
    const int32_t unit = tileColumnsSetting > 0 ? tileColumnsSetting : block;
    const int32_t units = (W + unit - 1) / unit;
    int32_t strips = units;
    if (tileColumnsSetting <= 0) {
        const int64_t fit = kLumaTileBudget / (4 * (int64_t(tileRows) + 2 * reach)) - 2 * reach;
        const int32_t widest = fit < block ? 1 : int32_t(fit / block > units ? units : fit / block);
        strips = (units + widest - 1) / widest;
        const int32_t threads = FastEngineThreads();
        const int32_t tileBands = (bandRows + tileRows - 1) / tileRows;
        while (strips < units && int64_t(tileBands) * strips < 6 * threads) ++strips;
        while (strips < units && (int64_t(tileBands) * strips) % threads != 0) ++strips;
    }
    if (strips < 1) strips = 1;
    plan.tileRows = tileRows;
    plan.strips = strips;
    plan.unit = unit;
    plan.units = units;
    plan.tileColumns = (units + strips - 1) / strips * unit;
    plan.reach = reach;
    plan.scratchStride = RoundUp(plan.tileColumns, block) + kernels.blockOverread + 2 * reach;
    plan.scratchRows = RoundUp(tileRows, kernels.blockRows) + 2 * reach;

    // The first rings that sample the pixel itself in every direction (at
    // least one ring is left for the tables).
    int32_t centre = 0;
    int32_t centreWeight = 0;
    while (FastEngineCentreRingsApart() && centre < rings - 1 && centreWeight + kernel.ringWeight[centre] <= 32767) {
        bool atPixel = true;
        for (int32_t j = 0; j < D && atPixel; ++j) {
            atPixel = kernel.rowOffset[centre * D + j] == 0 && kernel.columnOffset[centre * D + j] == 0;
        }
        if (!atPixel) break;
        centreWeight += kernel.ringWeight[centre];
        ++centre;
    }
    const int32_t kept = rings - centre;
    const int32_t pairs = (kept + 1) / 2;
    const int32_t perDirection = 2 * pairs;
    const int64_t entries = int64_t(D) * perDirection;
    int32_t* tables = reinterpret_cast<int32_t*>(FastState(run).tables.Reserve((4 * entries + pairs + 16) * 4));
    if (!tables) return false;
    int32_t* lumaDirect = tables;
    int32_t* colourDirect = lumaDirect + entries;
    int32_t* lumaScratch = colourDirect + entries;
    int32_t* colourScratch = lumaScratch + entries;
    int32_t* weightPairs = colourScratch + entries;
    for (int32_t j = 0; j < D; ++j) {
        for (int32_t k = 0; k < perDirection; ++k) {
            // An odd ring count repeats the last ring, with weight 0.
            const int32_t e = (centre + (k < kept ? k : kept - 1)) * D + j;
            const int64_t at = int64_t(j) * perDirection + k;
            const int32_t dr = kernel.rowOffset[e], dc = kernel.columnOffset[e];
            lumaDirect[at] = int32_t(int64_t(dr) * W + dc);
            colourDirect[at] = int32_t((int64_t(dr) * W + dc) * 6);
            lumaScratch[at] = dr * plan.scratchStride + dc;
            colourScratch[at] = (dr * plan.scratchStride + dc) * 6;
        }
    }
    for (int32_t p = 0; p < pairs; ++p) {
        const int32_t w0 = kernel.ringWeight[centre + 2 * p];
        const int32_t w1 = 2 * p + 1 < kept ? kernel.ringWeight[centre + 2 * p + 1] : 0;
        weightPairs[p] = int32_t(uint32_t(w0) | (uint32_t(w1) << 16));
    }
    // (A pixel's linear offsets must fit an int32 too.)
    if (int64_t(reach + 1) * W * 6 > INT32_MAX) return false;

    AnalysisKernelTables common{};
    common.directions = D;
    common.centreWeight = centreWeight;
    common.ringPairs = pairs;
    common.weightPairs = weightPairs;
    common.colourWeightSum = weightSum < 1 ? 1 : int32_t(weightSum);
    common.inverted = kernel.inverted;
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
        const int64_t source = int64_t(Clamp(r0 - plan.reach + sr, 0, H - 1)) * W;
        const WorkBuffers& b = BuffersOf(run);
        const int16_t* plusRow = b.plusLuma + source;
        const int16_t* minusRow = b.minusLuma + source;
        const int16_t* colourRow = b.colour + source * 3;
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

}  // namespace

bool Analyse(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    AnalysisPlan plan;
    if (!PlanAnalysis(run, kernels, end - begin, plan)) return false;
    const int32_t W = run.width, H = run.height;
    const int32_t block = kernels.blockColumns;
    const int32_t tileBands = (end - begin + plan.tileRows - 1) / plan.tileRows;
    const int32_t strips = plan.strips;
    const int32_t tasks = tileBands * strips;
    const int32_t threads = ThreadsFor(run, int64_t(end - begin) * W * 64, tasks);

    const int64_t scratchPixels = int64_t(plan.scratchRows) * plan.scratchStride;
    for (int32_t w = 0; w < threads; ++w) {
        if (!BandScratch(run, w).luma.Reserve(scratchPixels * 4 + 64) || !BandScratch(run, w).colour.Reserve(scratchPixels * 6 + 64) ||
            !BandScratch(run, w).analysis.Reserve(kernels.analysisScratchBytes(plan.tileColumns))) {
            return false;
        }
    }
    int32_t strongest[kMaxThreads] = {};
    auto task = [&](int32_t index, int32_t worker) {
        const int32_t r0 = begin + (index / strips) * plan.tileRows;
        const int32_t r1 = r0 + plan.tileRows < end ? r0 + plan.tileRows : end;
        const int32_t strip = index % strips;
        const int32_t c0 = int32_t(int64_t(strip) * plan.units / strips) * plan.unit;
        const int32_t c1e = int32_t(int64_t(strip + 1) * plan.units / strips) * plan.unit;
        const int32_t c1 = c1e < W ? c1e : W;
        const int32_t rounded = RoundUp(c1 - c0, block);
        const int32_t roundedRows = RoundUp(r1 - r0, kernels.blockRows);
        const int32_t reach = plan.reach;
        AnalysisTile tile;
        tile.rows = r1 - r0;
        tile.columns = c1 - c0;
        tile.analysis = BuffersOf(run).analysis + (int64_t(r0) * W + c0) * 3;
        tile.analysisStride = W * 3;
        // The work buffers serve when every sample lies inside the image,
        // including the block's overhang and the byte after the last colour
        // (read by the 8-byte colour loads).
        const bool inside = r0 - reach >= 0 && r0 + roundedRows - 1 + reach <= H - 2 && c0 - reach >= 0 &&
                            c0 + rounded - 1 + kernels.blockOverread + reach <= W - 1;
        const AnalysisKernelTables* tables;
        if (inside) {
            const int64_t at = int64_t(r0) * W + c0;
            tile.plus = BuffersOf(run).plusLuma + at;
            tile.minus = BuffersOf(run).minusLuma + at;
            tile.lumaStride = W;
            tile.colourBytes = BuffersOf(run).ColourBytes() + at * 6;
            tile.colourRowBytes = W * 6;
            tables = &plan.direct;
        } else {
            WorkerScratch& s = BandScratch(run, worker);
            int16_t* plus = reinterpret_cast<int16_t*>(s.luma.Data());
            int16_t* minus = plus + scratchPixels;
            int16_t* colour = reinterpret_cast<int16_t*>(s.colour.Data());
            FillScratchTile(run, plan, r0, roundedRows, c0, rounded + kernels.blockOverread, plus, minus, colour);
            const int64_t origin = int64_t(reach) * plan.scratchStride + reach;
            tile.plus = plus + origin;
            tile.minus = minus + origin;
            tile.lumaStride = plan.scratchStride;
            tile.colourBytes = reinterpret_cast<const uint8_t*>(colour) + origin * 6;
            tile.colourRowBytes = plan.scratchStride * 6;
            tables = &plan.scratch;
        }
        const int32_t found = kernels.analyseTile(tile, *tables, BandScratch(run, worker).analysis.Data());
        if (found > strongest[worker]) strongest[worker] = found;
    };
    RunTasks(BandPool(run), threads, tasks, task);

    int32_t bandMax = 0;
    for (int32_t w = 0; w < threads; ++w) {
        if (strongest[w] > bandMax) bandMax = strongest[w];
    }
    // Pixel (0, 0) starts the maximum afresh; strengths are never negative.
    int32_t& strengthMax = run.context->strengthMax;
    strengthMax = begin == 0 ? bandMax : (bandMax > strengthMax ? bandMax : strengthMax);
    return true;
}

