// The export's text imported by the system's own registry editor gives back
// every value byte for byte, names with quotes and backslashes included.
#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>

#include <string>
#include <vector>

#include "platform/win32_settings_registry.h"
#include "settings/registry_script.h"
#include "settings/settings_store_io.h"
#include "settings/user_presets.h"
#include "testhost/testing/child_program.h"

namespace {

constexpr char kSubkey[] = "Software\\Velmora\\torquel import test";

// The switch /s keeps the editor from showing a question nobody would answer. The exit status
// alone decides the result here, so the tests read the values back from the registry themselves.
bool RunRegedit(const std::string& script) {
    const std::string log = script + ".log";
    const bool imported = RunProgram("regedit.exe /s \"" + script + "\"", log, 60000).status == 0;
    DeleteFileA(log.c_str());
    return imported;
}

TEST(RegistryScriptImport, TheRegistryEditorRecreatesEveryValue) {
    // A value left by an aborted run could pass for an imported one.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSubkey);
    // Quotes, backslashes, the equals sign and the semicolon all have a meaning in the script's
    // syntax, so names holding them show whether the export quotes them properly. The data
    // includes a zero and 0xFF.
    std::vector<ExportedValue> exported = {
        {"Last Used", {}},
        {"say \"cheese\"", {1, 2, 3}},
        {"C:\\back\\slash\\", {0xFF, 0x00, 0x7F}},
        {"=equals= and ;semicolon", {9}},
    };
    // 37 is odd, so the 64 bytes all differ even after wrapping, as in 7 * 37 = 259, stored as 3.
    // A lost or swapped byte therefore shows.
    for (int i = 0; i < 64; ++i) exported[0].data.push_back(uint8_t(i * 37));

    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "torquel-import-test.reg";
    const std::string text = RegistryScriptText(kSubkey, exported);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    // The file was opened without sharing, so the registry editor cannot read it until this handle
    // is closed.
    CloseHandle(file);

    ASSERT_TRUE(RunRegedit(path));
    Win32SettingsRegistry registry;
    for (const ExportedValue& value : exported) {
        uint8_t data[256] = {};
        int size = 0;
        ASSERT_EQ(registry.ReadValue(kSubkey, value.name.c_str(), data, sizeof data, &size), 0)
            << value.name;
        // The vector is built from the size that was read, so a value of the wrong length fails as
        // well.
        EXPECT_EQ(std::vector<uint8_t>(data, data + size), value.data) << value.name;
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, kSubkey);
    DeleteFileA(path.c_str());
}

// A value whose name holds zeros, as only the native API can write one.
bool WriteNativeValue(const char* subkey, const std::wstring& name, const std::vector<uint8_t>& data) {
    using SetValueKey = LONG(WINAPI*)(HANDLE, UNICODE_STRING*, ULONG, ULONG, void*, ULONG);
    const auto setValueKey = reinterpret_cast<SetValueKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSetValueKey")));
    HKEY key;
    if (!setValueKey || RegCreateKeyExA(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                        nullptr) != ERROR_SUCCESS)
        return false;
    // The native call takes pointers to non-const data, hence copies of the name here and of the
    // bytes below.
    std::wstring buffer = name;
    UNICODE_STRING unicodeName;
    unicodeName.Buffer = buffer.data();
    // The length counts bytes and no terminator: the 8 characters of "Mine\0Old" give 16. This
    // counted length is what carries the name past its zero.
    unicodeName.Length = USHORT(buffer.size() * sizeof(wchar_t));
    unicodeName.MaximumLength = unicodeName.Length;
    std::vector<uint8_t> bytes = data;
    const LONG status = setValueKey(key, &unicodeName, 0, REG_BINARY, bytes.data(), ULONG(bytes.size()));
    RegCloseKey(key);
    return status == 0;
}

// A stored name holding a zero is read and exported whole. The editor cannot
// make such a name (it writes through the API that takes names up to their
// first zero), but it must not import the value over the name cut there.
TEST(RegistryScriptImport, ANameHoldingAZeroNeverImportsOverItsCutForm) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSubkey);
    Win32SettingsRegistry registry;
    // The two values hold different bytes, 64 ones here and 64 twos under the longer name, so the
    // test can tell which of them ends up under "Mine".
    const std::vector<uint8_t> mine(64, 1);
    ASSERT_EQ(registry.WriteBinaryValue(kSubkey, "Mine", mine.data(), int(mine.size())), 0);
    // The explicit 8 is needed, because a string made from the literal alone would end at its
    // first zero.
    ASSERT_TRUE(WriteNativeValue(kSubkey, std::wstring(L"Mine\0Old", 8), std::vector<uint8_t>(64, 2)));

    std::vector<std::string> names;
    ForEachStoredValue(registry, kSubkey, 64, 10, [&](const std::string& name, const uint8_t*) {
        names.push_back(name);
    });
    // Shows that both names are stored and read whole; otherwise the export below would have
    // nothing to get wrong.
    EXPECT_EQ(names, (std::vector<std::string>{"Mine", std::string("Mine\0Old", 8)}));

    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "torquel-zero-name-test.reg";
    const std::string text = ExportUserPresets(registry, kSubkey, 64);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);

    // With the key gone, whatever is read afterwards can come from the script alone.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSubkey);
    ASSERT_TRUE(RunRegedit(path));
    uint8_t data[256] = {};
    int size = 0;
    ASSERT_EQ(registry.ReadValue(kSubkey, "Mine", data, sizeof data, &size), 0);
    // Had the longer name been exported cut to "Mine", its 64 twos could stand here instead of the
    // ones.
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), mine);
    RegDeleteKeyA(HKEY_CURRENT_USER, kSubkey);
    DeleteFileA(path.c_str());
}

}  // namespace
