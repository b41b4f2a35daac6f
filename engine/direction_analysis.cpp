#include "engine/direction_analysis.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/colour_model.h"
#include "engine/render_context.h"

namespace {

int32_t ClampCoordinate(int32_t value, int32_t limit) {
    if (value >= limit) value = limit - 1;
    if (value < 0) value = 0;
    return value;
}

// The forward and backward sample of entry e for pixel (row, col), as pixel
// indices into the work buffers.
struct SamplePair {
    int64_t forward;
    int64_t backward;
};

SamplePair Samples(const DirectionKernel& kernel, int32_t row, int32_t col, int32_t e, bool border) {
    const int64_t width = kernel.width;
    if (!border) {
        const int64_t p = row * width + col;
        return {p + kernel.sampleOffset[e], p - kernel.sampleOffset[e]};
    }
    const int32_t height = kernel.height;
    const int32_t w = kernel.width;
    const int32_t dr = kernel.rowOffset[e];
    const int32_t dc = kernel.columnOffset[e];
    const int64_t forwardRow = ClampCoordinate(row + dr, height);
    const int64_t forwardCol = ClampCoordinate(col + dc, w);
    const int64_t backwardRow = ClampCoordinate(row - dr, height);
    const int64_t backwardCol = ClampCoordinate(col - dc, w);
    return {forwardRow * width + forwardCol, backwardRow * width + backwardCol};
}

// Strength of one chosen direction from how far its sum m lies from all
// the others, relative to their total.
int32_t DirectionStrength(bool inverted, const int32_t* acc, int32_t D, int32_t m, int64_t total) {
    int64_t deviation = 0;
    for (int32_t j = 0; j < D; ++j) deviation += std::llabs(int64_t(acc[j]) - m);
    const double ratio = double(deviation) / double(total);
    double q;
    if (!inverted) {
        double v = ratio;
        if (v < 0) v = 0;
        if (v > 1) v = 1;
        q = std::sqrt(1 - std::sqrt(1 - v));
    } else {
        double v = 1 - ratio;
        if (v < 0) v = 0;
        if (v > 1) v = 1;
        q = std::pow(std::sqrt(1 - std::sqrt(1 - v)), 3.5);
    }
    if (q < 0) q = 0;
    if (q > 1) q = 1;
    return int32_t(q * 4095);
}

}  // namespace

int32_t BoostSaturation(int32_t saturation, int32_t strength) {
    // At strength 910 the factor is 4095 - 1365 = 2730, two thirds of full scale, so saturation
    // 1500 gains 1000.
    int32_t boost = (4095 - 3 * strength / 2) * saturation / 4095;
    if (boost < 0) boost = 0;
    saturation += boost;
    if (saturation > 4095) saturation = 4095;
    return saturation;
}

bool IsBorderPixel(const DirectionKernel& kernel, int32_t row, int32_t col) {
    const int32_t N = kernel.ringCount;
    return !(col >= N && row >= N && col <= kernel.width - N - 1 && row <= kernel.height - N - 1);
}

void DirectionColour(const RenderContext& context, int32_t row, int32_t col, int32_t j, bool border, int32_t& red,
                     int32_t& green, int32_t& blue) {
    const DirectionKernel& kernel = context.kernel;
    const int16_t* colour = context.buffers.colour;
    const int32_t D = kernel.directionCount;
    int32_t wsum = 0;
    int32_t sum[3] = {0, 0, 0};
    int32_t ring = 0;
    for (int32_t e = j; e < kernel.entryCount; e += D, ++ring) {
        const int32_t w = kernel.ringWeight[ring];
        wsum += w;
        const SamplePair s = Samples(kernel, row, col, e, border);
        const int16_t* forward = colour + s.forward * 3;
        const int16_t* backward = colour + s.backward * 3;
        for (int c = 0; c < 3; ++c) sum[c] += w * (backward[c] + forward[c]);
    }
    if (wsum < 1) wsum = 1;
    red = sum[0] / wsum / 2;
    green = sum[1] / wsum / 2;
    blue = sum[2] / wsum / 2;
}

int AnalysePixel(RenderContext& context, int32_t row, int32_t col) {
    DirectionKernel& kernel = context.kernel;
    const int16_t* minusLuma = context.buffers.minusLuma;
    const int16_t* plusLuma = context.buffers.plusLuma;
    const int32_t D = kernel.directionCount;
    const int32_t N = kernel.ringCount;
    const bool border = IsBorderPixel(kernel, row, col);

    int32_t acc[64];
    for (int32_t j = 0; j < D; ++j) acc[j] = 0;

    // Entries come ring after ring, D to a ring.
    for (int32_t ring = 0; ring < N && ring * D < kernel.entryCount; ++ring) {
        const int32_t w = kernel.ringWeight[ring];
        for (int32_t j = 0; j < D; ++j) {
            const SamplePair s = Samples(kernel, row, col, ring * D + j, border);
            acc[j] += w * (minusLuma[s.backward] + plusLuma[s.forward]);
        }
    }

    // Four weakest directions; on a tie the lower index wins.
    int32_t pick[4];
    int32_t least[4];
    bool taken[64] = {};
    for (int n = 0; n < 4; ++n) {
        int32_t best = -1;
        for (int32_t j = 0; j < D; ++j) {
            if (taken[j]) continue;
            if (best < 0 || acc[j] < acc[best]) best = j;
        }
        taken[best] = true;
        pick[n] = best;
        least[n] = acc[best];
    }
    int64_t total = 0;
    for (int32_t j = 0; j < D; ++j) total += acc[j];
    if (total < 1) total = 1;

    int32_t strengths[4];
    for (int n = 0; n < 4; ++n) strengths[n] = DirectionStrength(kernel.inverted, acc, D, least[n], total);

    int32_t mean[3] = {0, 0, 0};
    for (int n = 0; n < 4; ++n) {
        int32_t r, g, b;
        DirectionColour(context, row, col, pick[n], border, r, g, b);
        mean[0] += r;
        mean[1] += g;
        mean[2] += b;
    }
    for (int c = 0; c < 3; ++c) kernel.colourResult[c] = mean[c] / 4;

    int32_t hue, saturation;
    HueSaturation12(kernel.colourResult[0], kernel.colourResult[1], kernel.colourResult[2], hue,
                    saturation);

    int32_t strength = (strengths[0] + strengths[1] + strengths[2] + strengths[3]) / 4;
    if (strength < 0) strength = -strength;
    if (strength > 4095) strength = 4095;

    kernel.hue = hue;
    kernel.saturation = BoostSaturation(saturation, strength);
    kernel.strength = strength;
    return 1;
}
