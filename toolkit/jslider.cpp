#include "toolkit/jslider.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "toolkit/drawing_primitives.h"
#include "toolkit/jbitmap.h"

JSlider::JSlider(JContext* context, int thumbId, const RECT& groove, int32_t sliderStyle,
                 uint32_t valueOffsetWord, const char* text, uint32_t captionOffsetWord,
                 const char* hint, uint64_t sliderId)
    : JElement(context, hint) {
    id = sliderId;
    thumb = new JBitmap;
    thumbId_ = thumbId;
    if (context) thumb->Load(context->instance, context->currentDC, uint32_t(thumbId), context->dpi);
    style = sliderStyle;
    CopyBounded(caption, sizeof caption, text);
    valueOffset = DecodeOffsetWord(valueOffsetWord);
    captionOffset = DecodeOffsetWord(captionOffsetWord);
    minimum = 0;

    left = groove.left;
    top = groove.top;
    right = groove.right;
    bottom = groove.bottom;
    if (right - left < 10) right = left;
    if (bottom - top < 10) bottom = top;
    valueBox.right = 0;

    digits = SliderDigits(Range(), Centred());
    const int w = ThumbHalfWidth(), h = ThumbHalfHeight();
    redrawBox = {left - w, top - h, right + w + 1, bottom + h + 1};

    dragState = 0;
    valueX = NeutralValue();
    valueY = 0;
}

JSlider::~JSlider() {
    if (thumb) {
        thumb->Release();
        delete thumb;
    }
}

int JSlider::ThumbHalfWidth() const { return thumb ? thumb->UnitWidth() / 2 : 0; }
int JSlider::ThumbHalfHeight() const { return thumb ? thumb->UnitHeight() / 2 : 0; }

void JSlider::DpiChanged() {
    if (!thumb || !context) return;
    thumb->Release();
    thumb->Load(context->instance, context->currentDC, uint32_t(thumbId_), context->dpi);
}

void JSlider::Clamp() {
    valueX = std::min(std::max(valueX, minimum), Range());
    // With minimum at 0, as the constructor leaves it, this holds valueY at 0.
    valueY = std::min(std::max(valueY, minimum), 0);
}

// Neither redraws nor posts a command; the caller does what it needs of these.
void JSlider::SetValue(int32_t value) {
    valueX = value;
    Clamp();
}

void JSlider::ValueText(char* out, size_t size) const {
    FormatSliderValue(out, size, ShownValue(), digits);
}

bool JSlider::InThumbBox(int x, int y) const {
    return std::abs(x - (left + valueX)) <= ThumbHalfWidth() &&
           std::abs(y - (top + valueY)) <= ThumbHalfHeight();
}

// The place where the thumb's centre is at valueX 0. It matters just for choosing the second hint,
// not for starting a drag.
bool JSlider::InStartBox(int x, int y) const {
    return std::abs(x - left) <= ThumbHalfWidth() &&
           std::abs(y - (top + valueY)) <= ThumbHalfHeight();
}

RECT JSlider::ValueBox() const {
    const int x = left + valueOffset.dx;
    const int y = top - valueOffset.dy;
    // Six pixels are allowed per digit, except for an uncentred range of 100, which gets 18.
    const int width = (Centred() || Range() != 100) ? 6 * digits : 18;
    return {x, y + 2, x + width + 3, y + 11};
}

POINT JSlider::DragValue(int x, int y) const {
    // Adding the mouse travel to the starting value keeps the grabbed spot of the thumb under the
    // pointer. A press at x 143 with value 40, moved to x 150, gives 47.
    const int32_t newX = std::min(std::max(dragStartValueX + (x - dragStartX), minimum), Range());
    const int32_t newY = std::min(std::max(dragStartValueY + (y - dragStartY), minimum), 0);
    return {newX, newY};
}

int JSlider::WidestValueText(HDC dc) const {
    int widest = 0;
    const int32_t extremes[] = {Centred() ? -Range() / 2 : 0, Centred() ? Range() / 2 : Range()};
    for (const int32_t shown : extremes) {
        char text[16];
        FormatSliderValue(text, sizeof text, shown, digits);
        SIZE extent = {};
        if (ElementTextExtent(dc, text, int(std::strlen(text)), &extent))
            widest = std::max<int>(widest, PixelsToUnitsUp(extent.cx, context ? context->dpi : kUnitDpi) + 1);
    }
    return widest;
}

void JSlider::Draw(HDC dc) {
    Clamp();
    if (!visibleFlag) {
        TileBackground(*context, dc,
                       {left - 4, top - captionOffset.dy + 1, right + 5, bottom + 6});
        return;
    }
    HDC backBuffer = context->backBufferDC;
    TileBackground(*context, backBuffer, redrawBox);
    DrawGroove(backBuffer, left, top, right, bottom, context->dpi);

    valueBox = ValueBox();
    // The box is sized for narrow digits; a wider font must not lose the
    // last digit, nor leave an old one standing beside a shorter text.
    valueBox.right = std::max<LONG>(valueBox.right, valueBox.left + WidestValueText(backBuffer));
    if (Centred()) {
        SetUnitPixel(backBuffer, left + Range() / 2 + 1, top - 2, kDarkColour, context->dpi);
        SetUnitPixel(backBuffer, left + Range() / 2, top - 2, kDarkColour, context->dpi);
    }
    TileBackground(*context, backBuffer, valueBox);
    char text[16];
    shownValue = ShownValue();
    ValueText(text, sizeof text);
    DrawUnitText(*context, backBuffer, valueBox.left, top - valueOffset.dy, text, int(std::strlen(text)));

    if (thumb)
        thumb->DrawKeyed(backBuffer, ToPixels(*context, left + valueX - ThumbHalfWidth()),
                         ToPixels(*context, top + valueY - ThumbHalfHeight()), 0, 0);
    Present(*context, dc, redrawBox);
    Present(*context, dc, valueBox);
    DrawUnitText(*context, dc, left + captionOffset.dx, top - captionOffset.dy, caption,
                 int(std::strlen(caption)));
}

int32_t JSlider::HandleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = MouseX(lParam), y = MouseY(lParam);
    switch (message) {
    case WM_MOUSEMOVE:
        if (dragState == 1 && wParam == MK_LBUTTON) {
            const POINT value = DragValue(x, y);
            // A move that leaves the value unchanged, such as one beyond the groove's end, posts
            // nothing and goes on to the hint update below.
            if (value.x != valueX || value.y != valueY) {
                valueX = value.x;
                valueY = value.y;
                Redraw();
                if (InThumbBox(x, y))
                    ShowHint(1);
                else if (InStartBox(x, y))
                    ShowHint(2);
                PostCommand(window);
                return 1;
            }
        } else if (dragState == 1) {
            // Any other button or key ends the drag.
            dragState = 0;
        }
        if (InThumbBox(x, y))
            ShowHint(1);
        else if (InStartBox(x, y))
            ShowHint(2);
        else
            ShowHint(0);
        return 0;
    case WM_LBUTTONDOWN:
        if (InThumbBox(x, y)) {
            dragState = 1;
            dragStartValueX = valueX;
            dragStartValueY = valueY;
            dragStartX = x;
            dragStartY = y;
        }
        // Never consumed: an element under the same point still sees it.
        return 0;
    case WM_LBUTTONUP:
        // Nothing is posted on release, as the moves have already reported each change.
        dragState = 0;
        return 0;
    case WM_LBUTTONDBLCLK:
        if (!InThumbBox(x, y)) return 0;
        // The command is posted even if the slider was already at its neutral value.
        valueX = NeutralValue();
        valueY = 0;
        Redraw();
        PostCommand(window);
        return 1;
    default:
        return 0;
    }
}
