#include "testhost/testing/window_capture.h"

bool CaptureClientArea(HWND window, WindowPixels& pixels) {
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return false;
    const int width = client.right, height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return false;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    HDC source = GetDC(window);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
    GdiFlush();

    pixels.width = width;
    pixels.height = height;
    pixels.rgb.resize(size_t(width) * size_t(height) * 3);
    const auto* from = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        pixels.rgb[3 * i] = from[4 * i + 2];
        pixels.rgb[3 * i + 1] = from[4 * i + 1];
        pixels.rgb[3 * i + 2] = from[4 * i];
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return true;
}
