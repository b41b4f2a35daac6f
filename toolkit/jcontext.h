// The shared drawing surface of one dialog: its window, back buffer,
// background texture, element table and hint line, plus the resources every
// dialog of the process shares (fonts, link cursor, hint colour).
#pragma once

#include <windows.h>

#include <cstdint>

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
};

// Appends an element to the table. A full table refuses the element (it is
// then neither drawn, fed nor freed by the host) and returns false.
bool RegisterElement(JContext& context, JElement* element);

// Process-wide resources, created on first use and never freed.
HFONT PlainFont();
HFONT LinkFont();
void CreateToolkitFonts();
// Deletes the plain font and makes a new one of the same face, not
// underlined, of the given height (the installer's look after installing).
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

// Copies a rectangle of the back buffer to the same place on target.
void Present(const JContext& context, HDC target, const RECT& rect);

// Fills a rectangle of target with the background texture, when there is one.
void TileBackground(const JContext& context, HDC target, const RECT& rect);
