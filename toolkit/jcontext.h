// The shared drawing surface of one dialog: its window, back buffer,
// background texture, element table and hint line, plus the resources every
// dialog of the process shares (fonts, link cursor, hint colour).
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/jscale.h"

class JElement;
class JPreview;
struct JBitmap;
class JDocument;

// Posted by an element to its dialog when it was used; wParam is the
// element's id, lParam 0.
constexpr UINT WM_JCOMMAND = WM_USER + 0x100;

constexpr int kMaxElements = 150;

// One per dialog surface, statically allocated and reused by every run.
struct JContext {
    int32_t count = 0;
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    // The DC elements draw on while the host paints or dispatches; null
    // otherwise.
    HDC currentDC = nullptr;
    HDC backBufferDC = nullptr;
    JBitmap* background = nullptr;
    // Registration order: entry i of the main dialog is parameter i.
    JElement* elements[kMaxElements] = {};
    RECT hintRect = {0, 0, 0, 0};
    // The text the hint line shows now (empty when it shows none).
    char shownHint[256] = {};
    // What the dialog edits; null for a dialog with nothing to edit.
    JDocument* document = nullptr;
    // The preview pane, once it has its buffers.
    JPreview* preview = nullptr;
    int32_t presetListId = 0;
    // The window's dots per inch. Elements keep their geometry in 100 %
    // units and map it through ToPixels when they draw; the host maps the
    // pointer to units before they see it.
    int32_t dpi = kUnitDpi;
};

inline int ToPixels(const JContext& context, int units) { return UnitsToPixels(units, context.dpi); }
inline RECT ToPixels(const JContext& context, const RECT& units) { return UnitsToPixels(units, context.dpi); }

// Appends an element to the table. A full table refuses the element (it is
// then neither drawn, fed nor freed by the host) and returns false.
bool RegisterElement(JContext& context, JElement* element);

// Process-wide resources, created on first use and never freed.
HFONT PlainFont();
HFONT LinkFont();
// Made for dpi; fonts made for another dpi are made afresh.
void CreateToolkitFonts(int dpi = kUnitDpi);
// What makes the toolkit's fonts; null restores CreateFontIndirectA. Tests
// give one that fails, as a system without usable fonts does.
using ToolkitFontMaker = HFONT (*)(const LOGFONTA& description);
void SetToolkitFontMaker(ToolkitFontMaker maker);
// Frees both fonts; the next host's setup makes them again.
void DeleteToolkitFonts();
// Deletes the plain font and makes a new one of the same face, not
// underlined, of the given height in units (the installer's look after
// installing), for the dpi the fonts were last made for.
void ReplacePlainFont(int height);
// Loads the link cursor from the module once; later calls keep the first.
void LoadLinkCursor(HINSTANCE instance, int cursorId);
HCURSOR LinkCursor();
// Black unless an embedding program chooses another colour before hints
// are shown (the installer uses white).
COLORREF HintTextColour();
void SetHintTextColour(COLORREF colour);

// Selects the plain font and transparent text background into a DC handed
// to elements.
void PrepareElementDC(HDC dc);

// Text is drawn only while the toolkit's font is in use: where it could not
// be made, or the last DC prepared for the elements refused it, the
// elements draw everything else (pictures, grooves, thumbs, the pane) and
// leave their texts out. Asking GDI to draw text without a realised font is
// what a system without fonts cannot be trusted with.
bool TextDrawable(HDC dc);
void DrawElementText(HDC dc, int x, int y, const char* text, int length);
// False, with extent untouched, where no text can be drawn.
bool ElementTextExtent(HDC dc, const char* text, int length, SIZE* extent);
// Text in the underlined link font; extent (when given) receives its size,
// or stays untouched where it is not drawn.
void DrawLinkText(HDC dc, int x, int y, const char* text, int length, SIZE* extent);

// Copies a rectangle (in units) of the back buffer to the same place on
// target.
void Present(const JContext& context, HDC target, const RECT& rect);

// Fills a rectangle (in units) of target with the background texture, when
// there is one.
void TileBackground(const JContext& context, HDC target, const RECT& rect);

// Element text at the unit point (x, y).
void DrawUnitText(const JContext& context, HDC dc, int x, int y, const char* text, int length);
