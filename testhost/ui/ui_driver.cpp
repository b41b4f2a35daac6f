#include "testhost/ui/ui_driver.h"

#include <cstdlib>
#include <cwchar>

#include <commctrl.h>
#include <fstream>
#include <iterator>
#include <vector>

#include <stb_image_write.h>

#include "testhost/testing/window_capture.h"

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

std::string WindowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A list entry's text. The wide message: the system carries it across
// processes intact, where the narrow one arrives garbled.
std::string EntryText(HWND list, int index) {
    LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length == CB_ERR || length > 4096) return std::string();
    std::wstring wide(size_t(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, WPARAM(index), LPARAM(&wide[0]));
    wide.resize(wcslen(wide.c_str()));
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
    std::string text(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), &text[0], bytes, nullptr,
                        nullptr);
    return text;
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

HWND UiDriver::MainWindow() const { return main_; }

HWND UiDriver::ListControl() const { return FindWindowExA(main_, nullptr, "ComboBox", nullptr); }

void UiDriver::Settle(int milliseconds) const {
    // Posted input is handled in order; a sent message returns once the
    // program takes messages again.
    for (int round = 0; round < 3; ++round) {
        Sleep(DWORD(milliseconds / 3 + 1));
        DWORD_PTR result;
        if (main_) SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
    }
}

bool UiDriver::Run(const UiAction& c, std::string& error) {
    const std::vector<int32_t>& n = c.numbers;
    auto timeout = [&](int fallback) { return n.empty() ? fallback : int(n[0]); };
    switch (c.verb) {
        case UiVerb::WaitReady:
            main_ = WaitForWindow(process_.dwProcessId, nullptr, timeout(20000));
            if (!main_) {
                error = "no window appeared";
                return false;
            }
            WaitForInputIdle(process_.hProcess, 10000);
            Settle(300);
            return true;
        case UiVerb::Sleep: Sleep(DWORD(n[0])); return true;
        case UiVerb::WaitExit: return WaitExit(timeout(10000), error);
        case UiVerb::SecondCopyExits: return SecondCopyExits(timeout(10000), error);
        case UiVerb::ExpectFile:
        case UiVerb::ExpectNoFile: {
            bool exists = false;
            ReadFileBytes(c.text, &exists);
            if (exists != (c.verb == UiVerb::ExpectFile)) {
                error = c.text + (exists ? " exists" : " is missing");
                return false;
            }
            return true;
        }
        case UiVerb::ExpectSameFile: {
            bool first = false, second = false;
            std::string a = ReadFileBytes(c.words[0], &first), b = ReadFileBytes(c.words[1], &second);
            if (!first || !second || a != b) {
                error = c.words[0] + " and " + c.words[1] + " differ";
                return false;
            }
            return true;
        }
        default: break;
    }

    // Everything below needs the program's window.
    if (!main_ || !IsWindow(main_)) {
        error = "the program has no window (wait-ready first, or it has ended)";
        return false;
    }
    HWND list = ListControl();
    const int count = list ? int(SendMessageA(list, CB_GETCOUNT, 0, 0)) : 0;
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) entries.push_back(EntryText(list, i));
    std::string listed;
    for (const std::string& entry : entries) listed += "\n  " + entry;
    switch (c.verb) {
        case UiVerb::ExpectRunning: return true;
        case UiVerb::Click: {
            const LPARAM at = MAKELPARAM(n[0], n[1]);
            PostMessageA(main_, WM_MOUSEMOVE, 0, at);
            PostMessageA(main_, c.right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, c.right ? MK_RBUTTON : MK_LBUTTON, at);
            PostMessageA(main_, c.right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
            Settle();
            return true;
        }
        case UiVerb::Key:
            PostMessageA(main_, WM_KEYDOWN, WPARAM(n[0]), 1);
            PostMessageA(main_, WM_KEYUP, WPARAM(n[0]), LPARAM(0xC0000001));
            Settle();
            return true;
        case UiVerb::Type: {
            // To the window with the keyboard focus in the program's thread.
            GUITHREADINFO info = {};
            info.cbSize = sizeof info;
            HWND focus = GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info) && info.hwndFocus
                             ? info.hwndFocus
                             : main_;
            for (unsigned char ch : c.text) PostMessageA(focus, WM_CHAR, WPARAM(ch), 1);
            Settle();
            return true;
        }
        case UiVerb::ChoosePreset: return ChoosePreset(c.text, error);
        case UiVerb::PickFolder: return PickFolder(c.text, error);
        case UiVerb::ExpectMessage: return ExpectMessage(c.text, error);
        case UiVerb::Screenshot: return Screenshot(c.text, error);
        case UiVerb::ExpectEntry:
        case UiVerb::ExpectNoEntry: {
            bool found = false;
            for (const std::string& entry : entries) found = found || entry == c.text;
            if (found != (c.verb == UiVerb::ExpectEntry)) {
                error = "\"" + c.text + (found ? "\" is listed" : "\" is not listed") + listed;
                return false;
            }
            return true;
        }
        case UiVerb::ExpectEntries:
            if (count != n[0]) {
                error = "the list holds " + std::to_string(count) + " entries:" + listed;
                return false;
            }
            return true;
        case UiVerb::ExpectList:
            if (entries != c.words) {
                error = "the list reads:" + listed;
                return false;
            }
            return true;
        case UiVerb::ExpectSelected: {
            int selected = list ? int(SendMessageA(list, CB_GETCURSEL, 0, 0)) : -1;
            if (selected < 0 || selected >= count || entries[size_t(selected)] != c.text) {
                error = "selected: " + (selected >= 0 && selected < count ? entries[size_t(selected)]
                                                                           : std::string("none"));
                return false;
            }
            return true;
        }
        default: break;
    }
    error = "'" + c.name + "' is not an action of this driver";
    return false;
}

bool UiDriver::Ended(int milliseconds) {
    return !process_.hProcess || WaitForSingleObject(process_.hProcess, DWORD(milliseconds)) == WAIT_OBJECT_0;
}

bool UiDriver::ChoosePreset(const std::string& text, std::string& error) {
    HWND list = ListControl();
    const int count = list ? int(SendMessageA(list, CB_GETCOUNT, 0, 0)) : 0;
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i)
        if (EntryText(list, i) == text) index = i;
    if (index < 0) {
        error = "no list entry \"" + text + "\"";
        return false;
    }
    // What the list does when a person picks the entry: select it, tell the
    // dialog (posted, as the dialog may open a window of its own), close up.
    SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
    const int id = GetDlgCtrlID(list);
    PostMessageA(main_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(list));
    PostMessageA(main_, WM_COMMAND, MAKEWPARAM(id, CBN_CLOSEUP), LPARAM(list));
    Settle();
    return true;
}

bool UiDriver::PickFolder(const std::string& path, std::string& error) {
    HWND picker = WaitForWindow(process_.dwProcessId, main_, 10000);
    if (!picker) {
        error = "no folder picker appeared";
        return false;
    }
    Settle(300);
    if (path == "cancel") {
        PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
        Settle();
        return true;
    }
    // As a person does: open the folders of the picker's tree down to the
    // path and click the last one.
    HWND tree = FindWindowExA(picker, nullptr, "SysTreeView32", nullptr);
    if (!tree) {
        error = "the folder picker has no folder tree";
        return false;
    }
    RemoteTree remoteTree(process_.hProcess, tree);
    HTREEITEM item = remoteTree.FindDrive(path.substr(0, 2));
    size_t start = 3;
    while (item && start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        item = remoteTree.Child(item, path.substr(start, end - start));
        start = end + 1;
    }
    if (!item) {
        error = "the folder picker does not show " + path;
        return false;
    }
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    Settle(300);
    HWND ok = GetDlgItem(picker, IDOK);
    if (ok) PostMessageA(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(ok));
    else PostMessageA(picker, WM_COMMAND, IDOK, 0);
    Settle(300);
    return true;
}

bool UiDriver::ExpectMessage(const std::string& text, std::string& error) {
    HWND box = WaitForWindow(process_.dwProcessId, main_, 10000);
    if (!box) {
        error = "no message box appeared";
        return false;
    }
    std::string shown;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        shown += WindowText(child) + "\n";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    Settle();
    if (shown.find(text) == std::string::npos) {
        error = "the message box says:\n" + shown;
        return false;
    }
    return true;
}

bool UiDriver::WaitExit(int milliseconds, std::string& error) {
    if (WaitForSingleObject(process_.hProcess, DWORD(milliseconds)) != WAIT_OBJECT_0) {
        error = "the program still runs";
        return false;
    }
    main_ = nullptr;
    return true;
}

bool UiDriver::SecondCopyExits(int milliseconds, std::string& error) {
    UiDriver second(commandLine_);
    if (!second.Start(error)) return false;
    DWORD code = 1;
    bool ended = WaitForSingleObject(second.process_.hProcess, DWORD(milliseconds)) == WAIT_OBJECT_0;
    if (ended) GetExitCodeProcess(second.process_.hProcess, &code);
    HWND shown = FindProcessWindow(second.process_.dwProcessId, nullptr);
    second.Stop();
    if (!ended || code != 0 || shown) {
        error = ended ? "the second copy ended with code " + std::to_string(code)
                      : "the second copy still runs";
        return false;
    }
    return true;
}

bool UiDriver::Screenshot(const std::string& path, std::string& error) {
    Settle(300);
    WindowPixels pixels;
    if (!CaptureClientArea(main_, pixels)) {
        error = "cannot capture the window";
        return false;
    }
    if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 3, pixels.rgb.data(), pixels.width * 3)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
