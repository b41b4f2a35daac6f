/*
 * Implements the reference engine's passes one pixel at a time, with ProcessPixel choosing the
 * body for run.currentPass. Data goes from the source through a softened copy, a two-step blur and
 * a sharpening to the direction analysis, whose result the last pass colours and blends into the
 * destination. The work buffers are reused with different layouts from pass to pass, so a pass
 * must cover the whole image before the next begins. Kernel.stale decides whether the analysis
 * passes run at all or their earlier results stand.
 */
#include "engine/pixel_passes.h"

#include <cstdint>

#include "settings/settings_record.h"
#include "engine/colour_model.h"
#include "engine/direction_analysis.h"
#include "engine/render_setup.h"
#include "engine/work_buffers.h"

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

// Passes 1 and 2 keep their blurred pixels as bytes in buffers that later passes fill with 16-bit
// values.
uint8_t* ColourBytes() { return reinterpret_cast<uint8_t*>(ColourBuffer); }
uint8_t* AnalysisBytes() { return reinterpret_cast<uint8_t*>(AnalysisBuffer); }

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

    // The copy above is needed in every render, the softened picture only as input to a new
    // analysis.
    if (PreviewSwitchOff(run) || !Kernel.stale) return;

    Hsv hsv = RgbToHsv8(source[0], source[1], source[2]);
    // Saturation above 64 is compressed to a third of its excess: 200 becomes 136 / 3 + 64 = 109.
    if (hsv.saturation > 64) hsv.saturation = (hsv.saturation - 64) / 3 + 64;
    if (hsv.saturation > 255) hsv.saturation = 255;
    int32_t r, g, b;
    HsvToRgb8(hsv.hue, hsv.saturation, hsv.value, r, g, b);
    uint8_t* soft = SoftBuffer + PixelIndex(run) * 3;
    soft[0] = uint8_t(r);
    soft[1] = uint8_t(g);
    soft[2] = uint8_t(b);
}

void Pass1BlurRows(FilterRun& run) {
    const int32_t row = run.currentRow;
    const int32_t col = run.currentColumn;
    const int32_t W = run.width;
    const int32_t H = run.height;
    const uint8_t* softRow = SoftBuffer + int64_t(row) * W * 3;
    // Starting at 1 keeps the divisor from being zero when no tap counts. It also darkens
    // slightly: with weights adding up to 99, an even 200 becomes 19800 / 100 = 198.
    int32_t wsum = 1;
    int32_t sum[3] = {0, 0, 0};
    // Taps beyond the edges are skipped, not clamped.
    for (int32_t i = Blur.start; i < Blur.end; ++i) {
        const int32_t c = col + i - kBlurTableCentre;
        if (c < 0 || c >= W) continue;
        const int32_t w = Blur.weight[i];
        for (int k = 0; k < 3; ++k) sum[k] += w * softRow[int64_t(c) * 3 + k];
        wsum += w;
    }
    // Transposed, so that the vertical pass reads each column contiguously.
    uint8_t* out = ColourBytes() + (int64_t(col) * H + row) * 3;
    for (int k = 0; k < 3; ++k) out[k] = uint8_t(sum[k] / wsum);
}

void Pass2BlurColumns(FilterRun& run) {
    const int32_t W = run.width;
    const int32_t H = run.height;
    // Called in row-major order, it walks the transposed image in memory
    // order: pixel n of the transposed image is row r of column c.
    const int64_t n = PixelIndex(run);
    // With W = 4 and H = 3, the call for row 1, column 3 has n = 7 and so computes row 1 of column
    // 2. Over the whole image each pixel is still computed once.
    const int64_t r = n % H;
    const int64_t c = n / H;
    const uint8_t* column = ColourBytes() + c * H * 3;
    int32_t wsum = 1;
    int32_t sum[3] = {0, 0, 0};
    for (int32_t i = Blur.start; i < Blur.end; ++i) {
        const int64_t r2 = r + i - kBlurTableCentre;
        if (r2 < 0 || r2 >= H) continue;
        const int32_t w = Blur.weight[i];
        for (int k = 0; k < 3; ++k) sum[k] += w * column[r2 * 3 + k];
        wsum += w;
    }
    // Written back in normal row order, which undoes the transposition of pass 1.
    uint8_t* out = AnalysisBytes() + (r * W + c) * 3;
    for (int k = 0; k < 3; ++k) out[k] = uint8_t(sum[k] / wsum);
}

void Pass3Sharpen(FilterRun& run) {
    const int64_t idx = PixelIndex(run);
    const uint8_t* soft = SoftBuffer + idx * 3;
    const uint8_t* blurred = AnalysisBytes() + idx * 3;
    const int32_t sharpness = run.parameters[Sharpness];
    int32_t sharpened[3];
    for (int k = 0; k < 3; ++k) {
        const int32_t e = soft[k];
        // Adds the difference from the blur, weighted by Sharpness: soft 120, blurred 90 and
        // Sharpness 20 give 120 + 30 * 20 / 30 = 140.
        sharpened[k] = Limit(e + (e - blurred[k]) * sharpness / 30, 0, 255);
    }
    int16_t* colour = ColourBuffer + idx * 3;
    // Overwrites the transposed bytes of pass 1, which pass 2 has finished reading. The values run
    // from 0 to 4080.
    for (int k = 0; k < 3; ++k) colour[k] = int16_t(16 * sharpened[k]);

    const int32_t luma = 16 * (sharpened[0] + sharpened[1] + sharpened[2]);
    int32_t v;
    if (run.parameters[Mode] == 0) {
        // Bright pixels give small sums: the analysis follows bright lines.
        Kernel.inverted = 0;
        // The sum reaches at most 16 * 765 = 12240, so this stays between 48 for white and 12288
        // for black, within 16 bits.
        v = 12288 - luma;
    } else {
        Kernel.inverted = 1;
        v = luma;
    }
    const int32_t angle = run.parameters[Angle];
    // Angle divides the value between the two buffers as a percentage: v = 12000 at 45 gives 5400
    // here and 6600 below.
    PlusLumaBuffer[idx] = int16_t(v * angle / 100);
    MinusLumaBuffer[idx] = int16_t((100 - angle) * v / 100);
}

void Pass4Analyse(FilterRun& run) {
    AnalysePixel(run.currentRow, run.currentColumn);
    const int32_t strength = Kernel.strength;
    // The first pixel restarts the maximum, so that one from an earlier image cannot survive. This
    // relies on pixel (0, 0) being analysed before the others.
    if (run.currentRow == 0 && run.currentColumn == 0) {
        StrengthMax = strength;
    } else if (strength > StrengthMax) {
        StrengthMax = strength;
    }
    // Replaces the blurred bytes of pass 2, which pass 3 was the last to read.
    int16_t* out = AnalysisBuffer + PixelIndex(run) * 3;
    out[0] = int16_t(Kernel.hue);
    out[1] = int16_t(Kernel.saturation);
    out[2] = int16_t(strength);
}

void Pass5Colour(FilterRun& run) {
    // Must return before the flag is cleared: with the switch off passes 1 to 4 did not run, so
    // there is no new analysis to reuse.
    if (PreviewSwitchOff(run)) return;
    // The analysis has covered the whole image: later renders may reuse it.
    Kernel.stale = 0;

    const uint8_t* source = run.source + SourcePosition(run);
    uint8_t* destination = run.destination + DestinationPosition(run);
    const int16_t* analysis = AnalysisBuffer + PixelIndex(run) * 3;
    const int32_t hue = analysis[0];
    // A setting of 33 keeps the analysed saturation and 66 doubles it.
    const int32_t saturation = analysis[1] * run.parameters[Saturation] / 33;
    const int32_t strength = analysis[2];

    int32_t value = strength;
    // With a maximum of 10 or less the raw strength is used, which avoids dividing by zero and
    // blowing up the faint texture of a nearly flat image. Otherwise strength 300 with a maximum
    // of 1200 becomes 1023.
    if (StrengthMax > 10) {
        // The strongest texture of the image becomes full brightness.
        value = strength * 4095 / StrengthMax;
        if (value > 4095) value = 4095;
    }
    int32_t rgb[3];
    HsvToRgb12(hue, saturation, value, rgb[0], rgb[1], rgb[2]);

    const int32_t mix = run.parameters[Mix];
    const uint8_t* mask = run.mask;
    const int32_t selection =
        mask ? mask[int64_t(run.currentRow) * run.maskStride + run.currentColumn] : 0;
    for (int k = 0; k < 3; ++k) {
        // The limit keeps x a valid index into the curve.
        int32_t x = Limit(rgb[k], 0, 4095);
        x = Limit(BrightnessCurve[x] / 16, 0, 255);
        // Mix blends first, the mask second: x = 200 over source 100 gives 163 at Mix 63, and a
        // selection of 128 then brings it to 131.
        x = (mix * x + (100 - mix) * source[k]) / 100;
        if (mask) x = (selection * x + (255 - selection) * source[k]) / 255;
        destination[k] = uint8_t(x);
    }
    if (run.bytesPerPixel > 3) destination[3] = source[3];
}

void ProcessPixel(FilterRun& run) {
    const int32_t pass = run.currentPass;
    if (pass == 0) {
        Pass0CopyAndSoften(run);
        return;
    }
    if (PreviewSwitchOff(run)) return;
    switch (pass) {
        case 1: if (Kernel.stale) Pass1BlurRows(run); break;
        case 2: if (Kernel.stale) Pass2BlurColumns(run); break;
        case 3: if (Kernel.stale) Pass3Sharpen(run); break;
        case 4: if (Kernel.stale) Pass4Analyse(run); break;
        case 5: Pass5Colour(run); break;
        default: break;
    }
}
