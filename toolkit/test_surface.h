// Test fixtures for the toolkit: a hidden dialog-sized window with a host
// set up on it, in-memory pictures, a capture DC standing in for the screen,
// and helpers to read pixels and collect posted commands.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "toolkit/jbitmap.h"
#include "toolkit/jcontext.h"
#include "toolkit/jdocument.h"
#include "toolkit/jhost.h"

// A memory DC with a 24-bit DIB selected, filled with one colour.
class TestCanvas {
public:
    TestCanvas(int width, int height, COLORREF fill);
    ~TestCanvas();
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    void Fill(const RECT& rect, COLORREF colour);
    // Pixels of rect that differ from colour.
    int CountOtherThan(const RECT& rect, COLORREF colour) const;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// A picture outside the cache, drawn by a function of its pixel position.
JBitmap* MakePicture(int width, int height, const std::function<COLORREF(int, int)>& pixel);
// Frees what MakePicture made (the cache knows nothing of it).
void FreePicture(JBitmap* picture);

constexpr COLORREF kTestBackground = RGB(230, 220, 200);
constexpr int kSurfaceWidth = 905;
constexpr int kSurfaceHeight = 639;

// A document that serves a picture the test owns and records what the host
// and the pane tell it; RenderPreview calls `render` when one is set.
class TestDocument : public JDocument {
public:
    void HostOpened(JHost& host) override { openHost = &host; }
    void HostClosed(JHost& host) override {
        if (openHost == &host) openHost = nullptr;
    }
    void PaneOpened(JPreview& pane) override { openPane = &pane; }
    void PaneClosed(JPreview& pane) override {
        if (openPane == &pane) openPane = nullptr;
    }
    bool PreviewImage(JPreviewImage& picture) const override {
        picture = image;
        return true;
    }
    void RenderPreview(JPreview& pane) override {
        ++renders;
        if (render) render(pane);
    }

    JPreviewImage image;
    std::function<void(JPreview&)> render;
    int renders = 0;
    JHost* openHost = nullptr;
    JPreview* openPane = nullptr;
};

// A host on a hidden window of the main dialog's client size, with a plain
// background colour so that drawn pixels can be told from it, and the back
// buffer filled with that background.
class TestSurface {
public:
    explicit TestSurface(JDocument* document = nullptr);
    ~TestSurface();
    TestSurface(const TestSurface&) = delete;
    TestSurface& operator=(const TestSurface&) = delete;

    JContext context;
    JHost* host = nullptr;
    HWND window = nullptr;
    // Stands in for the window while elements are fed directly.
    TestCanvas screen{kSurfaceWidth, kSurfaceHeight, RGB(1, 2, 3)};

    COLORREF BackBufferAt(int x, int y) const { return GetPixel(context.backBufferDC, x, y); }
    int BackBufferTextPixels(const RECT& rect) const;
    // Sends a mouse message through the host, as a dialog procedure does.
    int32_t Dispatch(UINT message, int x, int y, WPARAM keys = 0);
    // WM_JCOMMAND ids posted to the window since the last call.
    std::vector<WPARAM> TakeCommands();

private:
    JBitmap* plainBackground_ = nullptr;
    bool recordedPluginsDir_;
};

inline LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
