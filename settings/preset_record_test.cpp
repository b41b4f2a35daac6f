/*
 * Pins the record format down to its bytes: the check value, the built-in presets, validation, the
 * upgrade from the earlier format, sealing and the scripting integers. Most tests start from a
 * built-in record, alter some bytes and store a new check value when the record should still count
 * as intact, so that a refusal or a change can be traced to a single cause.
 */
#include "settings/preset_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/settings_record.h"
#include "settings/builtin_presets.h"

namespace {

// Fifteen bytes reach to the end of the packed parameters in byte 14; the test checks the
// remaining bytes for zero instead of listing them.
struct ExpectedBuiltin {
    const char* name;
    uint8_t bytes[15];
};

// Bytes 0..14 of each built-in record, as the presets have always shipped.
const ExpectedBuiltin kExpectedBuiltins[] = {
    {"BEAUTY_AND_THE_BEAST",
     {0xE0, 0x7F, 0x0D, 0xE3, 0x16, 0x02, 0x58, 0x8A, 0x02, 0xAD, 0x09, 0xA0, 0x8F, 0x00, 0x98}},
    {"BRAIDED",
     {0x35, 0x68, 0xA3, 0x2B, 0x16, 0x02, 0x4A, 0x09, 0x98, 0xA0, 0x89, 0xA0, 0xA0, 0x80, 0x98}},
    {"EMBOSS",
     {0x9D, 0xFE, 0xA5, 0x21, 0x16, 0x02, 0x53, 0x09, 0xB4, 0xAA, 0xAA, 0xA0, 0x93, 0x10, 0xF0}},
    {"FLORAL",
     {0x2F, 0x40, 0xAF, 0x33, 0x16, 0x02, 0x49, 0xB4, 0xA6, 0x09, 0x89, 0x98, 0x96, 0x80, 0x98}},
    {"SHAGGY",
     {0x33, 0x55, 0x9C, 0x7F, 0x16, 0x02, 0x45, 0x0A, 0x18, 0x94, 0x34, 0xA0, 0xA0, 0x83, 0x48}},
    {"STAMPING",
     {0x63, 0x0C, 0xEE, 0x00, 0x16, 0x02, 0x49, 0xBC, 0x05, 0x0A, 0x13, 0x3B, 0x13, 0x11, 0x30}},
    {"TORSION_FIELD",
     {0xF3, 0x52, 0x11, 0x0F, 0x16, 0x02, 0x5E, 0x13, 0x26, 0x26, 0x0F, 0x20, 0xA0, 0x80, 0x98}},
};

TEST(RecordCheckValue, KnownValues) {
    const uint8_t abc[7] = {0, 0, 0, 0, 'a', 'b', 'c'};
    // By hand: 0x55 + 0x61 = 0xB6; turned by 11 bits, xor 0x55, plus 0x62 gives 0x5B0B7; the same
    // with 0x63 gives 0x2D85B8B8.
    EXPECT_EQ(RecordCheckValue(abc, 7), 0x2D85B8B8u);

    uint8_t record[64] = {};
    record[4] = 0x16;
    record[5] = 2;
    EXPECT_EQ(RecordCheckValue(record, 64), 0x4558AA0Fu);

    EXPECT_EQ(RecordCheckValue(abc, 4), 0u);
    EXPECT_EQ(RecordCheckValue(abc, 0), 0u);
}

TEST(BuiltinPresets, RecordsAreTheShippedBytesAndValidate) {
    // An assertion rather than an expectation, because the loop below indexes the expected table
    // by the preset count.
    ASSERT_EQ(sizeof(kExpectedBuiltins) / sizeof(kExpectedBuiltins[0]), size_t(kBuiltinPresetCount));
    for (int i = 0; i < kBuiltinPresetCount; ++i) {
        SCOPED_TRACE(kExpectedBuiltins[i].name);
        EXPECT_STREQ(kBuiltinPresets[i].resourceName, kExpectedBuiltins[i].name);
        uint8_t record[64];
        BuiltinPresetRecord(i, record);
        EXPECT_EQ(0, std::memcmp(record, kExpectedBuiltins[i].bytes, 15));
        for (int b = 15; b < 64; ++b) EXPECT_EQ(record[b], 0) << "byte " << b;
        EXPECT_TRUE(RecordIsValid(record));
        EXPECT_FALSE(UserFlag(record));
    }
}

TEST(RecordValidation, AnyChangedByteFromFourOnFails) {
    uint8_t good[64];
    // Preset 6 is TORSION_FIELD, whose stored bytes F3 52 11 0F read as 0x0F1152F3.
    BuiltinPresetRecord(6, good);
    ASSERT_EQ(StoredCheckValue(good), 0x0F1152F3u);
    for (int b = 4; b < 64; ++b) {
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            uint8_t record[64];
            std::memcpy(record, good, 64);
            // The stored check value in bytes 0..3 stays as it was, so the mismatch comes from the
            // recomputed one.
            record[b] ^= flip;
            EXPECT_FALSE(RecordIsValid(record)) << "byte " << b << " xor " << int(flip);
        }
    }
}

TEST(RecordValidation, ForeignProductCodeRefusedEvenWithMatchingCheckValue) {
    uint8_t record[64] = {};
    BuiltinPresetRecord(0, record);
    record[4] = 0x15;
    // With the check value renewed, the product code comparison is the one thing left that can
    // refuse the record.
    StoreCheckValue(record, RecordCheckValue(record, 64));
    EXPECT_FALSE(RecordIsValid(record));
    EXPECT_TRUE(RecordIsValid(record, 0x15));
}

TEST(RecordUpgrade, VersionOneGetsFullMixAndKeepsItsVersionByte) {
    uint8_t record[64];
    BuiltinPresetRecord(2, record);  // EMBOSS, Mix 60
    // Zero Mix stands for the earlier format, which had none, and shows that the 100 found later
    // comes from the upgrade and not from the preset.
    WriteRecordBits(record, kMixBitPosition, 8, 0);
    record[5] = 1;
    StoreCheckValue(record, RecordCheckValue(record, 64));
    ASSERT_TRUE(RecordIsValid(record));

    UpgradeRecord(record);
    EXPECT_EQ(record[5], 1);
    EXPECT_TRUE(RecordIsValid(record));
    int32_t values[kParameterCount];
    UnpackParameters(record, values);
    EXPECT_EQ(values[Mix], 100);
    // A parameter other than Mix must come through the bit write unchanged.
    EXPECT_EQ(values[Sharpness], 50);

    // Repeating the upgrade is harmless.
    uint8_t again[64];
    std::memcpy(again, record, 64);
    // Byte 5 is still 1, so this call does not return early: it writes Mix and the check value
    // again and must arrive at the same bytes.
    UpgradeRecord(again);
    EXPECT_EQ(0, std::memcmp(again, record, 64));
}

TEST(RecordUpgrade, CurrentAndNewerVersionsAreUntouched) {
    for (uint8_t version : {uint8_t(2), uint8_t(3), uint8_t(200)}) {
        uint8_t record[64];
        // EMBOSS has Mix 60, so an unwanted upgrade would show: byte 14 would go from 0xF0 to
        // 0x98.
        BuiltinPresetRecord(2, record);
        record[5] = version;
        StoreCheckValue(record, RecordCheckValue(record, 64));
        uint8_t before[64];
        std::memcpy(before, record, 64);
        ASSERT_TRUE(RecordIsValid(record));
        UpgradeRecord(record);
        EXPECT_EQ(0, std::memcmp(before, record, 64)) << "version " << int(version);
    }
}

TEST(RecordSealing, SetsHeaderFlagAndCheckValue) {
    uint8_t record[64] = {};
    record[63] = 0;
    SealRecord(record, true);
    EXPECT_EQ(record[4], 0x16);
    EXPECT_EQ(record[5], 2);
    EXPECT_TRUE(UserFlag(record));
    EXPECT_TRUE(RecordIsValid(record));
    // Sealing the same buffer again has to clear the bit set before and renew the check value,
    // which covers byte 63.
    SealRecord(record, false);
    EXPECT_FALSE(UserFlag(record));
    EXPECT_TRUE(RecordIsValid(record));
}

TEST(ScriptingIntegers, CarryFourBytesLeastSignificantFirst) {
    uint8_t record[64] = {};
    record[4] = 0x16;
    record[5] = 0x02;
    record[6] = 0x5E;
    record[7] = 0x13;
    EXPECT_EQ(ScriptingInteger(record, 1), 0x135E0216);
    EXPECT_EQ(kScriptingKeyBase + 1, 0x6B6B3031u);  // 'kk01'

    uint8_t copy[64] = {};
    record[60] = 0xFF;
    // The top bit of byte 63 makes integer 15 negative (0x810000FF), so the copy also proves that
    // the sign does not disturb the bytes.
    record[63] = 0x81;
    for (int i = 0; i < kScriptingIntegerCount; ++i)
        SetScriptingInteger(copy, i, ScriptingInteger(record, i));
    EXPECT_EQ(0, std::memcmp(copy, record, 64));
}

}  // namespace
