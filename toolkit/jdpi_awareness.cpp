#include "toolkit/jdpi_awareness.h"

namespace {

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE, as
// the system defines them; spelled out for headers that lack them.
const HANDLE kPerMonitorV2 = reinterpret_cast<HANDLE>(LONG_PTR(-4));
const HANDLE kPerMonitor = reinterpret_cast<HANDLE>(LONG_PTR(-3));

using SetAwareness = HANDLE(WINAPI*)(HANDLE);

SetAwareness ThreadAwarenessSetter() {
    static const SetAwareness setter = reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "SetThreadDpiAwarenessContext")));
    return setter;
}

}  // namespace

JDpiAwarenessScope::JDpiAwarenessScope() {
    const SetAwareness set = ThreadAwarenessSetter();
    if (!set) return;
    // Version 2 scales the frame and the system controls too; the first
    // per-monitor version is what systems before it offer.
    previous_ = set(kPerMonitorV2);
    if (!previous_) previous_ = set(kPerMonitor);
}

JDpiAwarenessScope::~JDpiAwarenessScope() {
    if (previous_) ThreadAwarenessSetter()(previous_);
}
