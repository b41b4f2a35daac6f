#include "toolkit/jcontext.h"

#include <cstring>

#include "toolkit/jbitmap.h"

namespace {

HFONT plainFont = nullptr;
HFONT linkFont = nullptr;
HCURSOR linkCursor = nullptr;
COLORREF hintTextColour = RGB(0, 0, 0);

HFONT CreateToolkitFont(bool underline, int height = 13) {
    LOGFONTA description;
    std::memset(&description, 0, sizeof description);
    description.lfHeight = height;
    description.lfUnderline = underline ? 1 : 0;
    std::strcpy(description.lfFaceName, "Name");
    return CreateFontIndirectA(&description);
}

}  // namespace

bool RegisterElement(JContext& context, JElement* element) {
    // The table is fixed; writing past it would overwrite the context.
    if (context.count < 0 || context.count >= kMaxElements) return false;
    context.elements[context.count] = element;
    context.count += 1;
    return true;
}

HFONT PlainFont() { return plainFont; }
HFONT LinkFont() { return linkFont; }

void CreateToolkitFonts() {
    if (!plainFont) plainFont = CreateToolkitFont(false);
    if (!linkFont) linkFont = CreateToolkitFont(true);
}

void ReplacePlainFont(int height) {
    HFONT replaced = plainFont;
    plainFont = CreateToolkitFont(false, height);
    if (replaced) DeleteObject(replaced);
}

void LoadLinkCursor(HINSTANCE instance, int cursorId) {
    if (!linkCursor) linkCursor = LoadCursorA(instance, MAKEINTRESOURCEA(cursorId));
}

HCURSOR LinkCursor() { return linkCursor; }

COLORREF HintTextColour() { return hintTextColour; }
void SetHintTextColour(COLORREF colour) { hintTextColour = colour; }

void PrepareElementDC(HDC dc) {
    if (!dc) return;
    if (plainFont) SelectObject(dc, plainFont);
    SetBkMode(dc, TRANSPARENT);
}

void Present(const JContext& context, HDC target, const RECT& rect) {
    if (!target || !context.backBufferDC) return;
    BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
           context.backBufferDC, rect.left, rect.top, SRCCOPY);
}

void TileBackground(const JContext& context, HDC target, const RECT& rect) {
    if (context.background && context.background->dc) context.background->Tile(target, rect);
}
