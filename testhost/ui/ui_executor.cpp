#include "testhost/ui/ui_executor.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "testhost/testing/window_capture.h"

namespace {

constexpr DWORD kAnswerTimeoutMs = 5000;
constexpr DWORD kWindowTimeoutMs = 10000;
constexpr DWORD kPollMs = 10;
constexpr int kMessageBoxTextId = 0xFFFF;

std::string Caption(HWND window) {
    char caption[1024] = {};
    GetWindowTextA(window, caption, sizeof caption);
    return caption;
}

// A list entry's text. The wide message: the system carries it across
// processes intact, where the narrow one arrives garbled.
std::string EntryText(HWND list, int index) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(list, CB_GETLBTEXTLEN, WPARAM(index), 0, SMTO_NORMAL, kAnswerTimeoutMs, &length) ||
        LRESULT(length) == CB_ERR || length > 4096)
        return std::string();
    std::wstring wide(size_t(length) + 1, L'\0');
    SendMessageTimeoutW(list, CB_GETLBTEXT, WPARAM(index), LPARAM(&wide[0]), SMTO_NORMAL, kAnswerTimeoutMs,
                        nullptr);
    wide.resize(wcslen(wide.c_str()));
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), &text[0], bytes, nullptr, nullptr);
    return text;
}

std::string Listed(const std::vector<std::string>& entries) {
    std::string listed;
    for (const std::string& entry : entries) listed += (listed.empty() ? "" : " | ") + entry;
    return "the list reads: " + listed;
}

void PostKey(HWND window, int32_t code) {
    const UINT scan = MapVirtualKeyA(UINT(code), 0);
    PostMessageA(window, WM_KEYDOWN, WPARAM(code), LPARAM(1 | (scan << 16)));
    // For a key from the keyboard the system itself follows F1's key-down
    // with WM_KEYF1, which DefWindowProc turns into WM_HELP; a posted key
    // gets no such help, so it is given here.
    constexpr UINT kKeyF1Message = 0x004D;
    if (code == VK_F1) PostMessageA(window, kKeyF1Message, 0, 0);
    PostMessageA(window, WM_KEYUP, WPARAM(code), LPARAM(1 | (scan << 16) | 0xC0000000u));
}

void ChoosePreset(UiTarget& target, const std::string& text) {
    HWND list = target.List();
    const std::vector<std::string> entries = ListEntries(list);
    const auto found = std::find(entries.begin(), entries.end(), text);
    UiCheck(found != entries.end(), "the list has no entry '" + text + "'; " + Listed(entries));
    // What the list does when a person picks the entry: select it, tell its
    // window (posted, as the window may open one of its own), close up.
    SendMessageTimeoutA(list, CB_SETCURSEL, WPARAM(found - entries.begin()), 0, SMTO_NORMAL, kAnswerTimeoutMs,
                        nullptr);
    const int id = GetDlgCtrlID(list);
    PostMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(list));
    PostMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_CLOSEUP), LPARAM(list));
    target.Settle();
}

struct BoxSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindMessageBox(HWND window, LPARAM data) {
    BoxSearch& search = *reinterpret_cast<BoxSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (process == search.process && IsWindowVisible(window) && std::strcmp(className, "#32770") == 0 &&
        GetDlgItem(window, kMessageBoxTextId)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits for a message box of the target's, checks its text and closes it
// with OK.
void ExpectMessage(UiTarget& target, const std::string& text) {
    const DWORD begun = GetTickCount();
    BoxSearch search{target.Process(), nullptr};
    for (;;) {
        target.CheckRunning();
        EnumWindows(FindMessageBox, LPARAM(&search));
        if (search.found) break;
        UiCheck(GetTickCount() - begun < kWindowTimeoutMs, "no message box within 10 s (expected '" + text + "')");
        Sleep(kPollMs * 5);
    }
    const std::string caption = Caption(search.found);
    const std::string shown = Caption(GetDlgItem(search.found, kMessageBoxTextId));
    std::printf("message box \"%s\": \"%s\"\n", caption.c_str(), shown.c_str());
    std::fflush(stdout);
    PostMessageA(search.found, WM_COMMAND, IDOK, 0);
    // Gone before the next line, which may look for the next box.
    const DWORD closing = GetTickCount();
    while (IsWindow(search.found) && GetTickCount() - closing < kWindowTimeoutMs) {
        target.CheckRunning();
        Sleep(kPollMs * 5);
    }
    target.Settle();
    UiCheck(shown.find(text) != std::string::npos, "the message box '" + caption + "' says '" + shown + "'");
}

void Screenshot(UiTarget& target, const std::string& path) {
    target.Settle(300);
    WindowPixels pixels;
    UiCheck(CaptureClientArea(target.Window(), pixels), "cannot capture the window's client area");
    UiCheck(stbi_write_png(path.c_str(), pixels.width, pixels.height, 3, pixels.rgb.data(), pixels.width * 3) != 0,
            "cannot write '" + path + "'");
    std::printf("screenshot %s\n", path.c_str());
    std::fflush(stdout);
}

}  // namespace

void UiCheck(bool ok, const std::string& message) {
    if (!ok) throw UiFailure{message};
}

std::vector<std::string> ListEntries(HWND list) {
    DWORD_PTR count = 0;
    std::vector<std::string> entries;
    if (!SendMessageTimeoutA(list, CB_GETCOUNT, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &count) ||
        LRESULT(count) == CB_ERR)
        return entries;
    for (DWORD_PTR i = 0; i < count; ++i) entries.push_back(EntryText(list, int(i)));
    return entries;
}

bool RunSharedVerb(const UiAction& a, UiTarget& target) {
    const std::vector<int32_t>& n = a.numbers;
    switch (a.verb) {
        case UiVerb::WaitReady: target.WaitReady(n.empty() ? -1 : int(n[0])); return true;
        case UiVerb::Sleep: Sleep(DWORD(n[0])); return true;
        case UiVerb::Click:
            target.Click(n[0], n[1], a.right);
            target.Settle();
            return true;
        case UiVerb::Key:
            PostKey(target.KeyWindow(), n[0]);
            target.Settle();
            return true;
        case UiVerb::Type: {
            HWND window = target.TextWindow();
            for (unsigned char c : a.text) PostMessageA(window, WM_CHAR, WPARAM(c), 1);
            target.Settle();
            return true;
        }
        case UiVerb::ChoosePreset: ChoosePreset(target, a.text); return true;
        case UiVerb::Screenshot: Screenshot(target, a.text); return true;
        case UiVerb::ExpectMessage: ExpectMessage(target, a.text); return true;
        case UiVerb::ExpectSelected: {
            HWND list = target.List();
            DWORD_PTR index = DWORD_PTR(CB_ERR);
            SendMessageTimeoutA(list, CB_GETCURSEL, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &index);
            const std::string shown = LRESULT(index) == CB_ERR ? std::string() : EntryText(list, int(index));
            UiCheck(LRESULT(index) != CB_ERR && shown == a.text,
                    "expected the entry '" + a.text + "', the list shows '" + shown + "'");
            return true;
        }
        case UiVerb::ExpectEntry:
        case UiVerb::ExpectNoEntry: {
            const std::vector<std::string> entries = ListEntries(target.List());
            const bool found = std::find(entries.begin(), entries.end(), a.text) != entries.end();
            UiCheck(found == (a.verb == UiVerb::ExpectEntry),
                    "'" + a.text + (found ? "' is listed; " : "' is not listed; ") + Listed(entries));
            return true;
        }
        case UiVerb::ExpectEntries: {
            const std::vector<std::string> entries = ListEntries(target.List());
            UiCheck(entries.size() == size_t(n[0]),
                    "the list holds " + std::to_string(entries.size()) + " entries; " + Listed(entries));
            return true;
        }
        case UiVerb::ExpectList: {
            const std::vector<std::string> entries = ListEntries(target.List());
            UiCheck(entries == a.words, Listed(entries));
            return true;
        }
        default: return false;
    }
}
