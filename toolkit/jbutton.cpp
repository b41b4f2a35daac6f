#include "toolkit/jbutton.h"

#include "toolkit/jbitmap.h"

namespace {

JBitmap* LoadPicture(const JContext* context, int resourceId) {
    if (resourceId == 0 || !context) return nullptr;
    JBitmap* picture = new JBitmap;
    picture->Load(context->instance, context->currentDC, uint32_t(resourceId), context->dpi);
    return picture;
}

// Clears the caller's pointer as well, so a second call on the same picture does nothing.
void FreePicture(JBitmap*& picture) {
    if (!picture) return;
    picture->Release();
    delete picture;
    picture = nullptr;
}

}  // namespace

JButton::JButton(JContext* context, const char* hint) : JElement(context, hint) {
    directDraw = 0;
}

JButton::~JButton() {
    FreePicture(pressedImage);
    FreePicture(normalImage);
}

void JButton::Place(const RECT& rect, int normalId, int pressedId, uint64_t buttonId) {
    left = rect.left;
    top = rect.top;
    right = rect.right;
    bottom = rect.bottom;
    // Placing again must not leak the earlier pictures' references.
    FreePicture(pressedImage);
    FreePicture(normalImage);
    normalImage = LoadPicture(context, normalId);
    pressedImage = LoadPicture(context, pressedId);
    normalId_ = normalId;
    pressedId_ = pressedId;
    originX = left;
    originY = top;
    if (normalImage) {
        right = left + normalImage->UnitWidth();
        bottom = top + normalImage->UnitHeight();
    }
    if (normalId == pressedId) {
        right += 1;
        bottom += 1;
        pressedOffset = 1;
    } else {
        pressedOffset = 0;
    }
    pressState = kButtonIdle;
    id = buttonId;
}

void JButton::DpiChanged() {
    FreePicture(pressedImage);
    FreePicture(normalImage);
    normalImage = LoadPicture(context, normalId_);
    pressedImage = LoadPicture(context, pressedId_);
}

bool JButton::IsOver(int x, int y) const {
    return left < x && x < right && top < y && y < bottom;
}

void JButton::ShowState(bool pressed) {
    if (!normalImage || !pressedImage) return;
    HDC backBuffer = context->backBufferDC;
    TileBackground(*context, backBuffer, Rect());
    const int x = ToPixels(*context, originX), y = ToPixels(*context, originY);
    const int offset = ToPixels(*context, pressedOffset);
    if (pressed)
        pressedImage->DrawKeyed(backBuffer, x, y, offset, offset);
    else
        normalImage->DrawKeyed(backBuffer, x, y, 0, 0);
    Present(*context, context->currentDC, Rect());
}

void JButton::Draw(HDC dc) {
    if (!visibleFlag) {
        TileBackground(*context, dc, Rect());
        return;
    }
    if (!normalImage) return;
    TileBackground(*context, context->backBufferDC, Rect());
    const int x = ToPixels(*context, originX), y = ToPixels(*context, originY);
    if (directDraw) {
        normalImage->DrawKeyedDirect(dc, x, y);
    } else {
        normalImage->DrawKeyed(context->backBufferDC, x, y, 0, 0);
        Present(*context, dc, Rect());
    }
}

int32_t JButton::HandleMouse(HWND window, UINT message, WPARAM, LPARAM lParam) {
    const bool over = IsOver(MouseX(lParam), MouseY(lParam));
    switch (message) {
    case WM_MOUSEMOVE:
        if (over) {
            ShowHint(1);
        } else {
            if (pressState == kButtonHeld) {
                ShowState(false);
                pressState = kButtonIdle;
            }
            ShowHint(0);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (over) {
            ShowState(true);
            pressState = kButtonHeld;
        }
        return 0;
    case WM_LBUTTONUP:
        // The pointer position is not checked here: moving off has already put the state back to
        // idle.
        if (pressState == kButtonHeld) {
            ShowState(false);
            PostCommand(window);
            // No longer held, so another release without a new press posts nothing.
            pressState = kButtonFired;
            return 1;
        }
        pressState = kButtonIdle;
        return 0;
    default:
        return 0;
    }
}
