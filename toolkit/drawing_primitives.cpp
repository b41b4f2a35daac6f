/*
 * Draws a shaded groove and a two-tone frame pixel by pixel. The groove steps along its longer
 * axis and computes the other coordinate; the frame is four strips whose order settles the
 * corners.
 */
#include "toolkit/drawing_primitives.h"

#include <cstdlib>

void DrawGroove(HDC target, int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    if (std::abs(dx) > std::abs(dy)) {
        for (int x = x0; x < x1; ++x) {
            const int y = y0 + ((2 * dy * (x - x0)) / dx) / 2;
            SetPixelV(target, x, y + 1, kLightColour);
            SetPixelV(target, x, y, kMidColour);
            SetPixelV(target, x, y - 1, kDarkColour);
        }
    } else {
        for (int y = y0; y < y1; ++y) {
            // With equal end points dy is 0, but the loop then has no steps and the division is
            // not reached.
            const int x = x0 + ((2 * dx * (y - y0)) / dy) / 2;
            SetPixelV(target, x + 1, y, kLightColour);
            SetPixelV(target, x, y, kMidColour);
            SetPixelV(target, x - 1, y, kDarkColour);
        }
    }
}

void DrawFrame(HDC target, const RECT& rect) {
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    for (int y = t - 2; y <= b + 1; ++y) {
        SetPixelV(target, l - 1, y, kLightColour);
        SetPixelV(target, l - 2, y, kBlackColour);
    }
    for (int x = l - 1; x <= r + 1; ++x) {
        SetPixelV(target, x, t - 1, kLightColour);
        SetPixelV(target, x, t - 2, kBlackColour);
    }
    // After the top strip, which left a light pixel at (r + 1, t - 1) that must be black.
    for (int y = t - 1; y <= b + 1; ++y) {
        SetPixelV(target, r + 1, y, kBlackColour);
        SetPixelV(target, r, y, kLightColour);
    }
    // Last, to blacken the light pixels the side strips left in row b + 1.
    for (int x = l - 1; x <= r; ++x) {
        SetPixelV(target, x, b + 1, kBlackColour);
        SetPixelV(target, x, b, kLightColour);
    }
}
