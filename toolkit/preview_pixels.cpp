/*
 * Shrinks a plane in two passes, along the rows into the caller's scratch and then down the
 * columns into the destination, and separately rewrites interleaved pixels in place for the
 * screen. In both passes a source pixel that straddles a target boundary is shared out: one part
 * completes the current mean and the remainder opens the next sum. The in-place conversion depends
 * on running forwards, since its output pixels are never longer than its input pixels.
 */
#include "toolkit/preview_pixels.h"

#include <algorithm>

namespace {

// The weights of a full target pixel add up to the scale, so dividing by it gives the mean.
// Clamping comes before the cast because converting an out-of-range double to uint8_t is
// undefined; the fraction is dropped.
uint8_t StoreMean(double sum, double scale) {
    const double mean = sum / scale;
    return uint8_t(std::min(255.0, std::max(0.0, mean)));
}

}  // namespace

void ResamplePlane(const ResampleGeometry& g, const uint8_t* source, int32_t sourceStep,
                   int32_t sourcePlane, int32_t sourceRowBytes, uint8_t* destination,
                   int32_t destinationStep, int32_t destinationPlane) {
    const float scale = std::max(g.scale, 1.0f);
    const double s = scale;
    const int32_t rows = g.sourceRows;
    const int32_t columns = g.sourceColumns;
    // A row wider than its scratch row would run into the next one, so the width is cut to fit.
    const int32_t targetWidth = std::min(g.targetWidth, g.scratchRowBytes);
    if (rows <= 0 || columns <= 0 || targetWidth <= 0 || g.targetHeight <= 0) return;

    // Rows: each source pixel is split at the target boundary it straddles.
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = source + int64_t(r) * sourceRowBytes + sourcePlane;
        uint8_t* intermediate = g.scratch + int64_t(r) * g.scratchRowBytes;
        double sum = 0.0;
        int32_t n = 0;
        for (int32_t c = 0; c < columns; ++c) {
            const double pixel = row[int64_t(c) * sourceStep];
            const double boundary = double(n + 1) * s;
            const double weight = std::min(1.0, boundary - c);
            // At scale 1.5 the first boundary is 1.5: column 0 weighs 1, column 1 weighs 0.5 and
            // completes the pixel, and its other half joins column 2 in the next sum. As the scale
            // is at least 1, a column completes at most one pixel.
            sum += pixel * weight;
            if (boundary <= c + 1) {
                // Source columns beyond the target width can still complete pixels; those past the
                // scratch row are dropped.
                if (n < g.scratchRowBytes) intermediate[n] = StoreMean(sum, s);
                ++n;
                sum = (1.0 - weight) * pixel;
            }
        }
        // Rounding of the scale can leave the last target pixel one column
        // short of its boundary; it takes what it has.
        for (; n < targetWidth; ++n) intermediate[n] = StoreMean(sum, s);
    }

    // Columns.
    for (int32_t i = 0; i < targetWidth; ++i) {
        double sum = 0.0;
        int32_t j = 0;
        // Each step consumes one source row l, while the target row j advances only when its
        // boundary is reached.
        int32_t l = 0;
        while (j < g.targetHeight) {
            uint8_t* out = destination +
                           (int64_t(j) * g.destinationRowPixels + i) * destinationStep +
                           destinationPlane;
            if (l >= rows) {
                // As for the rows: never read past the last source row.
                const uint8_t value = StoreMean(sum, s);
                // The sum is not reset here, so all the target rows left over get the same value.
                for (; j < g.targetHeight; ++j)
                    destination[(int64_t(j) * g.destinationRowPixels + i) * destinationStep +
                                destinationPlane] = value;
                break;
            }
            const float boundary = float(j + 1) * scale;
            const float weight = std::min(1.0f, boundary - float(l));
            const double pixel = g.scratch[int64_t(l) * g.scratchRowBytes + i];
            sum += pixel * weight;
            l += 1;
            if (boundary <= float(l)) {
                *out = StoreMean(sum, s);
                j += 1;
                sum = (1.0 - weight) * pixel;
            }
        }
    }
}

void ConvertForDisplay(uint8_t* buffer, int32_t planes, int32_t width, int32_t height,
                       int32_t imageWidth, int32_t imageHeight) {
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            const int64_t k = int64_t(i) * width + j;
            // Pixel k is written at 3 * k and the next unread one starts at 4 * k + 4, so going
            // forwards never overwrites pending input.
            uint8_t* out = buffer + 3 * k;
            const bool inside = i < imageHeight && j < imageWidth;
            if (!inside) {
                out[0] = kPaneBackgroundBlue;
                out[1] = kPaneBackgroundGreen;
                out[2] = kPaneBackgroundRed;
                continue;
            }
            if (planes == 3) {
                std::swap(out[0], out[2]);
                continue;
            }
            // Read the whole 4-byte pixel before its 3-byte result overlaps it.
            const uint8_t* in = buffer + 4 * k;
            const int red = in[0], green = in[1], blue = in[2], alpha = in[3];
            // Shifting by 2 numbers the 4-pixel squares: (0, 0) is grey, and four columns on it
            // turns white.
            const int square = ((i >> 2) & 1) == ((j >> 2) & 1) ? 192 : 255;
            // Red 200 with alpha 128 over grey gives (200 * 128 + 192 * 127) / 255 = 196. At alpha
            // 255 this term is 0 and the colour passes unchanged.
            const int under = square * (255 - alpha);
            out[0] = uint8_t((blue * alpha + under) / 255);
            out[1] = uint8_t((green * alpha + under) / 255);
            out[2] = uint8_t((red * alpha + under) / 255);
        }
    }
}
