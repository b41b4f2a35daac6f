#include "toolkit/jancor.h"

#include <cstring>

#include "toolkit/element_text.h"

JAncor::JAncor(JContext* context, const RECT& rect, const char* text, uint64_t linkId,
               const char* hint)
    : JElement(context, hint) {
    // Until Draw has measured the text, the box is this single point.
    left = right = rect.left;
    top = bottom = rect.top;
    CopyBounded(linkText, sizeof linkText, text);
    visited = 0;
    id = linkId;
}

bool JAncor::IsOnLink(int x, int y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
}

void JAncor::Draw(HDC dc) {
    SetTextColor(dc, visited ? RGB(128, 0, 128) : RGB(0, 0, 255));
    SIZE extent = {-1, -1};
    DrawLinkText(dc, ToPixels(*context, left), ToPixels(*context, top), linkText, int(std::strlen(linkText)),
                 &extent);
    SetTextColor(dc, RGB(0, 0, 0));
    if (extent.cx >= 0) {
        right = left + PixelsToUnitsUp(extent.cx, context->dpi);
        bottom = top + PixelsToUnitsUp(extent.cy, context->dpi);
    }
}

int32_t JAncor::HandleMouse(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (IsOnLink(MouseX(lParam), MouseY(lParam))) {
        if (message == WM_MOUSEMOVE) {
            ShowHint(1);
            if (LinkCursor()) SetCursor(LinkCursor());
            return 1;
        }
        if (message == WM_LBUTTONDOWN) {
            visited = 1;
            PostCommand(window);
            return 1;
        }
        return 0;
    }
    // The hintState test avoids clearing the hint again on each move elsewhere.
    if (message == WM_MOUSEMOVE && hintState != 0) ShowHint(0);
    return 0;
}
