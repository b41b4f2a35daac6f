/*
 * Checks the rounding of random draws, the ranges and repeatability of random settings, what Reset
 * changes, and the way back from a displayed preset name to its resource name.
 */
#include "plugin/dialog/dialog_commands.h"

#include <gtest/gtest.h>

#include "settings/builtin_presets.h"
#include "settings/preset_names.h"

namespace {

// 16383 is just under half of 32767 and gives 50, and 163 and 164 lie on either side of the step
// from 0 to 1.
TEST(RandomInRange, EndsAndRounding) {
    struct Case {
        int32_t x, lo, hi, expected;
    } cases[] = {
        {0, 0, 100, 0},          {32767, 0, 100, 100}, {0, 40, 100, 40},
        {32767, 40, 100, 100},   {16383, 0, 100, 50},  {163, 0, 100, 0},
        {164, 0, 100, 1},        {40000, 75, 100, 100},  // a wider rand() is capped
    };
    for (const Case& c : cases)
        EXPECT_EQ(RandomInRangeFrom(c.x, c.lo, c.hi), c.expected) << c.x << " " << c.lo << ".." << c.hi;
    // The odd stride samples the whole range of draws without visiting each one.
    for (int32_t x = 0; x <= 32767; x += 97) EXPECT_GE(RandomInRangeFrom(x, 40, 100), 40);
}

TEST(RandomSettings, RangesAndWhatItLeavesAlone) {
    // Indexed by the Mode value itself, so entry 1 stays unused.
    bool sawMode[3] = {};
    for (uint32_t tick = 1000; tick < 1400; ++tick) {
        // Mode starts at 1, which the generator cannot produce, so a Mode left undrawn fails the
        // check below. The other starting values make an accidental write to Preview, Brightness
        // or Saturation visible.
        int32_t values[kParameterCount] = {1, 2, 3, 4, 5, 6, 77, 88, 1, 9};
        RandomSettings(values, tick);
        EXPECT_EQ(values[Preview], 1);
        EXPECT_EQ(values[Brightness], 77);
        EXPECT_EQ(values[Saturation], 88);
        for (int p : {Sharpness, LineWidth, Turbulence, Angle}) {
            EXPECT_GE(values[p], 0);
            EXPECT_LE(values[p], 100);
        }
        EXPECT_GE(values[Radius], 40);
        EXPECT_LE(values[Radius], 100);
        ASSERT_TRUE(values[Mode] == 0 || values[Mode] == 2);
        sawMode[values[Mode]] = true;
        if (values[Mode] == 0) {
            EXPECT_GE(values[Mix], 75);
            EXPECT_LE(values[Mix], 100);
        } else {
            EXPECT_GE(values[Mix], 40);
            EXPECT_LE(values[Mix], 70);
        }
    }
    // Over 400 seeds both modes must turn up, otherwise one of the two Mix ranges was never
    // tested.
    EXPECT_TRUE(sawMode[0] && sawMode[2]);
}

TEST(RandomSettings, SameTickSameSettings) {
    int32_t a[kParameterCount] = {2, 0, 0, 0, 0, 0, 50, 50, 0, 0};
    int32_t b[kParameterCount] = {2, 0, 0, 0, 0, 0, 50, 50, 0, 0};
    RandomSettings(a, 123456);
    RandomSettings(b, 123456);
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST(ResetSliderSettings, SlidersOnly) {
    // Every slider starts at 99, which is no reset value, so one that is missed shows. Preview and
    // Mode must keep their 1 and 2.
    int32_t values[kParameterCount] = {1, 99, 99, 99, 99, 99, 99, 99, 2, 99};
    ResetSliderSettings(values);
    const int32_t expected[kParameterCount] = {1, 10, 50, 60, 60, 50, 50, 50, 2, 50};
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(values[i], expected[i]) << i;
}

TEST(PresetResourceName, BuiltinDisplayNamesGoBack) {
    // The round trip covers each built-in preset, so a new name that cannot be recovered from its
    // display form fails here.
    for (const BuiltinPreset& preset : kBuiltinPresets)
        EXPECT_EQ(PresetResourceName(PrettifyPresetName(std::string(preset.resourceName)).c_str()),
                  preset.resourceName);
    // The final blank survives, while the one inside becomes an underscore.
    EXPECT_EQ(PresetResourceName("My look "), "MY_LOOK ");
    EXPECT_EQ(PresetResourceName("SAVE USER PRESET"), "SAVE_USER_PRESET");
}

}  // namespace
