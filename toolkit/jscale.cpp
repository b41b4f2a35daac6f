#include "toolkit/jscale.h"

#include <cstdint>

int UnitsToPixels(int units, int dpi) {
    if (dpi == kUnitDpi) return units;
    return MulDiv(units, dpi, kUnitDpi);
}

RECT UnitsToPixels(const RECT& units, int dpi) {
    return {UnitsToPixels(units.left, dpi), UnitsToPixels(units.top, dpi), UnitsToPixels(units.right, dpi),
            UnitsToPixels(units.bottom, dpi)};
}

int PixelsToUnits(int pixels, int dpi) {
    if (dpi == kUnitDpi || dpi <= 0) return pixels;
    // Unit u covers the pixels from UnitsToPixels(u) up to, not including,
    // UnitsToPixels(u + 1); the quotient is at most one unit off that.
    const int64_t scaled = int64_t(pixels) * kUnitDpi;
    int unit = int(scaled >= 0 ? scaled / dpi : -((-scaled + dpi - 1) / dpi));
    while (UnitsToPixels(unit, dpi) > pixels) --unit;
    while (UnitsToPixels(unit + 1, dpi) <= pixels) ++unit;
    return unit;
}

int PixelsToUnitsUp(int pixels, int dpi) {
    if (dpi == kUnitDpi || dpi <= 0) return pixels;
    return -PixelsToUnits(-pixels, dpi);
}

LPARAM PointToUnits(LPARAM lParam, int dpi) {
    if (dpi == kUnitDpi) return lParam;
    const int x = int16_t(uint32_t(lParam) & 0xFFFF);
    const int y = int16_t((uint32_t(lParam) >> 16) & 0xFFFF);
    return MAKELPARAM(uint16_t(PixelsToUnits(x, dpi)), uint16_t(PixelsToUnits(y, dpi)));
}

void SetUnitPixel(HDC target, int x, int y, COLORREF colour, int dpi) {
    if (dpi == kUnitDpi) {
        SetPixelV(target, x, y, colour);
        return;
    }
    const int right = UnitsToPixels(x + 1, dpi), bottom = UnitsToPixels(y + 1, dpi);
    for (int py = UnitsToPixels(y, dpi); py < bottom; ++py)
        for (int px = UnitsToPixels(x, dpi); px < right; ++px) SetPixelV(target, px, py, colour);
}

int WindowDpi(HWND window) {
    // Looked up at run time: systems before per-monitor awareness lack it.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const DpiForWindow dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow && window) {
        const UINT dpi = dpiForWindow(window);
        if (dpi > 0) return int(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : kUnitDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kUnitDpi;
}
