#include "toolkit/jhost.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/jbitmap.h"
#include "toolkit/jdocument.h"
#include "toolkit/jelement.h"
#include "toolkit/jpreview.h"

namespace {

constexpr DWORD kPaintDelayMs = 50;

bool IsElementMouseMessage(UINT message) {
    // Just the low 16 bits count, so 0x10200 is judged like 0x0200.
    const uint16_t low = uint16_t(message);
    return low >= kFirstElementMouseMessage && low <= kLastElementMouseMessage;
}

}  // namespace

void CutAfterLastBackslash(char* path) {
    const int length = int(std::strlen(path));
    // Index 0 is not looked at, so a path whose sole backslash comes first stays whole.
    // "C:\Fx\a.dll" becomes "C:\Fx\", and a path without a backslash is unchanged.
    for (int i = length - 1; i >= 1; --i) {
        if (path[i] == '\\') {
            path[i + 1] = '\0';
            return;
        }
    }
}

JHost::JHost(JContext* owner, HINSTANCE instance, JDocument* document) : context(owner) {
    context->instance = instance;
    context->count = 0;
    context->document = document;
    context->preview = nullptr;
    if (document) {
        // The document finds count, document and preview already reset here; presetListId and the
        // drawing fields follow later, so values it put there would be lost.
        document->HostOpened(*this);
        RecordPluginsDir(instance);
    }
    context->presetListId = 0;
    presetIndex = 0;
    context->background = nullptr;
    context->currentDC = nullptr;
    context->backBufferDC = nullptr;
    backBufferBitmap = nullptr;
    std::srand(GetTickCount());
}

void JHost::RecordPluginsDir(HINSTANCE instance) {
    char folder[kPathCapacity] = {};
    const DWORD length = GetModuleFileNameA(instance, folder, kPathCapacity);
    if (length == 0) return;
    // A path too long for the buffer is cut, and some Windows versions then leave out the
    // terminator.
    folder[kPathCapacity - 1] = '\0';
    CutAfterLastBackslash(folder);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, const_cast<char*>(""),
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    // The size of a REG_SZ value includes the terminator.
    RegSetValueExA(key, kPluginsDirValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                   DWORD(std::strlen(folder) + 1));
    RegCloseKey(key);
}

void JHost::Setup(HWND window, int backgroundId, int cursorId, const RECT* hintRect) {
    context->window = window;
    context->dpi = WindowDpi(window);
    CreateToolkitFonts(context->dpi);
    LoadLinkCursor(context->instance, cursorId);
    context->hintRect = hintRect ? *hintRect : RECT{0, 0, 0, 0};
    CreateBackBuffer(window);

    JBitmap* background = new JBitmap;
    if (context->currentDC) {
        background->Load(context->instance, context->currentDC, uint32_t(backgroundId), context->dpi);
    } else {
        HDC dc = GetDC(window);
        background->Load(context->instance, dc, uint32_t(backgroundId), context->dpi);
        ReleaseDC(window, dc);
    }
    context->background = background;
    backgroundId_ = backgroundId;
    ownsBackground_ = true;
}

void JHost::CreateBackBuffer(HWND window) {
    RECT frame = {};
    GetWindowRect(window, &frame);
    POINT corner = {frame.right, frame.bottom};
    // The window's lower right corner in client coordinates: (900, 700) on screen with the client
    // origin at (100, 130) gives 800 x 570. That covers the client area and the right and bottom
    // frame as well.
    ScreenToClient(window, &corner);
    clientRect = {0, 0, corner.x, corner.y};

    BITMAPINFOHEADER description = {};
    description.biSize = sizeof description;
    description.biWidth = corner.x;
    // A negative height means rows run from the top down.
    description.biHeight = -corner.y;
    description.biPlanes = 1;
    description.biBitCount = 24;
    description.biCompression = BI_RGB;

    HDC windowDC = GetDC(window);
    backBufferBitmap =
        CreateDIBitmap(windowDC, &description, 0, nullptr, nullptr, DIB_RGB_COLORS);
    context->backBufferDC = CreateCompatibleDC(windowDC);
    ReleaseDC(window, windowDC);
    if (context->backBufferDC) {
        if (backBufferBitmap) SelectObject(context->backBufferDC, backBufferBitmap);
        PrepareElementDC(context->backBufferDC);
    }
}

void JHost::ChangeDpi(HWND window, int dpi) {
    if (dpi <= 0 || dpi == context->dpi) return;
    context->dpi = dpi;
    CreateToolkitFonts(dpi);
    if (context->backBufferDC) DeleteDC(context->backBufferDC);
    if (backBufferBitmap) DeleteObject(backBufferBitmap);
    context->backBufferDC = nullptr;
    backBufferBitmap = nullptr;
    CreateBackBuffer(window);
    if (ownsBackground_ && context->background) {
        JBitmap* background = context->background;
        background->Release();
        HDC dc = GetDC(window);
        background->Load(context->instance, dc, uint32_t(backgroundId_), dpi);
        ReleaseDC(window, dc);
    }
    for (int i = 0; i < context->count && i < kMaxElements; ++i)
        if (context->elements[i]) context->elements[i]->DpiChanged();
}

HDC JHost::PaintBegin() {
    Sleep(kPaintDelayMs);
    // Validates the update region and fills rcPaint, which PaintElements tiles; PaintEnd has to
    // follow to close it.
    BeginPaint(context->window, &paint);
    // A DC of its own, so drawing is not clipped to the update region.
    paintDC_ = GetDC(context->window);
    PrepareElementDC(paintDC_);
    context->currentDC = paintDC_;
    if (context->preview) context->preview->renderStartTime = 0;
    return paintDC_;
}

void JHost::PaintElements() {
    // The update rectangle is in the window's pixels already.
    if (context->currentDC && context->background && context->background->dc)
        context->background->Tile(context->currentDC, paint.rcPaint);
    for (int i = 0; i < context->count && i < kMaxElements; ++i) {
        JElement* element = context->elements[i];
        // Read afresh for each element: a render started by an element may
        // dispatch mouse input in between.
        if (element && element->visibleFlag) element->Draw(context->currentDC);
    }
}

void JHost::PaintEnd() {
    if (paintDC_) ReleaseDC(context->window, paintDC_);
    paintDC_ = nullptr;
    context->currentDC = nullptr;
    EndPaint(context->window, &paint);
}

int32_t JHost::DispatchMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsElementMouseMessage(message) || context->count <= 0) return 0;
    // Dispatch may run nested inside a paint; the painter's DC comes back
    // afterwards.
    HDC outer = context->currentDC;
    HDC dc = GetDC(window);
    PrepareElementDC(dc);
    context->currentDC = dc;
    int32_t consumed = 0;
    // Elements hit-test in units. The wheel messages carry screen
    // coordinates, which no element reads.
    const uint16_t low = uint16_t(message);
    const LPARAM point =
        (low == WM_MOUSEWHEEL || low == WM_MOUSEHWHEEL) ? lParam : PointToUnits(lParam, context->dpi);
    for (int i = 0; i < context->count && i < kMaxElements; ++i) {
        JElement* element = context->elements[i];
        if (!element || !element->inputFlag) continue;
        if (element->HandleMouse(window, message, wParam, point)) {
            consumed = 1;
            break;
        }
    }
    ReleaseDC(window, dc);
    context->currentDC = outer;
    return consumed;
}

void JHost::Teardown() {
    if (context->background) {
        context->background->Release();
        delete context->background;
        context->background = nullptr;
    }
    if (context->backBufferDC) {
        // The DC goes first, since a bitmap should not be deleted while it is selected into one.
        DeleteDC(context->backBufferDC);
        context->backBufferDC = nullptr;
    }
    if (backBufferBitmap) {
        DeleteObject(backBufferBitmap);
        backBufferBitmap = nullptr;
    }
    for (int i = 0; i < context->count && i < kMaxElements; ++i) {
        // count stays as it is; the null entries make the paint and dispatch loops pass over the
        // deleted elements.
        delete context->elements[i];
        context->elements[i] = nullptr;
    }
    // Comes last, so the elements are already gone when the document is told.
    if (context->document) context->document->HostClosed(*this);
}
