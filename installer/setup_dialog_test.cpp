// The setup program driven as a person drives it: each ui-script runs
// through torquel-ui against the built program, over a prepared registry and
// disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testhost/testing/child_program.h"
#include "testhost/testing/folder_tree.h"
#include "toolkit/jdpi_awareness.h"
#include "toolkit/jscale.h"

namespace {

const std::string kRoot = "C:\\TorquelDialogTest";
const std::string kTarget = kRoot + "\\Plug-Ins\\Velmora\\";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs torquel-ui with a script of installer/ui_tests on the setup program
// (the one built unless told); its exit code. What it printed is shown when
// it fails.
DWORD RunScript(const char* script, const std::string& program = TORQUEL_SETUP_EXE) {
    const std::string line = std::string("\"") + TORQUEL_UI_EXE + "\" --ui-script \"" + TORQUEL_UI_TESTS + "/" +
                             script + "\" -- \"" + program + "\"";
    static int runs = 0;
    const std::string log = "setup-dialog-test-" + std::to_string(++runs) + ".txt";
    const ProgramRun run = RunProgram(line, log, 120000);
    DeleteFileA(log.c_str());
    if (run.status != 0) std::printf("%s: exit %lu\n%s", script, run.status, run.output.c_str());
    return run.status;
}

// The setup program's diagnostic log, written only when it exists.
const char kScanLog[] = "c:\\inst581.txt";

class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA(kScanLog);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora");
        RemoveTree(kRoot);
        CreateDirectoryA(kRoot.c_str(), nullptr);
        for (const char* folder : {"\\Plug-Ins", "\\Browse1", "\\Browse2"})
            CreateDirectoryA((kRoot + folder).c_str(), nullptr);
    }
    void TearDown() override {
        DeleteFileA(kScanLog);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora");
        // Screenshots stay for a look at both states; the rest goes.
        for (const char* shot : {"choosing.png", "unchecked.png", "installed.png"})
            CopyFileA((kRoot + "\\" + shot).c_str(), shot, FALSE);
        RemoveTree(kRoot);
    }
    // The plug-in's own record of its folder makes the first candidate.
    void RecordPluginsDir() {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string folder = kTarget;
        RegSetValueExA(key, "PluginsDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       DWORD(folder.size() + 1));
        RegCloseKey(key);
    }
};

}  // namespace

// A 32-bit system (the x86 lane) gets the x86 build only, and its log says
// "x(86)" where a 64-bit one says "Wow64".
bool NativeSystemIs64() {
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    return system.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL;
}

TEST_F(SetupDialog, InstallsBothBuildsAndEndsOnEnter) {
    RecordPluginsDir();
    {
        std::ofstream(kScanLog, std::ios::binary);
    }
    const bool system64 = NativeSystemIs64();
    ASSERT_EQ(RunScript(system64 ? "install.ui" : "install-x86.ui"), 0u);
    const std::string x64 = ReadFile(TORQUEL_MODULE_X64);
    const std::string x86 = ReadFile(TORQUEL_MODULE_X86);
    ASSERT_FALSE(x64.empty());
    EXPECT_EQ(ReadFile(kTarget + "Torquel(X64).8bf"), system64 ? x64 : "");
    EXPECT_EQ(ReadFile(kTarget + "Torquel.8bf"), x86);

    // The log names the system and the view of the plug-in's own record.
    const std::string expected = std::string("\r\n\r\n") + (system64 ? "Wow64" : "x(86)") +
                                 "\r\nx32 HKEY_CURRENT_USER   software\\velmora  PluginsDir    " +
                                 kRoot + "\\Plug-Ins\\\r\n";
    EXPECT_EQ(ReadFile(kScanLog), expected);
}

TEST_F(SetupDialog, BrowsingReplacesTheBrowsedEntry) {
    RecordPluginsDir();
    EXPECT_EQ(RunScript("browse.ui"), 0u);
}

TEST_F(SetupDialog, ReadOnlyPluginFileIsReportedAndKept) {
    RecordPluginsDir();
    CreateDirectoryA(kTarget.c_str(), nullptr);
    {
        std::ofstream((kTarget + "Torquel.8bf").c_str(), std::ios::binary) << "kept";
    }
    SetFileAttributesA((kTarget + "Torquel.8bf").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(RunScript("readonly.ui"), 0u);
    EXPECT_EQ(ReadFile(kTarget + "Torquel.8bf"), "kept");
}

TEST_F(SetupDialog, WithoutCandidatesOnlyBrowseIsListed) {
    EXPECT_EQ(RunScript("nocandidate.ui"), 0u);
}

namespace {

// The setup program started directly, for a look at its window as the
// system keeps it; stopped at the end if it still runs.
class RunningSetup {
public:
    RunningSetup() {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string line = std::string("\"") + TORQUEL_SETUP_EXE + "\"";
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
            return;
        WaitForInputIdle(process_.hProcess, 20000);
        for (int waited = 0; waited < 20000 && !window_; waited += 50) {
            EnumWindows(FindVisible, LPARAM(this));
            if (!window_) Sleep(50);
        }
        Settle();
    }
    ~RunningSetup() {
        if (!process_.hProcess) return;
        if (window_ && IsWindow(window_)) PostMessageA(window_, WM_COMMAND, IDCANCEL, 0);
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    HWND window() const { return window_; }
    // The window with the keyboard focus in the program's thread.
    HWND Focus() const {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(process_.dwThreadId, &info) ? info.hwndFocus : nullptr;
    }
    // A key as the keyboard delivers it: to the window with the focus.
    void Key(WPARAM code) const {
        HWND focus = Focus();
        if (!focus) focus = window_;
        const UINT scan = MapVirtualKeyA(UINT(code), 0);
        PostMessageA(focus, WM_KEYDOWN, code, LPARAM(1 | (scan << 16)));
        PostMessageA(focus, WM_KEYUP, code, LPARAM(1 | (scan << 16) | 0xC0000000u));
        Settle();
    }
    void Settle() const {
        for (int round = 0; round < 3; ++round) {
            Sleep(100);
            DWORD_PTR result;
            if (window_) SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        }
    }

private:
    static BOOL CALLBACK FindVisible(HWND window, LPARAM context) {
        auto* self = reinterpret_cast<RunningSetup*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != self->process_.dwProcessId || !IsWindowVisible(window)) return TRUE;
        self->window_ = window;
        return FALSE;
    }
    PROCESS_INFORMATION process_ = {};
    HWND window_ = nullptr;
};

// Rewrites `to`'s resources as those of `from` without the ones of type
// `leftOut`. (All are written afresh: Wine does not remove a single one.)
struct ResourceCopy {
    HANDLE update = nullptr;
    uint16_t leftOut = 0;
    bool ok = true;
    static BOOL CALLBACK Language(HMODULE from, LPCSTR type, LPCSTR name, WORD language, LONG_PTR context) {
        auto& copy = *reinterpret_cast<ResourceCopy*>(context);
        if (IS_INTRESOURCE(type) && reinterpret_cast<uintptr_t>(type) == copy.leftOut) return TRUE;
        HRSRC found = FindResourceExA(from, type, name, language);
        HGLOBAL loaded = found ? LoadResource(from, found) : nullptr;
        void* bytes = loaded ? LockResource(loaded) : nullptr;
        copy.ok = copy.ok && bytes &&
                  UpdateResourceA(copy.update, type, name, language, bytes, SizeofResource(from, found));
        return TRUE;
    }
    static BOOL CALLBACK Name(HMODULE from, LPCSTR type, LPSTR name, LONG_PTR context) {
        EnumResourceLanguagesA(from, type, name, Language, context);
        return TRUE;
    }
    static BOOL CALLBACK Type(HMODULE from, LPSTR type, LONG_PTR context) {
        EnumResourceNamesA(from, type, Name, context);
        return TRUE;
    }
};

bool CopyResourcesBut(const std::string& from, const std::string& to, uint16_t leftOut) {
    HMODULE source = LoadLibraryExA(from.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!source) return false;
    ResourceCopy copy;
    copy.leftOut = leftOut;
    copy.update = BeginUpdateResourceA(to.c_str(), TRUE);
    if (copy.update) EnumResourceTypesA(source, ResourceCopy::Type, LONG_PTR(&copy));
    const bool ended = copy.update && EndUpdateResourceA(copy.update, !copy.ok);
    FreeLibrary(source);
    return copy.ok && ended;
}

struct VisibleButtons {
    std::vector<std::string> found;
    static BOOL CALLBACK Visit(HWND child, LPARAM context) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Button") == 0 && IsWindowVisible(child)) {
            RECT r;
            GetWindowRect(child, &r);
            reinterpret_cast<VisibleButtons*>(context)->found.push_back(
                "id " + std::to_string(GetDlgCtrlID(child)) + ", " + std::to_string(r.right - r.left) + " x " +
                std::to_string(r.bottom - r.top));
        }
        return TRUE;
    }
};

}  // namespace

// The skin is the whole window: no title bar or border around it, no
// system button on it, and the keyboard focus away from the folder list, so
// that an arrow key cannot change the folder. (Under Wine without a window
// manager the screenshots show only the client area; the window's own style
// and rectangles tell.)
TEST_F(SetupDialog, WindowIsTheSkinAloneAndTheListWaitsForTheUser) {
    RecordPluginsDir();
    RunningSetup setup;
    HWND window = setup.window();
    ASSERT_NE(window, nullptr) << "the setup program showed no window";

    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    EXPECT_EQ(style & WS_CAPTION, 0) << std::hex << style;
    EXPECT_EQ(style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_SYSMENU), 0) << std::hex << style;
    EXPECT_EQ(exStyle & (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), 0)
        << std::hex << exStyle;
    RECT frame = {}, client = {};
    {
        // The window's own pixels: the skin's 600 x 320 units at the
        // screen's scale.
        JDpiAwarenessScope perMonitor;
        const int dpi = WindowDpi(window);
        GetWindowRect(window, &frame);
        GetClientRect(window, &client);
        EXPECT_EQ(frame.right - frame.left, UnitsToPixels(600, dpi));
        EXPECT_EQ(frame.bottom - frame.top, UnitsToPixels(320, dpi));
        EXPECT_EQ(client.right, UnitsToPixels(600, dpi));
        EXPECT_EQ(client.bottom, UnitsToPixels(320, dpi));
        std::printf("setup window at %d dpi: %ld x %ld\n", dpi, client.right, client.bottom);
    }
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Torquel Setup") << "the task bar names the window";

    VisibleButtons buttons;
    EnumChildWindows(window, VisibleButtons::Visit, LPARAM(&buttons));
    EXPECT_TRUE(buttons.found.empty()) << "a system button shows: " << buttons.found[0];

    HWND list = GetDlgItem(window, 1033);
    ASSERT_NE(list, nullptr);
    const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 2) << "the target and the browse entry";
    HWND focus = setup.Focus();
    EXPECT_EQ(focus, GetDlgItem(window, 1034)) << "the focus button holds the focus";
    EXPECT_FALSE(focus == list || IsChild(list, focus)) << "the folder list has the focus";
    for (WPARAM key : {VK_DOWN, VK_RIGHT, VK_DOWN}) {
        setup.Key(key);
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), selected) << "an arrow key changed the folder";
    }
}

// A setup program that lacks a module the folder needs (here the x86 one,
// which every folder on either system gets unless tagged 64-bit) says so
// and writes nothing, not even the other build, instead of claiming the
// installation. The build refuses to make such a program; this one has the
// resource taken out afterwards.
TEST_F(SetupDialog, ModuleMissingFromTheProgramIsReportedAndNothingWritten) {
    RecordPluginsDir();
    const std::string program = kRoot + "\\Setup without x86.exe";
    const std::string built = std::string(TORQUEL_SETUP_EXE);
    ASSERT_TRUE(CopyFileA(built.c_str(), program.c_str(), FALSE)) << built;
    ASSERT_TRUE(CopyResourcesBut(built, program, 3000));
    HMODULE stripped = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(stripped, nullptr);
    EXPECT_EQ(FindResourceA(stripped, "TORQUEL.8BF", MAKEINTRESOURCEA(3000)), nullptr);
    EXPECT_NE(FindResourceA(stripped, "TORQUEL(X64).8BF", MAKEINTRESOURCEA(3001)), nullptr);
    FreeLibrary(stripped);

    EXPECT_EQ(RunScript("missing-module.ui", program), 0u);
    EXPECT_EQ(GetFileAttributesA((kTarget + "Torquel.8bf").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((kTarget + "Torquel(X64).8bf").c_str()), INVALID_FILE_ATTRIBUTES);
}
