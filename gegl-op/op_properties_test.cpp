// The operation's properties follow the parameter table: the names that
// `torquel render --set` takes, its ranges and "Reset All Settings" values,
// Mode as a boolean.
#include "gegl-op/op_properties.h"

#include <gtest/gtest.h>

#include <string>

TEST(OpProperties, AreTheNineSettingsInGeglsFormWithTheTablesRangesAndDefaults) {
    const char* const names[kOpPropertyCount] = {"sharpness", "line-width", "turbulence", "angle", "radius",
                                                 "brightness", "saturation", "mode", "mix"};
    int32_t defaults[kParameterCount];
    DefaultParameters(defaults);
    for (int i = 0; i < kOpPropertyCount; ++i) {
        const OpProperty& p = OpPropertyAt(i);
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.name, names[i]);
        const ParameterInfo& info = kParameters[p.parameter];
        // The name reads back to the same parameter, as --set reads it.
        std::string spaced = p.name;
        for (char& c : spaced)
            if (c == '-') c = ' ';
        EXPECT_EQ(FindParameter(spaced.c_str()), p.parameter);
        EXPECT_EQ(p.description, info.hint);
        if (p.parameter == Mode) {
            EXPECT_TRUE(p.boolean);
            EXPECT_EQ(p.defaultValue, 0);
            EXPECT_EQ(p.label, "Mode");
        } else {
            EXPECT_FALSE(p.boolean);
            EXPECT_EQ(p.minimum, info.minimum);
            EXPECT_EQ(p.maximum, info.maximum);
            EXPECT_EQ(p.defaultValue, defaults[p.parameter]);
            EXPECT_EQ(p.label, info.label);
        }
    }
}

TEST(OpProperties, RenderValuesKeepPreviewOnAndMapModeToItsTwoValues) {
    int props[kOpPropertyCount] = {35, 20, 45, 71, 12, 66, 28, 1, 63};
    int32_t values[kParameterCount];
    RenderValues(props, values);
    const int32_t expected[kParameterCount] = {2, 35, 20, 45, 71, 12, 66, 28, 2, 63};
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(values[i], expected[i]) << kParameters[i].name;
    props[7] = 0;
    RenderValues(props, values);
    EXPECT_EQ(values[Mode], 0);
}
