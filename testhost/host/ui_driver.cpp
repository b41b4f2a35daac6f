#include "testhost/host/ui_driver.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "plugin/dialog/dialog_probes.h"
#include "testhost/ui/ui_executor.h"
#include "toolkit/jdpi_awareness.h"
#include "toolkit/jscale.h"

namespace {

constexpr UINT kIdleTimerMs = 10;
constexpr DWORD kPollMs = 2;
constexpr DWORD kReadyTimeoutMs = 60000;
constexpr DWORD kRenderTimeoutMs = 120000;
constexpr DWORD kWindowTimeoutMs = 10000;
constexpr DWORD kCloseTimeoutMs = 10000;
constexpr DWORD kDragStepMs = 15;
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr char kMainDialogCaptionStart[] = "Torquel ";

struct Driver {
    std::vector<UiAction> actions;
    DWORD runThread = 0;
    HANDLE scriptThread = nullptr;
    HHOOK hook = nullptr;
    UINT_PTR idleTimer = 0;
    UINT renderedMessage = 0;
    UINT parameterMessage = 0;
    UINT hintMessage = 0;
    UINT exactPendingMessage = 0;
    std::atomic<uint32_t> idleTicks{0};
    std::atomic<uint32_t> renders{0};
    std::atomic<bool> runOver{false};
    std::atomic<bool> finished{false};
    std::string failure;  // written by the script thread before `finished`
    HWND target = nullptr;
    POINT pointer = {0, 0};
    WPARAM buttons = 0;
};
Driver D;

void CALLBACK IdleTick(HWND, UINT, UINT_PTR, DWORD) { ++D.idleTicks; }

LRESULT CALLBACK WatchQueue(int code, WPARAM removal, LPARAM data) {
    const MSG* message = reinterpret_cast<const MSG*>(data);
    if (code == HC_ACTION && removal == PM_REMOVE && message->message == D.renderedMessage &&
        D.renderedMessage != 0) {
        ++D.renders;
        // A detail view may first show provisionally, then exactly.
        const char* kind = message->lParam == 1 ? " (provisional)" : message->lParam == 2 ? " (exact)" : "";
        std::printf("preview render: %lu ms%s\n", static_cast<unsigned long>(message->wParam), kind);
        std::fflush(stdout);
    }
    return CallNextHookEx(D.hook, code, removal, data);
}

bool OwnWindow(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() && IsWindowVisible(window);
}

std::string Caption(HWND window) {
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    return caption;
}

bool IsDialogWindow(HWND window) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, "#32770") == 0;
}

struct Search {
    std::string caption;
    bool prefix = false;
    HWND found = nullptr;
};

BOOL CALLBACK FindWindowOfOurs(HWND window, LPARAM data) {
    Search& search = *reinterpret_cast<Search*>(data);
    if (!OwnWindow(window)) return TRUE;
    const std::string caption = Caption(window);
    const bool match = search.prefix ? caption.rfind(search.caption, 0) == 0 : caption == search.caption;
    if (match && IsDialogWindow(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindOurWindow(const std::string& caption, bool prefix) {
    Search search;
    search.caption = caption;
    search.prefix = prefix;
    EnumWindows(FindWindowOfOurs, LPARAM(&search));
    return search.found;
}

HWND MainDialog() { return FindOurWindow(kMainDialogCaptionStart, true); }

void CheckRunNotOver() { UiCheck(!D.runOver, "the filter's run ended before this action"); }

// Waits until the idle timer has fired twice after the call: the second
// tick was taken from the queue after everything posted before the call.
void WaitIdle(DWORD timeoutMs, const char* what) {
    const uint32_t start = D.idleTicks;
    const DWORD begun = GetTickCount();
    while (D.idleTicks - start < 2) {
        CheckRunNotOver();
        UiCheck(GetTickCount() - begun < timeoutMs, what);
        Sleep(kPollMs);
    }
}

HWND Target() {
    if (D.target && IsWindow(D.target) && IsWindowVisible(D.target)) return D.target;
    D.target = MainDialog();
    UiCheck(D.target != nullptr, "no dialog is open");
    return D.target;
}

// The window a person's pointer at client point (x, y) of the target would
// reach, and the point in its own client coordinates.
HWND WindowAt(int x, int y, POINT& local) {
    HWND target = Target();
    // Scripts are written in the dialog's 100 % coordinates.
    const int dpi = WindowDpi(target);
    POINT point = {UnitsToPixels(x, dpi), UnitsToPixels(y, dpi)};
    HWND child = ChildWindowFromPointEx(target, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (!child) child = target;
    // The system's own pointer is left where it is: moving it would make
    // the system post moves of its own, without the buttons held here.
    POINT screen = point;
    ClientToScreen(target, &screen);
    local = screen;
    ScreenToClient(child, &local);
    D.pointer = point;
    return child;
}

void PostMouse(UINT message, int x, int y, WPARAM extra = 0) {
    POINT local;
    HWND window = WindowAt(x, y, local);
    PostMessageA(window, message, D.buttons | extra, MAKELPARAM(local.x, local.y));
}

void Press(int x, int y, bool right) {
    PostMouse(WM_MOUSEMOVE, x, y);
    D.buttons |= right ? MK_RBUTTON : MK_LBUTTON;
    PostMouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x, y);
}

void Release(int x, int y, bool right) {
    D.buttons &= ~WPARAM(right ? MK_RBUTTON : MK_LBUTTON);
    PostMouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, x, y);
}

HWND PresetList() {
    HWND dialog = MainDialog();
    UiCheck(dialog != nullptr, "no main dialog is open");
    HWND list = GetDlgItem(dialog, kPresetListId);
    UiCheck(list != nullptr, "the main dialog has no preset list");
    return list;
}

// The list of the target window: the main dialog's preset list, or the
// combo box of another dialog (the save dialog's stored names).
HWND TargetList() {
    HWND target = Target();
    if (target == MainDialog()) return PresetList();
    HWND list = FindWindowExA(target, nullptr, "ComboBox", nullptr);
    UiCheck(list != nullptr, "the window '" + Caption(target) + "' has no list");
    return list;
}

std::string ShownHint(HWND dialog) {
    std::string text;
    for (WPARAM at = 0; at < 256; ++at) {
        DWORD_PTR c = 0;
        UiCheck(SendMessageTimeoutA(dialog, D.hintMessage, at, 0, SMTO_NORMAL, 5000, &c) != 0,
              "the dialog did not answer");
        if (c == 0) break;
        text += char(c);
    }
    return text;
}

// Waits for the dialog to come to rest until it answers the question
// (wParam 0: is an exact detail colouring pending? 1: is the idle analysis
// still going on?) with no, or is gone.
void WaitWhileDialogSays(WPARAM question, const char* timeoutText) {
    const DWORD begun = GetTickCount();
    for (;;) {
        WaitIdle(kRenderTimeoutMs, "the dialog did not come to rest within 120 s");
        DWORD_PTR yes = 0;
        HWND dialog = MainDialog();
        if (!dialog || !SendMessageTimeoutA(dialog, D.exactPendingMessage, question, 0, SMTO_NORMAL, 5000, &yes) ||
            yes == 0)
            return;
        UiCheck(GetTickCount() - begun < kRenderTimeoutMs, timeoutText);
        Sleep(50);
    }
}

// The key and text input of the dialog's thread: to the window with the
// keyboard focus there, else to the target.
HWND FocusOrTarget() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    HWND focus = GetGUIThreadInfo(D.runThread, &info) ? info.hwndFocus : nullptr;
    return focus ? focus : Target();
}

// The filter's dialogs, as the shared verbs reach them.
class DialogTarget : public UiTarget {
public:
    void WaitReady(int timeoutMs) override {
        const DWORD begun = GetTickCount();
        const DWORD timeout = timeoutMs < 0 ? kReadyTimeoutMs : DWORD(timeoutMs);
        for (;;) {
            CheckRunNotOver();
            HWND dialog = MainDialog();
            if (dialog && D.renders > 0) break;
            UiCheck(GetTickCount() - begun < timeout,
                    "the dialog did not show its first preview within " + std::to_string(timeout / 1000) + " s");
            Sleep(kPollMs);
        }
        WaitIdle(kRenderTimeoutMs, "the dialog did not come to rest within 120 s");
    }
    HWND Window() override { return Target(); }
    HWND KeyWindow() override { return FocusOrTarget(); }
    HWND TextWindow() override { return FocusOrTarget(); }
    HWND List() override { return TargetList(); }
    void Click(int x, int y, bool right) override {
        Press(x, y, right);
        Release(x, y, right);
    }
    DWORD Process() override { return GetCurrentProcessId(); }
    void CheckRunning() override { CheckRunNotOver(); }
};

void Perform(const UiAction& a) {
    static DialogTarget dialogs;
    if (RunSharedVerb(a, dialogs)) return;
    const std::vector<int32_t>& n = a.numbers;
    switch (a.verb) {
        case UiVerb::WaitRender:
            // A provisional detail view is not the render's end: its exact
            // colouring follows once the dialog's search is done.
            WaitWhileDialogSays(0, "the detail view was not exact within 120 s");
            break;
        case UiVerb::WaitAnalysis:
            // The dialog analyses the whole picture for its detail view
            // while it is idle.
            WaitWhileDialogSays(1, "the dialog's analysis did not end within 120 s");
            break;
        case UiVerb::Move: PostMouse(WM_MOUSEMOVE, n[0], n[1]); break;
        case UiVerb::Press: Press(n[0], n[1], a.right); break;
        case UiVerb::Release:
            PostMouse(WM_MOUSEMOVE, n[0], n[1]);
            Release(n[0], n[1], a.right);
            break;
        case UiVerb::DoubleClick:
            Press(n[0], n[1], false);
            Release(n[0], n[1], false);
            D.buttons |= MK_LBUTTON;
            PostMouse(WM_LBUTTONDBLCLK, n[0], n[1]);
            Release(n[0], n[1], false);
            break;
        case UiVerb::Drag: {
            Press(n[0], n[1], false);
            const int steps = n[4];
            for (int i = 1; i <= steps; ++i) {
                Sleep(kDragStepMs);
                CheckRunNotOver();
                PostMouse(WM_MOUSEMOVE, n[0] + (n[2] - n[0]) * i / steps, n[1] + (n[3] - n[1]) * i / steps);
            }
            Release(n[2], n[3], false);
            break;
        }
        case UiVerb::SideButton: {
            HWND window = Target();
            const WORD button = n[0] == 1 ? XBUTTON1 : XBUTTON2;
            const LPARAM where = MAKELPARAM(D.pointer.x, D.pointer.y);
            PostMessageA(window, WM_XBUTTONDOWN, MAKEWPARAM(0, button), where);
            PostMessageA(window, WM_XBUTTONUP, MAKEWPARAM(0, button), where);
            break;
        }
        case UiVerb::Window: {
            const DWORD begun = GetTickCount();
            HWND found = nullptr;
            while (!(found = FindOurWindow(a.text, false))) {
                CheckRunNotOver();
                UiCheck(GetTickCount() - begun < kWindowTimeoutMs, "no window '" + a.text + "' within 10 s");
                Sleep(kPollMs * 5);
            }
            D.target = found;
            if (HWND text = GetDlgItem(found, kMessageBoxTextId)) {
                std::printf("message box \"%s\": \"%s\"\n", a.text.c_str(), Caption(text).c_str());
                std::fflush(stdout);
            }
            break;
        }
        case UiVerb::ExpectField: {
            HWND list = TargetList();
            const std::string shown = Caption(list);
            UiCheck(shown == a.text, "expected the field to read '" + a.text + "', it reads '" + shown + "'");
            break;
        }
        case UiVerb::ExpectCaption: {
            const std::string shown = Caption(Target());
            UiCheck(shown == a.text, "expected the caption '" + a.text + "', the window shows '" + shown + "'");
            break;
        }
        case UiVerb::ExpectClient: {
            RECT client = {};
            GetClientRect(Target(), &client);
            const int dpi = WindowDpi(Target());
            UiCheck(client.right == UnitsToPixels(n[0], dpi) && client.bottom == UnitsToPixels(n[1], dpi),
                  "the client area is " + std::to_string(client.right) + " x " + std::to_string(client.bottom));
            break;
        }
        case UiVerb::ExpectCentred: {
            RECT frame = {};
            GetWindowRect(Target(), &frame);
            const int width = frame.right - frame.left, height = frame.bottom - frame.top;
            const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
            const int x = (screenWidth - width) / 2, y = (screenHeight - height) / 2;
            UiCheck(frame.left == x && frame.top == y,
                  "the window is at " + std::to_string(frame.left) + ", " + std::to_string(frame.top) +
                      ", not at " + std::to_string(x) + ", " + std::to_string(y) + " (the screen is " +
                      std::to_string(screenWidth) + " x " + std::to_string(screenHeight) + ")");
            break;
        }
        case UiVerb::ExpectHint: {
            HWND dialog = MainDialog();
            UiCheck(dialog != nullptr, "no main dialog is open");
            const std::string shown = ShownHint(dialog);
            UiCheck(shown == a.text, "expected the hint '" + a.text + "', the hint line shows '" + shown + "'");
            break;
        }
        case UiVerb::ExpectValue: {
            HWND dialog = MainDialog();
            UiCheck(dialog != nullptr, "no main dialog is open");
            DWORD_PTR value = 0;
            UiCheck(SendMessageTimeoutA(dialog, D.parameterMessage, WPARAM(a.parameter), 0, SMTO_NORMAL, 5000,
                                      &value) != 0,
                  "the dialog did not answer");
            const int32_t shown = int32_t(LONG_PTR(value));
            UiCheck(shown == n[0], "expected " + a.text + " " + std::to_string(n[0]) + ", the dialog shows " +
                                     std::to_string(shown));
            break;
        }
        default: UiCheck(false, "'" + a.name + "' is not an action of this driver");
    }
}

BOOL CALLBACK CancelOurDialogs(HWND window, LPARAM) {
    // Hidden ones too: a message box shown while the dialog initialises
    // keeps the dialog hidden.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsDialogWindow(window)) return TRUE;
    // A message box closes with OK; the filter's dialogs with Cancel.
    PostMessageA(window, WM_COMMAND, GetDlgItem(window, kMessageBoxTextId) ? IDOK : IDCANCEL, 0);
    return TRUE;
}

void CancelEverything() {
    const DWORD begun = GetTickCount();
    while (!D.runOver && GetTickCount() - begun < kCloseTimeoutMs) {
        EnumWindows(CancelOurDialogs, 0);
        Sleep(50);
    }
}

DWORD WINAPI RunScript(LPVOID) {
    // The script's thread sees the dialog's pixels as they are, not as a
    // 100 % program would be shown them.
    JDpiAwarenessScope perMonitor;
    int line = 0;
    try {
        for (const UiAction& action : D.actions) {
            line = action.line;
            Perform(action);
        }
        // The script is expected to close the dialog itself.
        const DWORD begun = GetTickCount();
        while (!D.runOver && MainDialog()) {
            UiCheck(GetTickCount() - begun < kCloseTimeoutMs, "the script ended with the dialog still open");
            Sleep(kPollMs * 5);
        }
    } catch (const UiFailure& failure) {
        D.failure = "line " + std::to_string(line) + ": " + failure.message;
        CancelEverything();
    }
    D.finished = true;
    return 0;
}

}  // namespace

void StartUiScript(const std::vector<UiAction>& actions) {
    D.actions = actions;
    D.runThread = GetCurrentThreadId();
    D.renderedMessage = RegisterWindowMessageA(kPreviewRenderedMessageName);
    D.parameterMessage = RegisterWindowMessageA(kParameterValueMessageName);
    D.hintMessage = RegisterWindowMessageA(kShownHintMessageName);
    D.exactPendingMessage = RegisterWindowMessageA(kExactPendingMessageName);
    D.idleTimer = SetTimer(nullptr, 0, kIdleTimerMs, IdleTick);
    D.hook = SetWindowsHookExA(WH_GETMESSAGE, WatchQueue, nullptr, D.runThread);
    D.scriptThread = CreateThread(nullptr, 0, RunScript, nullptr, 0, nullptr);
}

bool FinishUiScript(std::string& error) {
    D.runOver = true;
    if (D.scriptThread) {
        WaitForSingleObject(D.scriptThread, kCloseTimeoutMs);
        CloseHandle(D.scriptThread);
    }
    if (D.hook) UnhookWindowsHookEx(D.hook);
    if (D.idleTimer) KillTimer(nullptr, D.idleTimer);
    if (!D.finished) {
        error = "the script did not finish";
        return false;
    }
    error = D.failure;
    return error.empty();
}
