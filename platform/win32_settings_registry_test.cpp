#include "platform/win32_settings_registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/builtin_presets.h"
#include "settings/memory_registry.h"
#include "settings/settings_record.h"
#include "settings/settings_store_io.h"

namespace {

constexpr char kTestSubkey[] = "Software\\Velmora\\torquel registry test";

// The real registry of the current user (a private Wine prefix under the
// tests), under a subkey of its own that starts empty.
class Win32Registry : public ::testing::Test {
protected:
    Win32Registry() { RegDeleteKeyA(HKEY_CURRENT_USER, kTestSubkey); }
    ~Win32Registry() override { RegDeleteKeyA(HKEY_CURRENT_USER, kTestSubkey); }

    void Write(const std::string& name, const std::vector<uint8_t>& data) {
        ASSERT_EQ(registry.WriteBinaryValue(kTestSubkey, name.c_str(), data.data(), int(data.size())), kRegistryOk);
    }

    Win32SettingsRegistry registry;
};

std::vector<uint8_t> Builtin(int index) {
    std::vector<uint8_t> record(kRecordLength);
    BuiltinPresetRecord(index, record.data());
    return record;
}

// What the preset store relies on from the system: the codes for a name or
// data that does not fit, a missing value, and the end of the values. Each
// case holds one value, as the enumeration order is the system's.
TEST_F(Win32Registry, ReportsWhatDoesNotFit) {
    const struct {
        const char* what;
        std::string name;
        size_t dataSize;
        int nameCapacity, dataCapacity;
        int32_t result;
    } cases[] = {
        {"fits", "Short", 3, 64, 64, kRegistryOk},
        {"name one short of room", "Short", 3, 5, 64, kRegistryMoreData},  // "Short" needs 6
        {"data one byte too long", "Short", 3, 6, 2, kRegistryMoreData},
        {"name of 70 characters", std::string(70, 'n'), 2, 64, 64, kRegistryMoreData},
        {"data of 65 bytes", "Big", 65, 64, 64, kRegistryMoreData},
    };
    char name[64];
    uint8_t data[64];
    for (const auto& c : cases) {
        RegDeleteKeyA(HKEY_CURRENT_USER, kTestSubkey);
        Write(c.name, std::vector<uint8_t>(c.dataSize, 7));
        EXPECT_EQ(registry.ReadValueAt(kTestSubkey, 0, name, c.nameCapacity, data, c.dataCapacity, nullptr), c.result)
            << c.what;
        EXPECT_EQ(registry.ReadValueAt(kTestSubkey, 1, name, 64, data, 64, nullptr), kRegistryNoMoreItems) << c.what;
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, kTestSubkey);
    Write("Short", {1, 2, 3});
    int nameLength = 0;
    ASSERT_EQ(registry.ReadValueAt(kTestSubkey, 0, name, 64, data, 64, &nameLength), kRegistryOk);
    EXPECT_STREQ(name, "Short");
    EXPECT_EQ(nameLength, 5);
    EXPECT_EQ(data[2], 3);
    Write("Big", std::vector<uint8_t>(65, 7));

    // A value longer than the room gives its length and leaves the room alone.
    std::memset(data, 0xEE, sizeof data);
    int size = 0;
    EXPECT_EQ(registry.ReadValue(kTestSubkey, "Big", data, 64, &size), kRegistryMoreData);
    EXPECT_EQ(size, 65);
    EXPECT_EQ(data[0], 0xEE);
    EXPECT_EQ(registry.ReadValue(kTestSubkey, "Missing", data, 64, &size), kRegistryNotFound);
    EXPECT_EQ(registry.ReadValue("Software\\Velmora\\no such key", "Big", data, 64, &size), kRegistryNotFound);
}

// The store's fall-backs over the real registry: a first preset whose name
// or record does not fit a record's room is not loaded, and the defaults
// stand; one that fits is.
TEST_F(Win32Registry, StoreSkipsAFirstPresetThatDoesNotFit) {
    const std::vector<uint8_t> emboss = Builtin(2);
    const struct {
        const char* what;
        std::string name;
        std::vector<uint8_t> data;
        bool loads;
    } cases[] = {
        {"name of 63 characters", std::string(63, 'a'), emboss, true},
        {"name of 64 characters", std::string(64, 'b'), emboss, false},
        {"record of 65 bytes", "Big", [&] { auto d = emboss; d.push_back(0); return d; }(), false},
    };
    for (const auto& c : cases) {
        RegDeleteKeyA(HKEY_CURRENT_USER, kTestSubkey);
        Write(c.name, c.data);
        SettingsStore store;
        InitSettingsStore(store, nullptr, kTestSubkey);
        RecordingMessages messages;
        LoadAtStart(store, registry, messages);
        uint8_t defaults[kRecordLength];
        int32_t values[kParameterCount];
        DefaultParameters(values);
        BuildRecord(defaults, values, false);
        if (c.loads) {
            EXPECT_EQ(0, std::memcmp(store.record, emboss.data(), kRecordLength)) << c.what;
        } else {
            EXPECT_EQ(0, std::memcmp(store.record, defaults, kRecordLength)) << c.what;
        }
        EXPECT_TRUE(messages.shown.empty()) << c.what;
    }
}

}  // namespace
