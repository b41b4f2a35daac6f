/*
 * Checks naming, saving, export and the export file name of user presets against a MemoryRegistry,
 * whose content is read back with Find and whose write count shows whether a save reached it.
 * Expected scripts are spelt out as text, except for a name holding a zero, which is parsed back
 * with ReadRegistryScript.
 */
#include "settings/user_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/builtin_presets.h"
#include "settings/memory_registry.h"
#include "settings/preset_record.h"
#include "settings/registry_script.h"

namespace {

TEST(UserPresets, TypedNamesAsStored) {
    // One typed text, the name and flag it must give, and the list text that must follow from
    // them.
    struct Case {
        const char* typed;
        const char* stored;
        bool userFlag;
        const char* listed;
    } cases[] = {
        {"My Look", "My Look", false, ">My Look"},
        {"My Look`", "My Look", true, "#My Look"},
        {">My Look  ", "My Look", false, ">My Look"},
        {"#Last Used`", "Last Used", true, "#Last Used"},
        // Only one prefix goes, and only at the start.
        {"##Two", "#Two", false, ">#Two"},
        {"A>B ?", "A>B ?", false, ">A>B ?"},
        // The accent counts only as the very last character.
        {"Tilde` ", "Tilde`", false, ">Tilde`"},
        {"  Lead", "  Lead", false, ">  Lead"},
        {"#", "", false, ">"},
        {"?  `", "", true, "#"},
        {"", "", false, ">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const UserPresetName name = StoredPresetName(c.typed);
        EXPECT_EQ(name.name, c.stored);
        EXPECT_EQ(name.userFlag, c.userFlag);
        EXPECT_EQ(ListedPresetName(name), c.listed);
    }
    EXPECT_EQ(SaveDialogStartName("#Last Used"), "Last Used");
    EXPECT_EQ(SaveDialogStartName("Torsion Field"), "Torsion Field");
    // One ">" goes and the other stays as part of the name, by the same rule as for typed names.
    EXPECT_EQ(SaveDialogStartName(">>Odd  "), ">Odd");
}

// Answers each write with status 5 and stores nothing, which drives SaveUserPreset into its
// WriteFailed result.
class FailingRegistry : public MemoryRegistry {
public:
    int32_t WriteBinaryValue(const char*, const char*, const uint8_t*, int) override { return 5; }
};

TEST(UserPresets, SaveSealsAndWritesOrSaysWhyNot) {
    SettingsStore store;
    InitSettingsStore(store, nullptr, kSettingsSubkey);
    BuiltinPresetRecord(6, store.record);
    store.record[0] ^= 0xFF;  // a stale check value is sealed afresh
    MemoryRegistry registry;

    EXPECT_EQ(SaveUserPreset(store, registry, StoredPresetName("My Look`")), SaveOutcome::Saved);
    // The accent became the flag, so the value is looked up without it.
    const std::vector<uint8_t>* saved = registry.Find(kSettingsSubkey, "My Look");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), size_t(kRecordLength));
    EXPECT_TRUE(RecordIsValid(saved->data()));
    EXPECT_TRUE(UserFlag(saved->data()));

    // The same name again replaces the value; the flag follows the name.
    EXPECT_EQ(SaveUserPreset(store, registry, StoredPresetName(">My Look ")), SaveOutcome::Saved);
    // Looked up afresh instead of relying on the pointer taken before the second write.
    saved = registry.Find(kSettingsSubkey, "My Look");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(RecordIsValid(saved->data()));
    EXPECT_FALSE(UserFlag(saved->data()));
    EXPECT_EQ(registry.writes, 2);

    // Nothing is written under the key's unnamed value.
    EXPECT_EQ(SaveUserPreset(store, registry, StoredPresetName("# `")), SaveOutcome::EmptyName);
    // In "# `" the accent goes first, then "#", then the blank, which leaves no name.
    EXPECT_FALSE(registry.Find(kSettingsSubkey, ""));
    // Still the two writes from before: an empty name is refused before the registry is called.
    EXPECT_EQ(registry.writes, 2);

    FailingRegistry failing;
    EXPECT_EQ(SaveUserPreset(store, failing, StoredPresetName("Mine")), SaveOutcome::WriteFailed);
}

TEST(UserPresets, ExportWritesEveryValueThatFits) {
    MemoryRegistry registry;
    // A key without values still gives the signature and the key's own line.
    EXPECT_EQ(ExportUserPresets(registry, kSettingsSubkey, kRecordLength),
              "REGEDIT4\r\n\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\r\n\r\n");

    std::vector<uint8_t> lastUsed(kRecordLength);
    BuiltinPresetRecord(6, lastUsed.data());
    SealRecord(lastUsed.data(), true);
    registry.Put(kSettingsSubkey, "Last Used", lastUsed);
    // Never sealed, yet expected in the script byte for byte: the export does not check records.
    // The name's quotes and backslash must come out escaped.
    std::vector<uint8_t> broken(kRecordLength, 0x7F);
    registry.Put(kSettingsSubkey, "Say \"hi\" \\", broken);
    // Left out, and the value after them still written.
    registry.Put(kSettingsSubkey, "Too Long", std::vector<uint8_t>(kRecordLength + 1));
    // Here the name is at fault: kRecordLength characters are already too many, although the data
    // fits.
    registry.Put(kSettingsSubkey, std::string(kRecordLength, 'n'), lastUsed);
    registry.Put(kSettingsSubkey, "After", lastUsed);

    const std::string text = ExportUserPresets(registry, kSettingsSubkey, kRecordLength);
    // UserFlag set: the check value is one more than the built-in's.
    std::string first = "\"Last Used\"=hex:f4,52,11,0f,16,02,5e,13,26,26,0f,20,a0,80,98";
    // The text above spells 15 bytes, this adds 48 zeros and the next line a final 01, 64 bytes in
    // all.
    for (int i = 15; i < 63; ++i) first += ",00";
    first += ",01\r\n";
    std::string second = "\"Say \\\"hi\\\" \\\\\"=hex:7f";
    for (int i = 1; i < kRecordLength; ++i) second += ",7f";
    second += "\r\n";
    // "After" holds the same bytes as "Last Used", so its line is the same from the equals sign
    // on.
    const std::string after = "\"After\"" + first.substr(first.find('='));
    EXPECT_EQ(text, "REGEDIT4\r\n\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\r\n\r\n" + first + second +
                        after);
}

// A name holding a zero (only the native API makes one) is exported whole:
// cut at the zero it would import over the preset of the shorter name.
TEST(UserPresets, ExportKeepsANameHoldingAZeroWhole) {
    MemoryRegistry registry;
    // The explicit length of 8 (4 + 1 + 3) keeps what follows the zero; without it the string
    // would be just "Mine".
    const std::string zeroName("Mine\0Old", 8);
    registry.Put(kSettingsSubkey, "Mine", std::vector<uint8_t>(kRecordLength, 1));
    registry.Put(kSettingsSubkey, zeroName, std::vector<uint8_t>(kRecordLength, 2));

    std::vector<RegistryScriptValue> values;
    std::string error;
    // Must stop the test on failure, since the checks below index into values. Reading the script
    // back keeps the test independent of how the name is written.
    ASSERT_TRUE(ReadRegistryScript(ExportUserPresets(registry, kSettingsSubkey, kRecordLength), values, error))
        << error;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "Mine");
    EXPECT_EQ(values[0].data, std::vector<uint8_t>(kRecordLength, 1));
    EXPECT_EQ(values[1].name, zeroName);
    // The fill bytes 1 and 2 tell the two values apart, so a mix-up of names and data would show.
    EXPECT_EQ(values[1].data, std::vector<uint8_t>(kRecordLength, 2));
}

TEST(UserPresets, DefaultExportFileName) {
    EXPECT_EQ(DefaultExportFileName(kSettingsSubkey), "torquel Presets");
    EXPECT_EQ(DefaultExportFileName("torquel"), "Presets");
    // A backslash at the very start counts as none.
    EXPECT_EQ(DefaultExportFileName("\\torquel"), "Presets");
    EXPECT_EQ(DefaultExportFileName("A\\B\\C"), "C Presets");
}

}  // namespace
