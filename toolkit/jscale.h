// The toolkit's one mapping between layout units and a window's pixels.
// Every dialog is laid out in 100 % units (96 dots per inch); an element
// keeps its geometry in those units and maps it to the window's dots per
// inch when it draws, and the host maps the pointer back before any
// element hit-tests it. At 96 the mapping is the identity.
#pragma once

#include <windows.h>

constexpr int kUnitDpi = 96;

// units * dpi / 96, rounded to the nearest pixel (MulDiv's rounding).
int UnitsToPixels(int units, int dpi);
RECT UnitsToPixels(const RECT& units, int dpi);
// The unit a window pixel lies in, the inverse of UnitsToPixels: unit u
// covers the pixels from UnitsToPixels(u) to UnitsToPixels(u + 1) - 1. Also
// for negative pixels (a drag may leave the window).
int PixelsToUnits(int pixels, int dpi);
// The smallest number of units at least as wide as pixels.
int PixelsToUnitsUp(int pixels, int dpi);
// The pointer position of a mouse message's lParam (client coordinates,
// signed 16-bit halves) in units.
LPARAM PointToUnits(LPARAM lParam, int dpi);

// Sets every window pixel of the unit pixel (x, y): one pixel at 96.
void SetUnitPixel(HDC target, int x, int y, COLORREF colour, int dpi);

// The dots per inch a window is drawn at: its own where the system tells
// it (per-monitor awareness), else the screen's.
int WindowDpi(HWND window);
