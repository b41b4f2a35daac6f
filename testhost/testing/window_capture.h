// A window's client area as the screen shows it, for screenshots.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, red first, rows top down, no padding
};

// False when the window has no client area or the capture cannot be made.
bool CaptureClientArea(HWND window, WindowPixels& pixels);
