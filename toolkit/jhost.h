// The part of the toolkit a dialog procedure talks to: one per open dialog.
// It sets up the dialog's surface (back buffer, background, fonts), paints
// in three phases, routes mouse messages to the elements before the dialog
// sees them, and owns and finally deletes every registered element.
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/jcontext.h"

// Registry key and value through which the plug-in tells the installer
// where it lives.
constexpr char kVendorKey[] = "Software\\Velmora";
constexpr char kPluginsDirValue[] = "PluginsDir";
constexpr int kPathCapacity = 400;
// The mouse messages the host offers to its elements: WM_MOUSEFIRST up to
// WM_MOUSEHWHEEL.
constexpr UINT kFirstElementMouseMessage = 0x200;
constexpr UINT kLastElementMouseMessage = 0x20E;

class JHost {
public:
    // Links the host to context and resets the context's table. With a
    // document, the document is told that the host opened over it and the
    // module's folder is recorded as "PluginsDir"; without one nothing is
    // written. Seeds the C random generator with the tick count.
    JHost(JContext* context, HINSTANCE instance, JDocument* document);
    ~JHost() = default;
    JHost(const JHost&) = delete;
    JHost& operator=(const JHost&) = delete;

    // Called once from WM_INITDIALOG: fonts, link cursor, hint line (none
    // when hintRect is null), back buffer and background bitmap.
    void Setup(HWND window, int backgroundId, int cursorId, const RECT* hintRect);
    // Back buffer of the window's full extent measured from the client
    // origin; sized once.
    void CreateBackBuffer(HWND window);

    // The window now shows at dpi (its frame already resized): fonts, back
    // buffer, background and every element's pictures are made again for
    // it. The layout is in units and stays.
    void ChangeDpi(HWND window, int dpi);

    // The three phases of WM_PAINT, always in this order. PaintBegin waits
    // 50 ms and returns the DC elements are drawn on.
    HDC PaintBegin();
    void PaintElements();
    void PaintEnd();

    // Offers mouse messages (0x200..0x20E) to the elements in registration
    // order; returns 1 when one of them consumed it, else 0.
    int32_t DispatchMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Releases the background, the back buffer and every element, and
    // tells the document that the host closed. Called after the dialog
    // ended.
    void Teardown();

    int32_t presetIndex = 0;
    JContext* context = nullptr;
    PAINTSTRUCT paint = {};
    RECT clientRect = {0, 0, 0, 0};
    HBITMAP backBufferBitmap = nullptr;

private:
    void RecordPluginsDir(HINSTANCE instance);

    // The DC PaintBegin took, released by PaintEnd even when a nested
    // dispatch replaced the context's current DC meanwhile.
    HDC paintDC_ = nullptr;
    // Set up by Setup; a dialog that borrows another's background does not
    // reload it.
    int backgroundId_ = 0;
    bool ownsBackground_ = false;
};

// The folder part of a module path, ending in its backslash: the path is cut
// after the last backslash found searching from the end down to the second
// character; a path without one stays whole.
void CutAfterLastBackslash(char* path);
