// The setup program driven as a person drives it: each ui-script runs
// through torquel-ui against the built program, over a prepared registry and
// disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/testing/child_program.h"
#include "tools/testing/folder_tree.h"

namespace {

const std::string kRoot = "C:\\TorquelDialogTest";
const std::string kTarget = kRoot + "\\Plug-Ins\\Velmora\\";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs torquel-ui with a script of installer/ui_tests; its exit code. What
// it printed is shown when it fails.
DWORD RunScript(const char* script) {
    const std::string line = std::string("\"") + TORQUEL_UI_EXE + "\" --ui-script \"" + TORQUEL_UI_TESTS + "/" +
                             script + "\" -- \"" + TORQUEL_SETUP_EXE + "\"";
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
