#include "toolkit/jcontext.h"

#include <cstring>

#include "toolkit/jbitmap.h"

namespace {

HFONT plainFont = nullptr;
// The dpi both fonts were made for.
int fontDpi = kUnitDpi;
HFONT linkFont = nullptr;
HCURSOR linkCursor = nullptr;
COLORREF hintTextColour = RGB(0, 0, 0);
// Whether the last DC prepared for the elements took the toolkit's font.
bool fontSelected = false;

HFONT SystemFontMaker(const LOGFONTA& description) { return CreateFontIndirectA(&description); }
ToolkitFontMaker fontMaker = SystemFontMaker;

HFONT CreateToolkitFont(bool underline, int height = 13) {
    LOGFONTA description;
    // Zeroed fields leave weight and width to GDI's defaults.
    std::memset(&description, 0, sizeof description);
    // Positive, so GDI matches it against the cell height, not the character height.
    description.lfHeight = height;
    description.lfUnderline = underline ? 1 : 0;
    std::strcpy(description.lfFaceName, "Name");
    return fontMaker(description);
}

// Puts font into dc; whether the DC now holds it. A font GDI could not
// realise is refused by SelectObject and the DC keeps what it had.
bool SelectFont(HDC dc, HFONT font) {
    if (!dc || !font) return false;
    SelectObject(dc, font);
    return GetCurrentObject(dc, OBJ_FONT) == font;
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

void CreateToolkitFonts(int dpi) {
    if (dpi != fontDpi) {
        DeleteToolkitFonts();
        fontDpi = dpi;
    }
    if (!plainFont) plainFont = CreateToolkitFont(false, UnitsToPixels(13, fontDpi));
    if (!linkFont) linkFont = CreateToolkitFont(true, UnitsToPixels(13, fontDpi));
}

// Affects fonts made from now on, not existing ones; null brings back the system maker.
void SetToolkitFontMaker(ToolkitFontMaker maker) { fontMaker = maker ? maker : SystemFontMaker; }

void DeleteToolkitFonts() {
    HFONT* fonts[] = {&plainFont, &linkFont};
    for (HFONT* font : fonts) {
        if (*font) DeleteObject(*font);
        *font = nullptr;
    }
    // Holds back text until a DC is prepared again with a new font.
    fontSelected = false;
}

void ReplacePlainFont(int height) {
    HFONT replaced = plainFont;
    plainFont = CreateToolkitFont(false, UnitsToPixels(height, fontDpi));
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
    fontSelected = SelectFont(dc, plainFont);
    SetBkMode(dc, TRANSPARENT);
}

bool TextDrawable(HDC dc) { return dc && fontSelected; }

void DrawElementText(HDC dc, int x, int y, const char* text, int length) {
    if (TextDrawable(dc) && text && length > 0) TextOutA(dc, x, y, text, length);
}

bool ElementTextExtent(HDC dc, const char* text, int length, SIZE* extent) {
    return TextDrawable(dc) && text && GetTextExtentPoint32A(dc, text, length, extent);
}

void DrawLinkText(HDC dc, int x, int y, const char* text, int length, SIZE* extent) {
    if (!TextDrawable(dc)) return;
    // Remembered because later text on this DC expects the font that was selected before the link.
    HGDIOBJ previous = GetCurrentObject(dc, OBJ_FONT);
    if (!SelectFont(dc, linkFont)) return;
    DrawElementText(dc, x, y, text, length);
    // Measured while the link font is still selected; if measuring fails, the caller's extent
    // keeps its old value.
    SIZE size = {};
    if (extent && GetTextExtentPoint32A(dc, text, length, &size)) *extent = size;
    SelectObject(dc, previous);
}

void Present(const JContext& context, HDC target, const RECT& units) {
    if (!target || !context.backBufferDC) return;
    const RECT rect = ToPixels(context, units);
    BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
           context.backBufferDC, rect.left, rect.top, SRCCOPY);
}

void TileBackground(const JContext& context, HDC target, const RECT& rect) {
    if (context.background && context.background->dc) context.background->Tile(target, ToPixels(context, rect));
}

void DrawUnitText(const JContext& context, HDC dc, int x, int y, const char* text, int length) {
    DrawElementText(dc, ToPixels(context, x), ToPixels(context, y), text, length);
}
