#include "settings/settings_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct PackingCase {
    int32_t values[kParameterCount];
    uint8_t bytes[9];  // record bytes 6..14
};

// Fields are stored lowest bit first, from the top bit of byte 6 down. In the second case 2 goes
// into two bits as 01 and the low six bits of 10 follow as 010100, giving 01010100, or 0x54; the
// two remaining bits of 10 open the next byte.
const PackingCase kPackingCases[] = {
    {{2, 30, 50, 25, 25, 60, 65, 65, 0, 100}, {0x5E, 0x13, 0x26, 0x26, 0x0F, 0x20, 0xA0, 0x80, 0x98}},
    {{2, 10, 50, 60, 60, 50, 50, 50, 0, 50}, {0x54, 0x13, 0x0F, 0x0F, 0x13, 0x13, 0x13, 0x01, 0x30}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Stands in for the dialog's controls: element i holds parameter i, and
// keeps what it is given (the real controls' clamping is the toolkit's, and
// tested there).
class FakeControls : public ParameterControls {
public:
    int32_t values[kParameterCount] = {};
    int32_t GetValue(int element) override { return values[element]; }
    void SetValue(int element, int32_t value) override { values[element] = value; }
};

// The links are set after InitSettingsStore because it clears run. Store and run point at each
// other inside the object, so a copy of the fixture would still point into the one it was copied
// from.
struct RunFixture {
    SettingsStore store;
    FilterRun run;
    RunFixture() {
        InitSettingsStore(store, nullptr, kSettingsSubkey);
        run.store = &store;
        store.run = &run;
    }
};

TEST(SettingsRecord, PacksAndUnpacksTheKnownExamples) {
    for (const PackingCase& c : kPackingCases) {
        uint8_t record[64] = {};
        PackParameters(record, c.values);
        EXPECT_EQ(0, std::memcmp(record + 6, c.bytes, 9));
        // The ten fields end within byte 14, so a nonzero byte from 15 on would mean that packing
        // ran past them.
        for (int b = 15; b < 64; ++b) ASSERT_EQ(record[b], 0);

        RunFixture f;
        std::memcpy(f.store.record, record, 64);
        // The record was never sealed; unpacking reads the fields without looking at the check
        // value.
        UnpackRecord(f.run);
        for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(f.run.parameters[i], c.values[i]) << i;
    }
}

TEST(SettingsRecord, MixLiesAtBits110To117) {
    uint8_t record[64] = {};
    int32_t values[kParameterCount] = {};
    values[Mix] = 0xFF;
    PackParameters(record, values);
    EXPECT_EQ(ReadRecordBits(record, 110, 8), 0xFFu);
    // The field crosses a byte boundary: bits 110 and 111 are the lowest two of byte 13, and the
    // other six are the highest of byte 14.
    EXPECT_EQ(record[13], 0x03);
    EXPECT_EQ(record[14], 0xFC);
}

TEST(SettingsRecord, ValuesWiderThanTheirFieldLoseHighBitsInTheRecordOnly) {
    RunFixture f;
    FakeControls controls;
    f.store.controls = &controls;
    controls.values[Preview] = 6;  // two bits: stored as 2
    controls.values[Sharpness] = 300;
    PullAndPack(f.run);
    EXPECT_EQ(f.run.parameters[Preview], 6);
    EXPECT_EQ(f.run.parameters[Sharpness], 300);
    int32_t unpacked[kParameterCount];
    UnpackParameters(f.store.record, unpacked);
    // 6 is binary 110, and its low two bits, 10, make 2.
    EXPECT_EQ(unpacked[Preview], 2);
    EXPECT_EQ(unpacked[Sharpness], 300 & 0xFF);
}

TEST(SettingsRecord, PullAndPackReadsControlsAndRefreshesTheHeader) {
    RunFixture f;
    FakeControls controls;
    f.store.controls = &controls;
    std::copy(kPackingCases[0].values, kPackingCases[0].values + kParameterCount, controls.values);
    f.store.record[4] = 0x16;
    // An older version number than the store's, so the later comparison with 2 shows that byte 5
    // was rewritten and not just kept.
    f.store.record[5] = 1;
    f.store.record[200] = 0xAB;  // scratch beyond the record travels untouched
    PullAndPack(f.run);
    EXPECT_EQ(0, std::memcmp(f.store.record + 6, kPackingCases[0].bytes, 9));
    EXPECT_EQ(f.store.record[5], 2);
    EXPECT_TRUE(RecordIsValid(f.store.record));
    EXPECT_EQ(f.store.record[200], 0xAB);
    // Byte 4 is left as it was loaded.
    f.store.record[4] = 0x15;
    PullAndPack(f.run);
    EXPECT_EQ(f.store.record[4], 0x15);
}

TEST(SettingsRecord, PullAndPackWithoutControlsOnlyUnpacks) {
    RunFixture f;
    uint8_t record[64] = {};
    PackParameters(record, kPackingCases[0].values);
    record[0] = 0x12;  // a stale check value stays as it is
    std::memcpy(f.store.record, record, 64);
    // Differs from the 100 in the record, so the final check can pass only if the array was really
    // refilled.
    f.run.parameters[Mix] = 7;
    PullAndPack(f.run);
    EXPECT_EQ(0, std::memcmp(f.store.record, record, 64));
    EXPECT_EQ(f.run.parameters[Mix], 100);
}

// Each control of the layout gets its parameter as it stands; limiting it
// to the control's range is the control's job.
TEST(SettingsRecord, PushToControlsHandsEachControlItsParameter) {
    RunFixture f;
    FakeControls controls;
    // Gives distinct values from 3 to 102, so two controls receiving each other's parameter would
    // show.
    for (int i = 0; i < kParameterCount; ++i) f.run.parameters[i] = 11 * i + 3;
    f.run.parameters[Sharpness] = 250;
    // Values go straight from array to control without passing through the packed record, so even
    // a negative one arrives unchanged.
    f.run.parameters[Angle] = -5;
    PushToControls(f.run);  // no controls: nothing happens
    EXPECT_EQ(controls.values[Mix], 0);
    f.store.controls = &controls;
    PushToControls(f.run);
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(controls.values[i], f.run.parameters[i]) << i;
}

TEST(SettingsRecord, NullLayoutMakesEveryConversionANoOp) {
    RunFixture f;
    FakeControls controls;
    controls.values[Mix] = 77;
    // With controls attached, PullAndPack does not hand over to UnpackRecord but returns at its
    // own layout check, before it touches the header; hence all 64 bytes stay zero.
    f.store.controls = &controls;
    f.store.layout = nullptr;
    f.run.parameters[Mix] = 5;
    PullAndPack(f.run);
    PushToControls(f.run);
    EXPECT_EQ(f.run.parameters[Mix], 5);
    EXPECT_EQ(controls.values[Mix], 77);
    for (int b = 0; b < 64; ++b) EXPECT_EQ(f.store.record[b], 0);
}

TEST(Parameters, FoundByLabelOrNameForgivingCaseBlanksUnderscoresAndDashes) {
    struct {
        const char* text;
        int index;
    } cases[] = {{"Line Width", LineWidth}, {"linewidth", LineWidth}, {"LINE_WIDTH", LineWidth}, {"line-width", LineWidth},
                 {"mix", Mix},          {"Mode", Mode},           {"radius", Radius},
                 {"Radius of the Effect", -1}, {"", -1},          {"Width", -1}};
    for (const auto& c : cases) EXPECT_EQ(FindParameter(c.text), c.index) << c.text;
}

// The GIMP dialog's labels, as its users learned their keys.
TEST(Parameters, LabelsCarryTheirMnemonics) {
    const char* const expected[kParameterCount] = {
        "Pre_view", "S_harpness", "_Line Width", "_Turbulence", "_Angle",
        "Rad_ius", "_Brightness", "Sat_uration", "Mo_de", "_Mix",
    };
    for (const ParameterInfo& p : kParameters) EXPECT_EQ(MnemonicLabel(p, '_'), expected[p.index]);
}

TEST(Parameters, DefaultsAreTheResetValuesWithPreviewOnAndModeZero) {
    int32_t values[kParameterCount];
    DefaultParameters(values);
    const int32_t expected[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(values[i], expected[i]) << i;
}

}  // namespace
