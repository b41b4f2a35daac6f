// A horizontal groove with a square thumb dragged by the mouse. The value is
// the thumb's offset in pixels from the groove's start; a centred slider
// shows it relative to the middle. Every change made with the mouse posts
// the id; a double click on the thumb returns it to its neutral value.
#pragma once

#include "toolkit/element_text.h"
#include "toolkit/jelement.h"

struct JBitmap;

constexpr int kCaptionCapacity = 60;

// Style bits.
constexpr int32_t kSliderCentred = 1;
constexpr int32_t kSliderValueText = 4;

class JSlider : public JElement {
public:
    // groove: (left, top) to (right, top). Offsets are packed words (see
    // DecodeOffsetWord); the value text goes to (left + dx, top - dy), the
    // caption likewise by its own offset.
    JSlider(JContext* context, int thumbId, const RECT& groove, int32_t style,
            uint32_t valueOffsetWord, const char* caption, uint32_t captionOffsetWord,
            const char* hint, uint64_t id);
    ~JSlider() override;

    int32_t HandleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Draw(HDC dc) override;
    int32_t ValueBits() override { return 8; }
    int32_t GetValue() override { return valueX; }
    int32_t GetRange() override { return right - left; }
    int32_t GetStyle() override { return style; }
    void SetValue(int32_t value) override;
    void DpiChanged() override;

    bool Centred() const { return (style & kSliderCentred) != 0; }
    int32_t Range() const { return right - left; }
    // The middle for a centred slider, else 0.
    int32_t NeutralValue() const { return Centred() ? Range() / 2 : 0; }
    // The number the value text shows.
    int32_t ShownValue() const { return Centred() ? valueX - Range() / 2 : valueX; }
    void ValueText(char* out, size_t size) const;
    // Boxes of the thumb's size, bounds included: around the thumb, and
    // around the groove's start.
    bool InThumbBox(int x, int y) const;
    bool InStartBox(int x, int y) const;
    // Where the value text is written and erased, as laid out for digits
    // six pixels wide; Draw widens it to the widest value text of the font.
    RECT ValueBox() const;
    int WidestValueText(HDC dc) const;
    // The value the drag puts under pointer (x, y), keeping the grab offset.
    POINT DragValue(int x, int y) const;

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t valueX = 0;
    int32_t valueY = 0;
    int32_t shownValue = 0;
    JBitmap* thumb = nullptr;
    int32_t minimum = 0;
    int32_t digits = 0;
    Offset valueOffset = {0, 0};
    Offset captionOffset = {0, 0};
    char caption[kCaptionCapacity] = {};
    RECT redrawBox = {0, 0, 0, 0};
    RECT valueBox = {0, 0, 0, 0};
    int32_t style = 0;
    int32_t dragState = 0;
    int32_t dragStartValueX = 0, dragStartValueY = 0;
    int32_t dragStartX = 0, dragStartY = 0;

private:
    int thumbId_ = 0;
    void Clamp();
    int ThumbHalfWidth() const;
    int ThumbHalfHeight() const;
};
