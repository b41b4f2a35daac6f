// Makes the windows a thread creates per-monitor aware while the scope
// lives, and gives the thread back the awareness it had: a module loaded
// into a host changes only its own thread's setting, never the process's.
// Where the system has no per-monitor awareness the scope changes nothing
// and the windows are drawn at the screen's scale.
#pragma once

#include <windows.h>

class JDpiAwarenessScope {
public:
    JDpiAwarenessScope();
    ~JDpiAwarenessScope();
    JDpiAwarenessScope(const JDpiAwarenessScope&) = delete;
    JDpiAwarenessScope& operator=(const JDpiAwarenessScope&) = delete;

    // Whether the thread is per-monitor aware inside the scope.
    bool Active() const { return previous_ != nullptr; }

private:
    HANDLE previous_ = nullptr;
};
