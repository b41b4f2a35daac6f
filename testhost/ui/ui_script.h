// The ui-script language of the test drivers: torquel-host works a filter's
// dialogs with it, torquel-ui a started program's windows. One action a
// line, words separated by blanks, "#" starts a comment line; coordinates
// are client pixels of the target window. A text argument runs to the end
// of the line, so texts with blanks need no quoting.
//
// Both drivers:
//   wait-ready [MS] | sleep MS | click X Y [right] | right-click X Y
//   key NAME | type TEXT
//   choose-preset TEXT | screenshot FILE.png
//   expect-selected TEXT | expect-entry TEXT | expect-no-entry TEXT
//   expect-entries N | expect-list TEXT | TEXT | ... | expect-message TEXT
// torquel-host only (a filter's dialogs):
//   wait-render | wait-analysis | move X Y | press X Y [right] | release X Y [right]
//   double-click X Y | drag X1 Y1 X2 Y2 [STEPS] | side-button 1|2
//   window TITLE | expect-field TEXT | expect-value NAME N
//   expect-caption TEXT | expect-client W H | expect-centred | expect-hint TEXT
//   (expect-preset is expect-selected's older name)
// torquel-ui only (a started program):
//   pick-folder PATH|cancel | expect-file PATH | expect-no-file PATH
//   expect-same-file A B | expect-running | wait-exit [MS]
//   second-copy-exits [MS]
//
// Key names ignore case: Enter, Escape, F1, Tab, Up, Down, Delete,
// Backspace, Space and the letters A..Z. `type "TEXT"` keeps blanks at the
// text's ends.
//
// The parser is portable; each driver names the verbs it carries out in its
// dialect, and a verb outside it is an unknown action. The shared verbs are
// carried out by one executor for both drivers (ui_executor.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class UiVerb {
    // Shared.
    WaitReady,
    Sleep,
    Click,
    Key,
    Type,
    ChoosePreset,
    Screenshot,
    ExpectSelected,
    ExpectEntry,
    ExpectNoEntry,
    ExpectEntries,
    ExpectList,
    ExpectMessage,
    // A filter's dialogs.
    WaitRender,
    WaitAnalysis,
    Move,
    Press,
    Release,
    DoubleClick,
    Drag,
    SideButton,
    Window,
    ExpectField,
    ExpectValue,
    ExpectCaption,
    ExpectClient,
    ExpectCentred,
    ExpectHint,
    // A started program.
    PickFolder,
    ExpectFile,
    ExpectNoFile,
    ExpectSameFile,
    ExpectRunning,
    WaitExit,
    SecondCopyExits,
};

// Keys `key` knows besides the letters A..Z (given as their upper-case
// character code); values are the Windows virtual-key codes.
enum UiKeyCode : int32_t {
    kUiKeyBackspace = 0x08,
    kUiKeyTab = 0x09,
    kUiKeyEnter = 0x0D,
    kUiKeyEscape = 0x1B,
    kUiKeySpace = 0x20,
    kUiKeyUp = 0x26,
    kUiKeyDown = 0x28,
    kUiKeyDelete = 0x2E,
    kUiKeyF1 = 0x70,
};

constexpr int kUiDefaultDragSteps = 10;

struct UiAction {
    UiVerb verb = UiVerb::WaitReady;
    int line = 0;
    std::string name;  // the verb as written
    // Coordinates (x, y or x1, y1, x2, y2), a duration, a step count, a
    // side button, a key code, a count or an expected value, in the order
    // written. Optional durations are absent when not written.
    std::vector<int32_t> numbers;
    bool right = false;      // the right mouse button
    int32_t parameter = -1;  // expect-value: the parameter's index
    std::string text;        // the text argument; expect-value: the name
    std::vector<std::string> words;  // expect-same-file: A and B; expect-list: the entries
};

struct UiDialect {
    std::vector<UiVerb> verbs;
    // expect-value: a parameter's index by its name, negative when there is
    // none. Null in a dialect without expect-value.
    int32_t (*findParameter)(const char* name) = nullptr;
};

// Parses a whole script in a driver's dialect. False with `error` naming
// the line ("line 3: ...") at the first bad line; an empty script is valid.
bool ParseUiScript(const std::string& script, const UiDialect& dialect, std::vector<UiAction>& actions,
                   std::string& error);

// The dialect of torquel-ui (a started program's windows).
const UiDialect& ProgramDialect();
// Every verb of the shared language, for the dialect of a driver that adds
// its own.
std::vector<UiVerb> SharedUiVerbs();
