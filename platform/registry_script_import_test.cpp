// The export's text imported by the system's own registry editor gives back
// every value byte for byte, names with quotes and backslashes included.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32_settings_registry.h"
#include "settings/registry_script.h"
#include "tools/testing/child_program.h"

namespace {

constexpr char kSubkey[] = "Software\\Velmora\\torquel import test";

bool RunRegedit(const std::string& script) {
    const std::string log = script + ".log";
    const bool imported = RunProgram("regedit.exe /s \"" + script + "\"", log, 60000).status == 0;
    DeleteFileA(log.c_str());
    return imported;
}

TEST(RegistryScriptImport, TheRegistryEditorRecreatesEveryValue) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSubkey);
    std::vector<ExportedValue> exported = {
        {"Last Used", {}},
        {"say \"cheese\"", {1, 2, 3}},
        {"C:\\back\\slash\\", {0xFF, 0x00, 0x7F}},
        {"=equals= and ;semicolon", {9}},
    };
    for (int i = 0; i < 64; ++i) exported[0].data.push_back(uint8_t(i * 37));

    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "torquel-import-test.reg";
    const std::string text = RegistryScriptText(kSubkey, exported);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);

    ASSERT_TRUE(RunRegedit(path));
    Win32SettingsRegistry registry;
    for (const ExportedValue& value : exported) {
        uint8_t data[256] = {};
        int size = 0;
        ASSERT_EQ(registry.ReadValue(kSubkey, value.name.c_str(), data, sizeof data, &size), 0)
            << value.name;
        EXPECT_EQ(std::vector<uint8_t>(data, data + size), value.data) << value.name;
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, kSubkey);
    DeleteFileA(path.c_str());
}

}  // namespace
