// Carries out the verbs of the ui-script language that both drivers share
// (ui_script.h), one way for both: the same input messages, the same checks,
// the same failure. A driver gives the executor its target through UiTarget
// and carries out only its own verbs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testhost/ui/ui_script.h"

// A failed line, thrown by every verb, shared or a driver's own: the driver
// names the line, and the script fails there.
struct UiFailure {
    std::string message;
};

// Throws UiFailure{message} unless ok.
void UiCheck(bool ok, const std::string& message);

// What the shared verbs need of a driver.
class UiTarget {
public:
    virtual ~UiTarget() = default;
    // wait-ready: until the target is ready for input; timeoutMs negative
    // for the driver's own time.
    virtual void WaitReady(int timeoutMs) = 0;
    // The window the script works on now; fails when there is none.
    virtual HWND Window() = 0;
    // Where key presses, and typed characters, go.
    virtual HWND KeyWindow() = 0;
    virtual HWND TextWindow() = 0;
    // The list choose-preset picks from and the list checks read.
    virtual HWND List() = 0;
    // A press and release of a mouse button at a client point of Window().
    virtual void Click(int x, int y, bool right) = 0;
    // The process whose message boxes expect-message waits for.
    virtual DWORD Process() = 0;
    // Fails when the target has gone while the script waits for it.
    virtual void CheckRunning() {}
    // After input: lets the target work through what it was sent, for
    // about `milliseconds` where the target needs time.
    virtual void Settle(int milliseconds = 150) { (void)milliseconds; }
};

// Carries out `action` when its verb is a shared one and returns true;
// false for a verb the driver carries out itself.
bool RunSharedVerb(const UiAction& action, UiTarget& target);

// The entries of a combo box, of this process or another.
std::vector<std::string> ListEntries(HWND list);
