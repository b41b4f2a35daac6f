#include "engine/fast/fast_bands.h"

#include <cstring>

#include "settings/settings_record.h"

// Passes 0, 3 and 5 work pixel by pixel: their bands are cut into groups of
// rows.

bool CopyAndSoften(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end, bool soften) {
    const int32_t P = run.bytesPerPixel;
    if (P < 3) return false;
    const int32_t W = run.width;
    auto row = [&](int32_t r) {
        const uint8_t* source = run.source + int64_t(r) * run.sourceStride;
        uint8_t* destination = run.destination + int64_t(r) * run.destinationStride;
        if (P <= 4) {
            std::memmove(destination, source, size_t(W) * P);
        } else {
            // Only the first four bytes of a pixel are the render's.
            for (int32_t c = 0; c < W; ++c) std::memmove(destination + int64_t(c) * P, source + int64_t(c) * P, 4);
        }
        if (soften) kernels.softenRow(source, P, W, BuffersOf(run).soft + int64_t(r) * W * 3);
    };
    ForEachRow(run, begin, end, W, row);
    return true;
}

// Pass 3 leaves the kernel's inverted flag as the reference's pixels do.
bool Sharpen(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    const int32_t* p = run.parameters;
    if (!InByteRange(p[Sharpness]) || !InByteRange(p[Angle]) || !InByteRange(p[Mode])) return false;
    const SharpenSettings settings = {p[Sharpness], p[Mode], p[Angle]};
    const int32_t W = run.width;
    auto row = [&](int32_t r) {
        const int64_t idx = int64_t(r) * W;
        const WorkBuffers& b = BuffersOf(run);
        kernels.sharpenRow(b.soft + idx * 3, b.AnalysisBytes() + idx * 3, W, settings, b.colour + idx * 3,
                           b.plusLuma + idx, b.minusLuma + idx);
    };
    ForEachRow(run, begin, end, W, row);
    run.context->kernel.inverted = settings.mode == 0 ? 0 : 1;
    return true;
}

// Pass 5 clears the kernel's stale flag: the analysis is complete.
bool Colour(FilterRun& run, const FastKernels& kernels, int32_t begin, int32_t end) {
    const int32_t* p = run.parameters;
    if (!InByteRange(p[Saturation]) || !InByteRange(p[Mix]) || run.bytesPerPixel < 3) return false;
    RenderContext& context = *run.context;
    int32_t* toneTable = FastState(run).toneTable;
    for (int32_t x = 0; x < kCurveSize; ++x) toneTable[x] = Clamp(context.brightnessCurve[x] / 16, 0, 255);
    const ColourSettings settings = {p[Saturation], p[Mix], context.strengthMax, toneTable};
    const int32_t W = run.width;
    // The analysis has covered the whole image: later renders may reuse it.
    context.kernel.stale = 0;
    auto row = [&](int32_t r) {
        const uint8_t* mask = run.mask ? run.mask + int64_t(r) * run.maskStride : nullptr;
        kernels.colourRow(run.source + int64_t(r) * run.sourceStride, run.destination + int64_t(r) * run.destinationStride,
                          run.bytesPerPixel, context.buffers.analysis + int64_t(r) * W * 3, mask, W, settings);
    };
    ForEachRow(run, begin, end, W, row);
    return true;
}

