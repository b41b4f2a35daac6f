// An underlined text link that posts its id when pressed. It draws straight
// onto the target, without the back buffer, and learns its clickable extent
// from its first drawing.
#pragma once

#include "toolkit/jelement.h"

constexpr int kLinkTextCapacity = 60;

class JAncor : public JElement {
public:
    // Only the rectangle's left and top are used.
    JAncor(JContext* context, const RECT& rect, const char* linkText, uint64_t id,
           const char* hint);

    int32_t HandleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Draw(HDC dc) override;

    // On the link: inside its extent, all four edges included.
    bool IsOnLink(int x, int y) const;

    int32_t visited = 0;
    int32_t left = 0, top = 0;
    int32_t right = 0, bottom = 0;
    char linkText[kLinkTextCapacity] = {};
};
