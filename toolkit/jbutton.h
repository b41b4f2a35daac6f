// A push button made of a skin picture: pressed look while the left button
// is held on it, id posted when the button is released after such a press.
// A press is cancelled only by moving off the button.
#pragma once

#include "toolkit/jelement.h"

struct JBitmap;

// Press states.
constexpr int32_t kButtonIdle = 0;
constexpr int32_t kButtonHeld = 1;
constexpr int32_t kButtonFired = 3;

class JButton : public JElement {
public:
    // No pictures, rectangle or id until Place.
    JButton(JContext* context, const char* hint);
    ~JButton() override;

    // Loads the pictures (id 0: none) and sets the rectangle and id. With a
    // normal picture the rectangle takes its size; the same picture for both
    // looks makes the pressed look the picture moved one pixel right and
    // down, and the rectangle one pixel larger.
    void Place(const RECT& rect, int normalId, int pressedId, uint64_t id);

    int32_t HandleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Draw(HDC dc) override;
    void DpiChanged() override;

    // Over the button: strictly inside the rectangle, its border excluded.
    bool IsOver(int x, int y) const;

    JBitmap* normalImage = nullptr;
    JBitmap* pressedImage = nullptr;
    int32_t pressState = kButtonIdle;
    int32_t originX = 0, originY = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Set by the owner after Place: paint the picture straight onto the
    // target, pixel by pixel, instead of through the back buffer.
    int32_t directDraw = 0;
    int32_t pressedOffset = 0;

private:
    int normalId_ = 0, pressedId_ = 0;
    // Pressed or released look through the back buffer, presented to the
    // current DC; only when both pictures exist.
    void ShowState(bool pressed);
    RECT Rect() const { return {left, top, right, bottom}; }
};
