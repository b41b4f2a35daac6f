/*
 * Gives toolkit tests a window, a host and readable pixels without a message loop. TestSurface
 * sets the host up on a pop-up window and replaces its background with one flat colour, so
 * anything drawn stands out. Dispatch hands mouse messages straight to the host, and TakeCommands
 * collects the ids waiting in the window's queue. TestCanvas and MakePicture supply memory bitmaps
 * that GetPixel can read back.
 */
#include "toolkit/test_surface.h"

namespace {

constexpr char kWindowClass[] = "TorquelToolkitTest";

HBITMAP CreateCanvasBitmap(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, with row 0 at the top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // Eight bits per channel let colours be read back exactly as they were written.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

HWND CreateTestWindow() {
    // A class name can be registered only once per process, while many surfaces are created.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassA(&windowClass);
        registered = true;
    }
    // A pop-up has no frame: its window rectangle is its client area.
    return CreateWindowExA(0, kWindowClass, "toolkit test", WS_POPUP, 0, 0, kSurfaceWidth,
                           kSurfaceHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

TestCanvas::TestCanvas(int width, int height, COLORREF fill) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCanvasBitmap(width, height);
    // The DC's original bitmap is kept because the destructor must select it back: a bitmap still
    // selected into a DC cannot be deleted.
    previous_ = SelectObject(dc_, bitmap_);
    Fill({0, 0, width, height}, fill);
}

TestCanvas::~TestCanvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

void TestCanvas::Fill(const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc_, &rect, brush);
    DeleteObject(brush);
}

// Right and bottom are exclusive, as for FillRect. Points outside the canvas read as CLR_INVALID
// and would be counted too, so the rectangle should lie within it.
int TestCanvas::CountOtherThan(const RECT& rect, COLORREF colour) const {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (GetPixel(dc_, x, y) != colour) ++count;
    return count;
}

JBitmap* MakePicture(int width, int height, const std::function<COLORREF(int, int)>& pixel) {
    JBitmap* picture = new JBitmap;
    picture->width = width;
    picture->height = height;
    picture->dc = CreateCompatibleDC(nullptr);
    picture->bitmap = CreateCanvasBitmap(width, height);
    SelectObject(picture->dc, picture->bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixelV(picture->dc, x, y, pixel(x, y));
    return picture;
}

void FreePicture(JBitmap* picture) {
    if (!picture) return;
    // MakePicture leaves the bitmap selected, so the DC goes first; that frees the bitmap for
    // deletion.
    if (picture->dc) DeleteDC(picture->dc);
    if (picture->bitmap) DeleteObject(picture->bitmap);
    delete picture;
}

TestSurface::TestSurface(JDocument* document) : recordedPluginsDir_(document != nullptr) {
    window = CreateTestWindow();
    host = new JHost(&context, GetModuleHandleA(nullptr), document);
    const RECT hintLine = {55, 622, 505, 636};
    host->Setup(window, 117, 120, &hintLine);
    // A plain colour instead of the skin's texture.
    context.background->Release();
    // Setup has to come first, since it provides the background that is given up here.
    delete context.background;
    plainBackground_ = MakePicture(64, 64, [](int, int) { return kTestBackground; });
    context.background = plainBackground_;
    // Covers the whole back buffer, so pixel counts start from the plain colour alone.
    TileBackground(context, context.backBufferDC, {0, 0, kSurfaceWidth, kSurfaceHeight});
}

TestSurface::~TestSurface() {
    // The host must not free the plain background: it is not from the cache.
    context.background = nullptr;
    host->Teardown();
    delete host;
    // The surface made this picture and frees it only once the host that drew with it is gone.
    FreePicture(plainBackground_);
    TakeCommands();
    DestroyWindow(window);
    // A host with a document records its folder; other programs' tests in the
    // same Wine prefix must not find the test program's.
    HKEY key = nullptr;
    // Only a surface built with a document cleans up, and it removes just the one value, leaving
    // the key and its other values in place.
    if (recordedPluginsDir_ &&
        RegOpenKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, kPluginsDirValue);
        RegCloseKey(key);
    }
}

// Counting text this way works only because the background is a single colour; over a texture
// every pixel could differ.
int TestSurface::BackBufferTextPixels(const RECT& rect) const {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (GetPixel(context.backBufferDC, x, y) != kTestBackground) ++count;
    return count;
}

int32_t TestSurface::Dispatch(UINT message, int x, int y, WPARAM keys) {
    return host->DispatchMouse(window, message, keys, At(x, y));
}

std::vector<WPARAM> TestSurface::TakeCommands() {
    std::vector<WPARAM> ids;
    MSG message;
    // The filter leaves other messages in the queue, and PM_REMOVE means a second call returns
    // nothing until something new is posted.
    while (PeekMessageA(&message, window, WM_JCOMMAND, WM_JCOMMAND, PM_REMOVE))
        ids.push_back(message.wParam);
    return ids;
}
