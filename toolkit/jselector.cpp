#include "toolkit/jselector.h"

#include <algorithm>
#include <cstring>

#include "toolkit/jbitmap.h"

JSelector::JSelector(JContext* context, const RECT& rect, int stripId, uint32_t captionOffsetWord,
                     const char* text, int32_t first, int32_t last, const char* hint,
                     uint64_t selectorId, int32_t selectorStyle, const char* selectorTag)
    : JElement(context, hint) {
    id = selectorId;
    style = selectorStyle;
    const int x = rect.left, y = rect.top;
    eraseRect = {x, y, x + rect.right, y + rect.bottom};
    strip = new JBitmap;
    stripId_ = stripId;
    if (context) strip->Load(context->instance, context->currentDC, uint32_t(stripId), context->dpi);
    const int cell = strip->UnitHeight();
    box = {x, y, x + cell, y + cell};

    firstItem = first;
    twoPhase = last <= 0 ? 1 : 0;
    lastItem = last <= 0 ? -last : last;
    index = firstItem;

    captionOffset = DecodeOffsetWord(captionOffsetWord);
    CopyBounded(caption, sizeof caption, text);
    CopyBounded(tag, sizeof tag, selectorTag);
}

JSelector::~JSelector() {
    if (strip) {
        strip->Release();
        delete strip;
    }
}

void JSelector::DpiChanged() {
    if (!strip || !context) return;
    strip->Release();
    strip->Load(context->instance, context->currentDC, uint32_t(stripId_), context->dpi);
}

void JSelector::SetValue(int32_t value) {
    // The value counts from firstItem, as in GetValue. Nothing is redrawn here, so the caller has
    // to draw.
    index = std::min(std::max(value + firstItem, firstItem), lastItem);
}

bool JSelector::IsOn(int x, int y) const {
    return box.left <= x && x <= box.right && box.top <= y && y <= box.bottom;
}

void JSelector::Step(int direction) {
    index += direction;
    if (index > lastItem) index = firstItem;
    // The lower wrap tests against 0, as the selectors of the dialogs all
    // start at item 0.
    if (index < 0) index = lastItem;
    Draw(context->currentDC);
}

void JSelector::Draw(HDC dc) {
    if (!visibleFlag) {
        TileBackground(*context, dc, eraseRect);
        return;
    }
    const int cell = strip->height;
    const int start = cell * index;
    if (start < 0 || start + cell > strip->width) return;
    HDC backBuffer = context->backBufferDC;
    const int x = ToPixels(*context, box.left), y = ToPixels(*context, box.top);
    for (int i = 0; i < cell; ++i)
        for (int j = 0; j < cell; ++j)
            SetPixelV(backBuffer, x + i, y + j,
                      strip->dc ? GetPixel(strip->dc, start + i, j) : RGB(0, 0, 0));
    Present(*context, dc, box);
    DrawUnitText(*context, dc, box.left + captionOffset.dx, box.top - captionOffset.dy, caption,
                 int(std::strlen(caption)));
}

int32_t JSelector::HandleMouse(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (!IsOn(MouseX(lParam), MouseY(lParam))) {
        if (message == WM_MOUSEMOVE) ShowHint(0);
        // Leaving with the button held takes the press back to the state it
        // came from, whichever button made it.
        if (twoPhase && index % 2 != 0) {
            // A left press from 2 to 3 goes back to 2. A right press from 0 wrapped to 3, and
            // stepping forward wraps it to 0 again.
            Step(-pressDirection);
            pressDirection = +1;
        }
        return 0;
    }
    switch (message) {
    case WM_MOUSEMOVE:
        ShowHint(1);
        return 0;
    case WM_LBUTTONDOWN:
        pressDirection = +1;
        Step(+1);
        if (!twoPhase) PostCommand(window);
        return 1;
    case WM_RBUTTONDOWN:
        pressDirection = -1;
        Step(-1);
        if (!twoPhase) PostCommand(window);
        return 1;
    case WM_LBUTTONUP:
        // An even index means no press is pending, for instance because leaving the box took it
        // back.
        if (!twoPhase || index % 2 == 0) return 0;
        Step(+1);
        // Between presses the direction rests at +1, so an odd index set through SetValue is
        // undone by a step of -1.
        pressDirection = +1;
        PostCommand(window);
        return 1;
    case WM_RBUTTONUP:
        if (!twoPhase || index % 2 == 0) return 0;
        Step(-1);
        pressDirection = +1;
        PostCommand(window);
        return 1;
    default:
        return 0;
    }
}
