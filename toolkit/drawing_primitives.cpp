#include "toolkit/drawing_primitives.h"

#include <cstdlib>

#include "toolkit/jscale.h"

void DrawGroove(HDC target, int x0, int y0, int x1, int y1, int dpi) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    if (std::abs(dx) > std::abs(dy)) {
        for (int x = x0; x < x1; ++x) {
            const int y = y0 + ((2 * dy * (x - x0)) / dx) / 2;
            SetUnitPixel(target, x, y + 1, kLightColour, dpi);
            SetUnitPixel(target, x, y, kMidColour, dpi);
            SetUnitPixel(target, x, y - 1, kDarkColour, dpi);
        }
    } else {
        for (int y = y0; y < y1; ++y) {
            const int x = x0 + ((2 * dx * (y - y0)) / dy) / 2;
            SetUnitPixel(target, x + 1, y, kLightColour, dpi);
            SetUnitPixel(target, x, y, kMidColour, dpi);
            SetUnitPixel(target, x - 1, y, kDarkColour, dpi);
        }
    }
}

void DrawFrame(HDC target, const RECT& rect, int dpi) {
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    for (int y = t - 2; y <= b + 1; ++y) {
        SetUnitPixel(target, l - 1, y, kLightColour, dpi);
        SetUnitPixel(target, l - 2, y, kBlackColour, dpi);
    }
    for (int x = l - 1; x <= r + 1; ++x) {
        SetUnitPixel(target, x, t - 1, kLightColour, dpi);
        SetUnitPixel(target, x, t - 2, kBlackColour, dpi);
    }
    for (int y = t - 1; y <= b + 1; ++y) {
        SetUnitPixel(target, r + 1, y, kBlackColour, dpi);
        SetUnitPixel(target, r, y, kLightColour, dpi);
    }
    for (int x = l - 1; x <= r; ++x) {
        SetUnitPixel(target, x, b + 1, kBlackColour, dpi);
        SetUnitPixel(target, x, b, kLightColour, dpi);
    }
}
