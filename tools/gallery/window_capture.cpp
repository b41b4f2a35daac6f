/*
 * Saves a window's client area as an RGB PNG. The pixels are copied from the window into a 24-bit
 * bitmap whose memory can be read directly, then repacked row by row into an Image for SavePng.
 */
#include "tools/gallery/window_capture.h"

#include <cstdlib>

#include "cli/image_io.h"

bool CaptureWindow(HWND window, const std::string& path, std::string& error) {
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first, so the rows can be copied in order.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        error = "cannot make the capture bitmap";
        return false;
    }
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    HDC source = GetDC(window);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
    // GDI may batch drawing calls, so the copy has to be finished before the bitmap's memory is
    // read.
    GdiFlush();

    Image image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.reset(static_cast<uint8_t*>(std::malloc(image.ByteCount())));
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 905 needs 2715 bytes and takes
    // 2716.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = static_cast<const uint8_t*>(bits) + y * stride;
        uint8_t* to = image.pixels.get() + y * image.RowBytes();
        for (int x = 0; x < width; ++x) {
            // The bitmap holds blue, green, red; the Image takes red first.
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the previous one
    // goes back first.
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return SavePng(path, image, error);
}
