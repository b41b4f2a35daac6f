#include "toolkit/jpreview.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolkit/drawing_primitives.h"
#include "toolkit/element_text.h"
#include "toolkit/preview_pixels.h"

namespace {

constexpr char kTransferText[] = "DATA TRANSFER ... PLEASE WAIT";
// Part 1 over the whole picture, part 2 over the detail view.
constexpr char kDetailHint[] =
    "Right click: this point at 100 % as Apply renders it@"
    "Right click: back to the whole picture.  Drag: move the 100 % view";

// Client coordinates as signed values: a drag may leave the window.
int32_t SignedX(LPARAM lParam) { return int16_t(uint32_t(lParam) & 0xFFFF); }
// The cast to int16_t keeps the sign: a high word of 0xFC7C becomes -900 instead of 64636.
int32_t SignedY(LPARAM lParam) { return int16_t((uint32_t(lParam) >> 16) & 0xFFFF); }

// The trailing parentheses zero the buffer. When memory runs out the result is null instead of an
// exception, which Init turns into failed.
uint8_t* AllocateBuffer(size_t bytes) { return new (std::nothrow) uint8_t[bytes](); }

}  // namespace

JPreview::JPreview(JContext* context, const RECT& meter) : JElement(context, kDetailHint) {
    meterBox = meter;
}

// Planes is 0 until Init has a usable picture, so this is false before then.
bool JPreview::DetailAvailable() const {
    return !failed && Planes() != 0 && (image.width > width || image.height > height);
}

// Needs detailWidth and detailHeight set first, both no larger than the picture, so the upper
// limits cannot fall below 0. A window 80 wide over 300 columns stops at 220.
void JPreview::MoveDetail(int32_t x, int32_t y) {
    detailX = std::max(0, std::min(x, image.width - detailWidth));
    detailY = std::max(0, std::min(y, image.height - detailHeight));
}

// Only posts the pane's command and returns. Without a context or a window nothing is posted.
void JPreview::RequestRender() {
    if (context && context->window) PostCommand(context->window);
}

void JPreview::ShowDetail(int32_t pictureX, int32_t pictureY) {
    if (!DetailAvailable()) return;
    // The size comes before MoveDetail, which clamps with it. For an 80 x 60 pane over 300 x 200
    // pixels, a click on (40, 40) puts the corner at (0, 10).
    detailWidth = std::min(width, image.width);
    detailHeight = std::min(height, image.height);
    MoveDetail(pictureX - detailWidth / 2, pictureY - detailHeight / 2);
    detail = 1;
    // Ends a drag in progress, whose stored origin would not fit the new window.
    dragging = 0;
    RequestRender();
}

void JPreview::ShowWhole() {
    if (!detail) return;
    detail = 0;
    dragging = 0;
    RequestRender();
}

int32_t JPreview::HandleMouse(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // Until the first paint has loaded the picture, and for a picture that fits, messages pass on
    // to the other elements and the dialog.
    if (!loaded || !DetailAvailable()) return 0;
    const int32_t x = SignedX(lParam), y = SignedY(lParam);
    const bool inside = x >= paneRect.left && x < paneRect.right && y >= paneRect.top && y < paneRect.bottom;
    switch (message) {
        case WM_RBUTTONDOWN: {
            if (!inside) return 0;
            if (detail) {
                ShowWhole();
            } else {
                // A pane pixel stands for `scale` picture pixels.
                const float scale = std::max(image.scale, 1.0f);
                // At scale 4 a click 10 pixels into the pane means picture pixel 40.
                ShowDetail(int32_t(float(x - paneRect.left) * scale), int32_t(float(y - paneRect.top) * scale));
            }
            // The flag has just changed, so the hint describes the view now requested.
            ShowHint(detail ? 2 : 1);
            return 1;
        }
        // Consumed so that the dialog does not see the rest of a click the pane has handled. A
        // quick second press that arrives as a double click does not switch the view again.
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK: return inside ? 1 : 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!detail || !inside) return 0;
            // Pointer and window positions are kept from the press; moves are measured from them,
            // so clamping at an edge adds up no error.
            dragging = 1;
            dragStartX = x;
            dragStartY = y;
            dragOriginX = detailX;
            dragOriginY = detailY;
            return 1;
        // No test for inside: a drag may end anywhere.
        case WM_LBUTTONUP:
            if (!dragging) return 0;
            dragging = 0;
            return 1;
        case WM_MOUSEMOVE:
            if (dragging) {
                // A release outside the window may never arrive here. A move without the button
                // held reveals it and ends the drag.
                if (!(wParam & MK_LBUTTON)) {
                    dragging = 0;
                    return 0;
                }
                const int32_t oldX = detailX, oldY = detailY;
                // The picture follows the pointer, so the window moves the opposite way. Dragging
                // from (50, 40) to (30, 30) takes a corner at (0, 10) to (20, 20).
                MoveDetail(dragOriginX - (x - dragStartX), dragOriginY - (y - dragStartY));
                // Pulling further against an edge changes nothing and must not cost a render.
                if (detailX != oldX || detailY != oldY) RequestRender();
                return 1;
            }
            // Returns 0 although the hint may change, so that elements registered later still see
            // the move and can clear their own hints.
            ShowHint(inside ? (detail ? 2 : 1) : 0);
            return 0;
        default: return 0;
    }
}

JPreview::~JPreview() {
    delete[] source;
    delete[] mask;
    delete[] display;
    // Another pane may have registered since; its entry is left alone.
    if (context && context->preview == this) context->preview = nullptr;
    if (context && context->document) context->document->PaneClosed(*this);
    // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
    if (memoryDC) DeleteDC(memoryDC);
    if (bitmap) DeleteObject(bitmap);
}

void JPreview::Init(const RECT& pane) {
    failed = 0;
    paneRect = pane;
    // The mask clears the two lowest bits, so 82 becomes 80, and also the bits from 4096 up. A
    // multiple of 4 pixels makes a 24-bit row a multiple of 4 bytes, as a DIB requires, without
    // padding.
    width = (pane.right - pane.left) & 0xFFC;
    height = (pane.bottom - pane.top) & 0xFFC;
    paneRect.right = paneRect.left + width;
    paneRect.bottom = paneRect.top + height;

    bitmapDescription = {};
    bitmapDescription.biSize = sizeof bitmapDescription;
    bitmapDescription.biWidth = width;
    // A negative height means the top row comes first, which is the order of the pane's buffers.
    bitmapDescription.biHeight = -height;
    bitmapDescription.biPlanes = 1;
    bitmapDescription.biBitCount = 24;
    bitmapDescription.biCompression = BI_RGB;

    HDC windowDC = GetDC(context->window);
    bitmap = CreateDIBitmap(windowDC, &bitmapDescription, 0, nullptr, nullptr, DIB_RGB_COLORS);
    if (!bitmap) {
        ReleaseDC(context->window, windowDC);
        failed = 1;
        return;
    }
    memoryDC = CreateCompatibleDC(windowDC);
    // The bitmap stays selected, so Draw can use memoryDC directly.
    if (memoryDC) SelectObject(memoryDC, bitmap);
    ReleaseDC(context->window, windowDC);
    if (!memoryDC) failed = 1;

    JDocument* document = context->document;
    image = JPreviewImage();
    // The conversion turns 3- or 4-byte pixels into 3-byte ones; nothing
    // else fits the buffers.
    if (!document || !document->PreviewImage(image) || Planes() < 3 || Planes() > 4) {
        // Zero planes also keeps DetailAvailable false and stops ResamplePlane.
        image.planes = 0;
        failed = 1;
        return;
    }
    const size_t pixels = size_t(width) * size_t(height);
    source = AllocateBuffer(pixels * Planes());
    // Sized for the render's 3 or 4 bytes per pixel; the conversion later packs the result to 3
    // bytes in the same buffer.
    display = AllocateBuffer(pixels * Planes());
    if (!source || !display) failed = 1;
    if (image.mask) {
        mask = AllocateBuffer(pixels);
        if (!mask) failed = 1;
    }

    context->preview = this;
    document->PaneOpened(*this);
    // The pane is offered no mouse messages until this flag is set from outside.
    inputFlag = 0;
    converted = loaded = renderRequest = 0;

    const float scale = std::max(image.scale, 1.0f);
    // A 300 x 200 picture at scale 4 covers 75 x 50 pixels of an 80 x 60 pane; the rest shows
    // background.
    imageWidth = int32_t(float(image.width) / scale);
    imageHeight = int32_t(float(image.height) / scale);
    // The scale is chosen so the image fits; a pane smaller than that still
    // must not be written past.
    imageWidth = std::min(std::max(imageWidth, 0), width);
    imageHeight = std::min(std::max(imageHeight, 0), height);
    backgroundRed = 227;
    backgroundGreen = 217;
    backgroundBlue = 203;
}

void JPreview::ResamplePlane(const uint8_t* from, int32_t sourceStep, int32_t sourcePlane,
                             int32_t sourceRowBytes, uint8_t* destination,
                             int32_t destinationStep, int32_t destinationPlane) {
    if (Planes() == 0 || !from || !destination || !image.scratch) return;
    ResampleGeometry geometry;
    geometry.sourceRows = image.height;
    geometry.sourceColumns = image.width;
    geometry.scale = image.scale;
    geometry.targetWidth = imageWidth;
    geometry.targetHeight = imageHeight;
    // Rows are spaced by the pane's width, not the reduced picture's, so they land where the
    // render and the conversion expect them.
    geometry.destinationRowPixels = width;
    geometry.scratch = image.scratch;
    geometry.scratchRowBytes = image.scratchRowBytes;
    ::ResamplePlane(geometry, from, sourceStep, sourcePlane, sourceRowBytes, destination,
                    destinationStep, destinationPlane);
}

void JPreview::TransferHostImage() {
    if (!image.pixels) return;
    // The planes are interleaved, so each one starts at its own index and steps by the plane
    // count. The mask is a single plane with step 1.
    const int32_t planes = Planes();
    for (int32_t plane = 0; plane < planes; ++plane)
        ResamplePlane(image.pixels, planes, plane, image.rowBytes, source, planes, plane);
    if (mask && image.mask) ResamplePlane(image.mask, 1, 0, image.maskRowBytes, mask, 1, 0);
}

void JPreview::RunRenderer() {
    if (context->document) context->document->RenderPreview(*this);
}

void JPreview::Draw(HDC dc) {
    if (failed) return;
    if (!loaded) {
        DrawUnitText(*context, dc, paneRect.left + 20, paneRect.top + 20, kTransferText,
                     int(sizeof kTransferText - 1));
        TransferHostImage();
        RunRenderer();
        loaded = 1;
    }
    if (renderRequest) {
        RunRenderer();
        renderRequest = 0;
    }
    if (!converted) {
        ConvertForDisplay(display, Planes(), width, height, detail ? detailWidth : imageWidth,
                          detail ? detailHeight : imageHeight);
        converted = 1;
    }
    BITMAPINFO info = {};
    info.bmiHeader = bitmapDescription;
    SetDIBitsToDevice(memoryDC, 0, 0, width, height, 0, 0, 0, height, display, &info,
                      DIB_RGB_COLORS);
    DrawFrame(memoryDC, {2, 2, width - 2, height - 2});
    if (context->dpi == kUnitDpi) {
        BitBlt(dc, paneRect.left, paneRect.top, width, height, memoryDC, 0, 0, SRCCOPY);
    } else {
        // The render is made at the pane's 100 % size; each of its pixels
        // covers the window pixels of its unit.
        const RECT pane = ToPixels(*context, paneRect);
        const int mode = SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, pane.left, pane.top, pane.right - pane.left, pane.bottom - pane.top, memoryDC, 0, 0,
                   width, height, SRCCOPY);
        SetStretchBltMode(dc, mode);
    }
    DrawMeter(dc);
}

void JPreview::DrawMeter(HDC dc) {
    if (renderStartTime == 0 || meterBox.right == 0) return;
    FormatMeterText(meterText, sizeof meterText, GetTickCount() - renderStartTime);
    if (context->dpi == kUnitDpi) {
        Rectangle(dc, meterBox.left, meterBox.top, meterBox.right, meterBox.bottom);
    } else {
        // A one-unit black border around white, as the rectangle draws it
        // at 100 %.
        const RECT outer = ToPixels(*context, meterBox);
        const RECT inner = ToPixels(*context, RECT{meterBox.left + 1, meterBox.top + 1, meterBox.right - 1,
                                                  meterBox.bottom - 1});
        FillRect(dc, &outer, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    DrawUnitText(*context, dc, meterBox.left + 2, meterBox.top + 1, meterText, int(std::strlen(meterText)));
    renderStartTime = 0;
}
