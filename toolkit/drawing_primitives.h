// The fixed colours of the skin and the two line primitives drawn without a
// bitmap: the three-colour groove of the sliders and the two-colour frame
// of the preview pane.
#pragma once

#include <windows.h>

constexpr COLORREF kLightColour = RGB(255, 244, 227);
constexpr COLORREF kMidColour = RGB(179, 171, 160);
constexpr COLORREF kDarkColour = RGB(82, 6, 6);
constexpr COLORREF kBlackColour = RGB(0, 0, 0);

// Three pixels wide: dark on the side of smaller coordinates, mid on the
// line, light beyond. Drawn only towards increasing coordinates; nothing
// when the end lies before the start.
// At another dpi than 96 the coordinates are units and every unit pixel
// covers its window pixels.
void DrawGroove(HDC target, int x0, int y0, int x1, int y1, int dpi = 96);

// Two pixels just outside rect: black outside, light inside.
void DrawFrame(HDC target, const RECT& rect, int dpi = 96);
