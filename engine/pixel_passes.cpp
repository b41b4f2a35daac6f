#include "engine/pixel_passes.h"

#include <cstdint>

#include "settings/settings_record.h"
#include "engine/colour_model.h"
#include "engine/direction_analysis.h"
#include "engine/render_context.h"

namespace {

// Offsets are 64-bit: a plane of a large image exceeds 2^31 bytes.
int64_t SourcePosition(const FilterRun& run) {
    return int64_t(run.currentColumn) * run.bytesPerPixel + int64_t(run.currentRow) * run.sourceStride;
}

int64_t DestinationPosition(const FilterRun& run) {
    return int64_t(run.currentColumn) * run.bytesPerPixel +
           int64_t(run.currentRow) * run.destinationStride;
}

int64_t PixelIndex(const FilterRun& run) {
    return int64_t(run.currentRow) * run.width + run.currentColumn;
}

const WorkBuffers& Buffers(const FilterRun& run) { return run.context->buffers; }

int32_t Limit(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

}  // namespace

void Pass0CopyAndSoften(FilterRun& run) {
    const uint8_t* source = run.source + SourcePosition(run);
    uint8_t* destination = run.destination + DestinationPosition(run);
    destination[0] = source[0];
    destination[1] = source[1];
    destination[2] = source[2];
    if (run.bytesPerPixel > 3) destination[3] = source[3];

    if (PreviewSwitchOff(run) || !run.context->kernel.stale) return;

    Hsv hsv = RgbToHsv8(source[0], source[1], source[2]);
    if (hsv.saturation > 64) hsv.saturation = (hsv.saturation - 64) / 3 + 64;
    if (hsv.saturation > 255) hsv.saturation = 255;
    int32_t r, g, b;
    HsvToRgb8(hsv.hue, hsv.saturation, hsv.value, r, g, b);
    uint8_t* soft = Buffers(run).soft + PixelIndex(run) * 3;
    soft[0] = uint8_t(r);
    soft[1] = uint8_t(g);
    soft[2] = uint8_t(b);
}

void Pass1BlurRows(FilterRun& run) {
    const int32_t row = run.currentRow;
    const int32_t col = run.currentColumn;
    const int32_t W = run.width;
    const int32_t H = run.height;
    const BlurTable& blur = run.context->blur;
    const uint8_t* softRow = Buffers(run).soft + int64_t(row) * W * 3;
    int32_t wsum = 1;
    int32_t sum[3] = {0, 0, 0};
    // Taps beyond the edges are skipped, not clamped.
    for (int32_t i = blur.start; i < blur.end; ++i) {
        const int32_t c = col + i - kBlurTableCentre;
        if (c < 0 || c >= W) continue;
        const int32_t w = blur.weight[i];
        for (int k = 0; k < 3; ++k) sum[k] += w * softRow[int64_t(c) * 3 + k];
        wsum += w;
    }
    // Transposed, so that the vertical pass reads each column contiguously.
    uint8_t* out = Buffers(run).ColourBytes() + (int64_t(col) * H + row) * 3;
    for (int k = 0; k < 3; ++k) out[k] = uint8_t(sum[k] / wsum);
}

void Pass2BlurColumns(FilterRun& run) {
    const int32_t W = run.width;
    const int32_t H = run.height;
    // Called in row-major order, it walks the transposed image in memory
    // order: pixel n of the transposed image is row r of column c.
    const int64_t n = PixelIndex(run);
    const int64_t r = n % H;
    const int64_t c = n / H;
    const BlurTable& blur = run.context->blur;
    const uint8_t* column = Buffers(run).ColourBytes() + c * H * 3;
    int32_t wsum = 1;
    int32_t sum[3] = {0, 0, 0};
    for (int32_t i = blur.start; i < blur.end; ++i) {
        const int64_t r2 = r + i - kBlurTableCentre;
        if (r2 < 0 || r2 >= H) continue;
        const int32_t w = blur.weight[i];
        for (int k = 0; k < 3; ++k) sum[k] += w * column[r2 * 3 + k];
        wsum += w;
    }
    uint8_t* out = Buffers(run).AnalysisBytes() + (r * W + c) * 3;
    for (int k = 0; k < 3; ++k) out[k] = uint8_t(sum[k] / wsum);
}

void Pass3Sharpen(FilterRun& run) {
    const WorkBuffers& buffers = Buffers(run);
    DirectionKernel& kernel = run.context->kernel;
    const int64_t idx = PixelIndex(run);
    const uint8_t* soft = buffers.soft + idx * 3;
    const uint8_t* blurred = buffers.AnalysisBytes() + idx * 3;
    const int32_t sharpness = run.parameters[Sharpness];
    int32_t sharpened[3];
    for (int k = 0; k < 3; ++k) {
        const int32_t e = soft[k];
        sharpened[k] = Limit(e + (e - blurred[k]) * sharpness / 30, 0, 255);
    }
    int16_t* colour = buffers.colour + idx * 3;
    for (int k = 0; k < 3; ++k) colour[k] = int16_t(16 * sharpened[k]);

    const int32_t luma = 16 * (sharpened[0] + sharpened[1] + sharpened[2]);
    int32_t v;
    if (run.parameters[Mode] == 0) {
        // Bright pixels give small sums: the analysis follows bright lines.
        kernel.inverted = 0;
        v = 12288 - luma;
    } else {
        kernel.inverted = 1;
        v = luma;
    }
    const int32_t angle = run.parameters[Angle];
    buffers.plusLuma[idx] = int16_t(v * angle / 100);
    buffers.minusLuma[idx] = int16_t((100 - angle) * v / 100);
}

void Pass4Analyse(FilterRun& run) {
    RenderContext& context = *run.context;
    AnalysePixel(context, run.currentRow, run.currentColumn);
    const int32_t strength = context.kernel.strength;
    if (run.currentRow == 0 && run.currentColumn == 0) {
        context.strengthMax = strength;
    } else if (strength > context.strengthMax) {
        context.strengthMax = strength;
    }
    int16_t* out = context.buffers.analysis + PixelIndex(run) * 3;
    out[0] = int16_t(context.kernel.hue);
    out[1] = int16_t(context.kernel.saturation);
    out[2] = int16_t(strength);
}

void Pass5Colour(FilterRun& run) {
    if (PreviewSwitchOff(run)) return;
    RenderContext& context = *run.context;
    // The analysis has covered the whole image: later renders may reuse it.
    context.kernel.stale = 0;

    const uint8_t* source = run.source + SourcePosition(run);
    uint8_t* destination = run.destination + DestinationPosition(run);
    const int16_t* analysis = context.buffers.analysis + PixelIndex(run) * 3;
    const int32_t hue = analysis[0];
    const int32_t saturation = analysis[1] * run.parameters[Saturation] / 33;
    const int32_t strength = analysis[2];

    int32_t value = strength;
    if (context.strengthMax > 10) {
        // The strongest texture of the image becomes full brightness.
        value = strength * 4095 / context.strengthMax;
        if (value > 4095) value = 4095;
    }
    int32_t rgb[3];
    HsvToRgb12(hue, saturation, value, rgb[0], rgb[1], rgb[2]);

    const int32_t mix = run.parameters[Mix];
    const uint8_t* mask = run.mask;
    const int32_t selection =
        mask ? mask[int64_t(run.currentRow) * run.maskStride + run.currentColumn] : 0;
    for (int k = 0; k < 3; ++k) {
        int32_t x = Limit(rgb[k], 0, 4095);
        x = Limit(context.brightnessCurve[x] / 16, 0, 255);
        x = (mix * x + (100 - mix) * source[k]) / 100;
        if (mask) x = (selection * x + (255 - selection) * source[k]) / 255;
        destination[k] = uint8_t(x);
    }
    if (run.bytesPerPixel > 3) destination[3] = source[3];
}

void ProcessPixel(FilterRun& run) {
    const int32_t pass = run.currentPass;
    if (pass == CopyPass) {
        Pass0CopyAndSoften(run);
        return;
    }
    if (PreviewSwitchOff(run)) return;
    const bool stale = run.context->kernel.stale;
    switch (pass) {
        case BlurRowsPass: if (stale) Pass1BlurRows(run); break;
        case BlurColumnsPass: if (stale) Pass2BlurColumns(run); break;
        case SharpenPass: if (stale) Pass3Sharpen(run); break;
        case AnalysisPass: if (stale) Pass4Analyse(run); break;
        case ColourPass: Pass5Colour(run); break;
        default: break;
    }
}
