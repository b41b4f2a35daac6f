#include "toolkit/jelement.h"

#include <cstring>

#include "toolkit/element_text.h"

JElement::JElement(JContext* owner, const char* hint) : context(owner) {
    if (context) RegisterElement(*context, this);
    CopyBounded(hintText, sizeof hintText, hint);
}

void JElement::ShowHint(int part) {
    if (part == hintState || hintText[0] == '\0' || !context) return;
    const RECT& line = context->hintRect;
    HDC backBuffer = context->backBufferDC;
    if (backBuffer) {
        TileBackground(*context, backBuffer, line);
        SetTextColor(backBuffer, HintTextColour());
        const TextSpan text = HintPart(hintText, part);
        DrawUnitText(*context, backBuffer, line.left, line.top, text.start, text.length);
        const int kept = text.length < int(sizeof context->shownHint) ? text.length : int(sizeof context->shownHint) - 1;
        if (kept > 0) std::memcpy(context->shownHint, text.start, size_t(kept));
        context->shownHint[kept > 0 ? kept : 0] = '\0';
    }
    Present(*context, context->currentDC, line);
    hintState = part;
}

void JElement::Redraw() {
    if (erasedMark || !context) return;
    if (context->currentDC) {
        Draw(context->currentDC);
    } else if (context->window) {
        HDC dc = GetDC(context->window);
        PrepareElementDC(dc);
        Draw(dc);
        ReleaseDC(context->window, dc);
    }
    if (visibleFlag == 0) erasedMark = 1;
}

void JElement::PostCommand(HWND window) const {
    // Posted, not sent, so the dialog handles it after the current mouse dispatch has returned.
    if (id != 0) PostMessageA(window, WM_JCOMMAND, WPARAM(id), 0);
}
