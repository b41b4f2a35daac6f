#include "testhost/ui/ui_driver.h"

#include <cstdlib>

#include <commctrl.h>
#include <fstream>
#include <iterator>
#include <vector>

#include "toolkit/jscale.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION

namespace {

struct WindowSearch {
    DWORD processId;
    HWND exclude;
    HWND found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM context) {
    auto& s = *reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s.processId || window == s.exclude || !IsWindowVisible(window)) return TRUE;
    s.found = window;
    return FALSE;
}

// The first visible top-level window of the process, other than exclude.
HWND FindProcessWindow(DWORD processId, HWND exclude) {
    WindowSearch search{processId, exclude, nullptr};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(DWORD processId, HWND exclude, int milliseconds) {
    for (int waited = 0; waited <= milliseconds; waited += 50) {
        if (HWND window = FindProcessWindow(processId, exclude)) return window;
        Sleep(50);
    }
    return nullptr;
}

std::string ReadFileBytes(const std::string& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    *exists = bool(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a tree view of another process: item texts come back through
// memory of that process.
class RemoteTree {
public:
    RemoteTree(HANDLE process, HWND tree) : process_(process), tree_(tree) {
        memory_ = VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteTree() {
        if (memory_) VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
    }

    std::string Text(HTREEITEM item) const {
        if (!memory_) return std::string();
        auto* base = static_cast<char*>(memory_);
        TVITEMW request = {};
        request.mask = TVIF_TEXT;
        request.hItem = item;
        request.pszText = reinterpret_cast<wchar_t*>(base + 512);
        request.cchTextMax = 1000;
        wchar_t empty = 0;
        WriteProcessMemory(process_, base + 512, &empty, sizeof empty, nullptr);
        WriteProcessMemory(process_, base, &request, sizeof request, nullptr);
        SendMessageW(tree_, TVM_GETITEMW, 0, LPARAM(base));
        wchar_t text[1001] = {};
        ReadProcessMemory(process_, base + 512, text, 1000 * sizeof(wchar_t), nullptr);
        std::string narrow;
        for (const wchar_t* c = text; *c; ++c) narrow += char(*c < 128 ? *c : '?');
        return narrow;
    }

    std::vector<HTREEITEM> Children(HTREEITEM item) const {
        SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, LPARAM(item));
        std::vector<HTREEITEM> children;
        for (auto child = HTREEITEM(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(item)));
             child; child = HTREEITEM(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(child))))
            children.push_back(child);
        return children;
    }

    // The child whose text is name, ignoring case as the file system does.
    HTREEITEM Child(HTREEITEM item, const std::string& name) const {
        for (HTREEITEM child : Children(item))
            if (lstrcmpiA(Text(child).c_str(), name.c_str()) == 0) return child;
        return nullptr;
    }

    // The drive "X:" two levels below the desktop, labelled "... (X:)".
    HTREEITEM FindDrive(const std::string& drive) const {
        auto root = HTREEITEM(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        std::vector<HTREEITEM> level = {root};
        for (int depth = 0; depth < 3; ++depth) {
            std::vector<HTREEITEM> next;
            for (HTREEITEM item : level) {
                std::string text = Text(item);
                if (text.find("(" + drive + ")") != std::string::npos || lstrcmpiA(text.c_str(), drive.c_str()) == 0)
                    return item;
                if (depth < 2)
                    for (HTREEITEM child : Children(item)) next.push_back(child);
            }
            level = next;
        }
        return nullptr;
    }

private:
    HANDLE process_;
    HWND tree_;
    void* memory_ = nullptr;
};

}  // namespace

UiDriver::~UiDriver() {
    if (process_.hProcess) CloseHandle(process_.hProcess);
    if (process_.hThread) CloseHandle(process_.hThread);
}

bool UiDriver::Start(std::string& error) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::vector<char> line(commandLine_.begin(), commandLine_.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
        error = "cannot start " + commandLine_ + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

void UiDriver::Stop() {
    if (process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
    }
}

void UiDriver::WaitReady(int timeoutMs) {
    main_ = WaitForWindow(process_.dwProcessId, nullptr, timeoutMs < 0 ? 20000 : timeoutMs);
    UiCheck(main_ != nullptr, "no window appeared");
    WaitForInputIdle(process_.hProcess, 10000);
    Settle(300);
}

HWND UiDriver::Window() {
    UiCheck(main_ && IsWindow(main_), "the program has no window (wait-ready first, or it has ended)");
    return main_;
}

HWND UiDriver::KeyWindow() { return Window(); }

HWND UiDriver::TextWindow() {
    // The window with the keyboard focus in the program's thread.
    HWND window = Window();
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus ? info.hwndFocus
                                                                                                : window;
}

HWND UiDriver::List() { return FindWindowExA(Window(), nullptr, "ComboBox", nullptr); }

void UiDriver::Click(int x, int y, bool right) {
    HWND window = Window();
    // Scripts are written in the window's 100 % coordinates.
    const int dpi = WindowDpi(window);
    const LPARAM at = MAKELPARAM(UnitsToPixels(x, dpi), UnitsToPixels(y, dpi));
    PostMessageA(window, WM_MOUSEMOVE, 0, at);
    PostMessageA(window, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, at);
    PostMessageA(window, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
}

void UiDriver::Settle(int milliseconds) {
    // Posted input is handled in order; a sent message returns once the
    // program takes messages again.
    for (int round = 0; round < 3; ++round) {
        Sleep(DWORD(milliseconds / 3 + 1));
        DWORD_PTR result;
        if (main_) SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
    }
}

void UiDriver::Run(const UiAction& c) {
    if (RunSharedVerb(c, *this)) return;
    const std::vector<int32_t>& n = c.numbers;
    auto timeout = [&](int fallback) { return n.empty() ? fallback : int(n[0]); };
    switch (c.verb) {
        case UiVerb::WaitExit: WaitExit(timeout(10000)); return;
        case UiVerb::SecondCopyExits: SecondCopyExits(timeout(10000)); return;
        case UiVerb::ExpectFile:
        case UiVerb::ExpectNoFile: {
            bool exists = false;
            ReadFileBytes(c.text, &exists);
            UiCheck(exists == (c.verb == UiVerb::ExpectFile), c.text + (exists ? " exists" : " is missing"));
            return;
        }
        case UiVerb::ExpectSameFile: {
            bool first = false, second = false;
            std::string a = ReadFileBytes(c.words[0], &first), b = ReadFileBytes(c.words[1], &second);
            UiCheck(first && second && a == b, c.words[0] + " and " + c.words[1] + " differ");
            return;
        }
        case UiVerb::ExpectRunning: Window(); return;
        case UiVerb::PickFolder: PickFolder(c.text); return;
        default: UiCheck(false, "'" + c.name + "' is not an action of this driver");
    }
}

bool UiDriver::Ended(int milliseconds) {
    return !process_.hProcess || WaitForSingleObject(process_.hProcess, DWORD(milliseconds)) == WAIT_OBJECT_0;
}

void UiDriver::PickFolder(const std::string& path) {
    HWND picker = WaitForWindow(process_.dwProcessId, Window(), 10000);
    UiCheck(picker != nullptr, "no folder picker appeared");
    Settle(300);
    if (path == "cancel") {
        PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
        Settle();
        return;
    }
    // As a person does: open the folders of the picker's tree down to the
    // path and click the last one.
    HWND tree = FindWindowExA(picker, nullptr, "SysTreeView32", nullptr);
    UiCheck(tree != nullptr, "the folder picker has no folder tree");
    RemoteTree remoteTree(process_.hProcess, tree);
    HTREEITEM item = remoteTree.FindDrive(path.substr(0, 2));
    size_t start = 3;
    while (item && start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        item = remoteTree.Child(item, path.substr(start, end - start));
        start = end + 1;
    }
    UiCheck(item != nullptr, "the folder picker does not show " + path);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    Settle(300);
    HWND ok = GetDlgItem(picker, IDOK);
    if (ok) PostMessageA(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(ok));
    else PostMessageA(picker, WM_COMMAND, IDOK, 0);
    Settle(300);
}

void UiDriver::WaitExit(int milliseconds) {
    UiCheck(WaitForSingleObject(process_.hProcess, DWORD(milliseconds)) == WAIT_OBJECT_0, "the program still runs");
    main_ = nullptr;
}

void UiDriver::SecondCopyExits(int milliseconds) {
    UiDriver second(commandLine_);
    std::string error;
    UiCheck(second.Start(error), error);
    DWORD code = 1;
    bool ended = WaitForSingleObject(second.process_.hProcess, DWORD(milliseconds)) == WAIT_OBJECT_0;
    if (ended) GetExitCodeProcess(second.process_.hProcess, &code);
    HWND shown = FindProcessWindow(second.process_.dwProcessId, nullptr);
    second.Stop();
    UiCheck(ended && code == 0 && !shown, ended ? "the second copy ended with code " + std::to_string(code)
                                                : "the second copy still runs");
}
