// The plain-text scripts with which torquel-host drives a filter's dialog as
// a user would: one action a line, "#" starts a comment, coordinates are
// client pixels of the target window (the main dialog until a `window`
// line names another).
//
//   wait-ready | wait-render | sleep MS
//   move X Y | press X Y [right] | release X Y [right] | click X Y [right]
//   right-click X Y | double-click X Y | drag X1 Y1 X2 Y2 [STEPS]
//   key NAME | type TEXT | side-button 1|2   (type "TEXT" keeps end blanks)
//   choose-preset TEXT | window TITLE | screenshot FILE.png
//   expect-preset TEXT | expect-value NAME N
//
// Parsing is portable; the Win32 driver that performs the actions is
// ui_driver.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class UiVerb {
    WaitReady,
    WaitRender,
    Sleep,
    Move,
    Press,
    Release,
    Click,
    DoubleClick,
    Drag,
    Key,
    Type,
    SideButton,
    ChoosePreset,
    Window,
    Screenshot,
    ExpectPreset,
    ExpectValue,
};

// Keys `key` knows besides the letters A..Z (given as their upper-case
// character code); values are the Windows virtual-key codes.
enum UiKeyCode : int32_t {
    kUiKeyBackspace = 0x08,
    kUiKeyTab = 0x09,
    kUiKeyEnter = 0x0D,
    kUiKeyEscape = 0x1B,
    kUiKeyUp = 0x26,
    kUiKeyDown = 0x28,
    kUiKeyDelete = 0x2E,
    kUiKeyF1 = 0x70,
};

constexpr int kUiDefaultDragSteps = 10;

struct UiAction {
    UiVerb verb = UiVerb::WaitRender;
    int line = 0;
    // Coordinates (x, y or x1, y1, x2, y2), a duration, a step count, a
    // side button, a key code or an expected value, in the order written.
    std::vector<int32_t> numbers;
    bool right = false;  // the right mouse button
    int32_t parameter = -1;  // expect-value: the parameter's index
    std::string text;    // type, choose-preset, window, screenshot, expect-*
};

// Parses a whole script. False with `error` naming the line ("line 3: ...")
// at the first bad line; an empty script is valid.
bool ParseUiScript(const std::string& script, std::vector<UiAction>& actions, std::string& error);
