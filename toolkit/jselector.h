// A picture that steps through the cells of a strip when clicked. Two-phase
// selectors show an odd "pressed" cell while the button is held and settle on
// the next even cell when it is released over them; that completed click
// posts the id. Either mouse button switches it, the right one backwards.
#pragma once

#include "toolkit/element_text.h"
#include "toolkit/jelement.h"

struct JBitmap;

constexpr int kSelectorCaptionCapacity = 44;
constexpr int kSelectorTagCapacity = 40;

class JSelector : public JElement {
public:
    // rect is (x, y, width, height); the picture's cells are as wide as the
    // strip is high. A last item of 0 or less means two-phase with the items
    // first .. -last; a positive one means single-phase.
    JSelector(JContext* context, const RECT& rect, int stripId, uint32_t captionOffsetWord,
              const char* caption, int32_t firstItem, int32_t lastItem, const char* hint,
              uint64_t id, int32_t style, const char* tag);
    ~JSelector() override;

    int32_t HandleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Draw(HDC dc) override;
    int32_t GetValue() override { return index - firstItem; }
    // Clamped into the item range; an odd value leaves the pressed look up
    // until the next click.
    void SetValue(int32_t value) override;
    void DpiChanged() override;

    // On the picture: inside the box, bounds included.
    bool IsOn(int x, int y) const;
    // One step forward or back with the wrap; draws on the current DC.
    void Step(int direction);

    int32_t index = 0;
    RECT box = {0, 0, 0, 0};
    RECT eraseRect = {0, 0, 0, 0};
    int32_t style = 0;
    JBitmap* strip = nullptr;
    int32_t firstItem = 0, lastItem = 0;
    char tag[kSelectorTagCapacity] = {};
    int32_t twoPhase = 0;
    Offset captionOffset = {0, 0};
    char caption[kSelectorCaptionCapacity] = {};
    // +1 while a left press is held, -1 while a right press is; a pressed
    // look set from outside counts as a left press.
    int32_t pressDirection = +1;

private:
    int stripId_ = 0;
};
