// Pixel work of the preview pane: shrinking one plane of the host image
// with an area-averaging box filter, and turning the rendered buffer into
// the screen's blue-green-red order (over a checkerboard where the image is
// transparent). Portable: no window code.
#pragma once

#include <cstdint>

struct ResampleGeometry {
    int32_t sourceRows = 0;
    int32_t sourceColumns = 0;
    // Reduction factor, at least 1; values below are taken as 1.
    float scale = 1.0f;
    // The reduced image; never more than the source divided by the scale.
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    // Row length of the destination in pixels (the pane width).
    int32_t destinationRowPixels = 0;
    // Scratch for the intermediate rows: row r starts at r * scratchRowBytes
    // and needs targetWidth bytes; sourceRows rows.
    uint8_t* scratch = nullptr;
    int32_t scratchRowBytes = 0;
};

// Shrinks the plane sourcePlane of source (pixels sourceStep bytes apart,
// rows sourceRowBytes apart) into plane destinationPlane of destination:
// rows first (double-precision boundaries), then columns (single-precision
// boundaries); every weighted sum is divided by the scale and truncated.
// At scale 1 the plane is copied. Writes only targetWidth x targetHeight
// pixels and reads only sourceRows x sourceColumns.
void ResamplePlane(const ResampleGeometry& geometry, const uint8_t* source, int32_t sourceStep,
                   int32_t sourcePlane, int32_t sourceRowBytes, uint8_t* destination,
                   int32_t destinationStep, int32_t destinationPlane);

// The pane's fill outside the reduced image, RGB(227, 217, 203).
constexpr uint8_t kPaneBackgroundRed = 227;
constexpr uint8_t kPaneBackgroundGreen = 217;
constexpr uint8_t kPaneBackgroundBlue = 203;

// In place, width x height pixels of planes (3 or 4) bytes become 3-byte
// blue-green-red pixels. Inside imageWidth x imageHeight: 3 planes swap red
// and blue; 4 planes are composited over 4 x 4 squares of grey 192 and
// white 255 by their fourth byte. Outside: the pane background.
void ConvertForDisplay(uint8_t* buffer, int32_t planes, int32_t width, int32_t height,
                       int32_t imageWidth, int32_t imageHeight);
