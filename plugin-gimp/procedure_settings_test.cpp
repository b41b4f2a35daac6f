/*
 * These tests pin down how the procedure's nine arguments map to the ten parameters and back, and
 * which stored records are accepted. Arguments go through SettingsFromArguments and
 * ArgumentsFromSettings, last values through MakeLastValues and ReadLastValues. Each test compares
 * whole arrays or exact messages, so a shifted index shows up.
 */
#include "plugin-gimp/procedure_settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The names array is indexed by argument, so argument 0 is parameter 1, Sharpness.
TEST(ProcedureSettings, ArgumentsAreTheDialogsParametersAfterPreview) {
    const char* names[kProcedureSettingCount] = {"sharpness",  "line-width", "turbulence",
                                                 "angle",      "radius",     "brightness",
                                                 "saturation", "mode",       "mix"};
    for (int a = 0; a < kProcedureSettingCount; ++a) EXPECT_EQ(ProcedureArgumentName(a), names[a]) << a;
    EXPECT_EQ(ProcedureArgumentDescription(1), "Line Width (0..100)");
    EXPECT_EQ(ProcedureArgumentDescription(7), "Mode (0 or 2)");
}

TEST(ProcedureSettings, ArgumentsFillTheValuesInOrderWithPreviewOn) {
    // Distinct numbers reveal a swapped pair. Argument 7 is Mode, which takes only 0 or 2, so it
    // gets 2 instead of 8.
    const int32_t arguments[kProcedureSettingCount] = {1, 2, 3, 4, 5, 6, 7, 2, 9};
    int32_t values[kParameterCount] = {};
    std::string error;
    ASSERT_TRUE(SettingsFromArguments(arguments, values, error)) << error;
    // The leading 2 is Preview switched on, and the nine arguments follow one place later.
    const int32_t expected[kParameterCount] = {2, 1, 2, 3, 4, 5, 6, 7, 2, 9};
    EXPECT_EQ(0, std::memcmp(values, expected, sizeof values));
    int32_t back[kProcedureSettingCount];
    ArgumentsFromSettings(values, back);
    EXPECT_EQ(0, std::memcmp(back, arguments, sizeof back));
}

TEST(ProcedureSettings, OutOfRangeArgumentsAreRefusedByName) {
    struct Case {
        int argument;
        int32_t value;
        const char* error;
    };
    // Both ends of a range are tried, and for Mode the gap between its two values as well as a
    // number above them.
    const Case cases[] = {
        {0, 101, "Sharpness must be between 0 and 100, not 101"},
        {8, -1, "Mix must be between 0 and 100, not -1"},
        {7, 1, "Mode must be 0 or 2, not 1"},
        {7, 4, "Mode must be 0 or 2, not 4"},
    };
    for (const Case& c : cases) {
        int32_t arguments[kProcedureSettingCount] = {10, 50, 60, 60, 50, 50, 50, 0, 50};
        arguments[c.argument] = c.value;
        // Seven is in no argument, so a partly written result would be noticed.
        int32_t values[kParameterCount] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        std::string error;
        EXPECT_FALSE(SettingsFromArguments(arguments, values, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(values[Mix], 7) << "values untouched";
    }
}

TEST(ProcedureSettings, LastValuesReadBackOnlyWhenWhole) {
    // Preview is 0 here because the last values keep it, while arguments always switch it on.
    const int32_t values[kParameterCount] = {0, 1, 2, 3, 4, 5, 6, 7, 2, 9};
    const LastValues last = MakeLastValues(values);
    int32_t read[kParameterCount];
    ReadLastValues(&last, sizeof last, read);
    EXPECT_EQ(0, std::memcmp(read, values, sizeof read));

    int32_t defaults[kParameterCount];
    DefaultParameters(defaults);
    LastValues badTag = last;
    // Flipping one bit makes the tag differ whatever its value is.
    badTag.tag ^= 1;
    LastValues badValue = last;
    badValue.values[Angle] = 300;
    const struct {
        const void* bytes;
        // The second record is four bytes short and so lacks its last value, and the fourth has a
        // good tag and size but a bad Angle.
        size_t size;
    } damaged[] = {{nullptr, 0}, {&last, sizeof last - 4}, {&badTag, sizeof badTag}, {&badValue, sizeof badValue}};
    for (const auto& d : damaged) {
        ReadLastValues(d.bytes, d.size, read);
        EXPECT_EQ(0, std::memcmp(read, defaults, sizeof read));
    }
}

}  // namespace
