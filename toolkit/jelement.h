// The base of every drawn or interactive item of a toolkit dialog. An
// element registers itself with its context when constructed; the host
// paints it, offers it mouse messages and deletes it at teardown.
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/jcontext.h"

constexpr int kHintCapacity = 212;

class JElement {
public:
    // Registers the element in the context's table. A null hint is empty.
    JElement(JContext* context, const char* hint);
    virtual ~JElement() = default;
    JElement(const JElement&) = delete;
    JElement& operator=(const JElement&) = delete;

    // Returns nonzero when the element used the message; the host then
    // offers it to no later element. Elements see messages meant for others
    // too, which is how they notice the pointer leaving them.
    virtual int32_t HandleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Draws the element completely; a hidden element paints the background
    // over its area instead.
    virtual void Draw(HDC dc) = 0;
    virtual int32_t ValueBits() { return 0; }
    virtual int32_t GetValue() { return 0; }
    virtual int32_t GetRange() { return 0; }
    virtual int32_t GetStyle() { return 0; }
    // Sets and clamps the value; does not redraw.
    virtual void SetValue(int32_t) {}
    // The context's dpi changed: pictures drawn for the old scale are
    // exchanged for the new one's. Geometry is in units and stays.
    virtual void DpiChanged() {}

    // Shows hint part 0 (nothing), 1 or 2 in the dialog's hint line, unless
    // this element already shows that part or has no hint. Called from
    // HandleMouse, while the host holds a current DC.
    void ShowHint(int part);
    // Draws the element now. A hidden element is erased once and then left
    // alone.
    void Redraw();

    char hintText[kHintCapacity] = {};
    int32_t inputFlag = 1;
    int32_t visibleFlag = 1;
    int32_t erasedMark = 0;
    int32_t hintState = 0;
    uint64_t id = 0;
    JContext* context = nullptr;

protected:
    // Posts WM_JCOMMAND with the id to window, unless the id is 0.
    void PostCommand(HWND window) const;
};

// The pointer position carried by a mouse message, in client coordinates:
// both halves taken as unsigned 16-bit values.
inline int MouseX(LPARAM lParam) { return int(uint32_t(lParam) & 0xFFFF); }
inline int MouseY(LPARAM lParam) { return int((uint32_t(lParam) >> 16) & 0xFFFF); }
