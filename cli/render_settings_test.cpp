/*
 * Compares preset lookup and the parsing of Name=Value lists with tables of literal results.
 * Preset names are checked both ways, from index to name and back, while ApplySetList works on a
 * local array whose slots follow the record order. The refusals look for a fragment of the error
 * text, so rewording a message in the parser breaks them.
 */
#include "cli/render_settings.h"

#include <gtest/gtest.h>

#include "settings/builtin_presets.h"

namespace {

TEST(BuiltinPresetNames, DisplayNamesAndFileStemsFollowTheResourceNames) {
    const struct {
        int index;
        const char* display;
        const char* stem;
    } cases[] = {
        {0, "Beauty And The Beast", "beauty-and-the-beast"},
        {1, "Braided", "braided"},
        {6, "Torsion Field", "torsion-field"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuiltinPresetDisplayName(c.index), c.display);
        EXPECT_EQ(BuiltinPresetFileStem(c.index), c.stem);
    }
}

// The name has to match as a whole once case, blanks, "_" and "-" are set aside: "Torsion" and
// "Torsion Fields" both give -1, so neither a beginning nor a longer name counts as a hit.
TEST(BuiltinPresetNames, LookupForgivesCaseBlanksUnderscoresAndDashes) {
    const struct {
        const char* name;
        int expected;
    } cases[] = {
        {"Torsion Field", 6},         {"torsion field", 6}, {"TORSION_FIELD", 6},
        {"torsion-field", 6},         {" TorsionField ", 6}, {"beauty and the beast", 0},
        {"Stamping", 5},              {"Torsion", -1},      {"", -1},
        {"Torsion Fields", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindBuiltinPreset(c.name), c.expected) << c.name;
}

TEST(BuiltinPresetNames, EveryPresetIsFoundByItsOwnNames) {
    for (int i = 0; i < kBuiltinPresetCount; ++i) {
        EXPECT_EQ(FindBuiltinPreset(BuiltinPresetDisplayName(i)), i);
        EXPECT_EQ(FindBuiltinPreset(kBuiltinPresets[i].resourceName), i);
        EXPECT_EQ(FindBuiltinPreset(BuiltinPresetFileStem(i)), i);
    }
}

TEST(SetList, AppliesDialogNamesAndLeavesValuesAloneOnError) {
    // The start values differ from the new ones in the four slots the list names, so a skipped
    // item shows: slot 2 goes from 2 to 100, slot 5 from 5 to 7, slot 8 from 0 to 2 and slot 9
    // from 9 to 0.
    int32_t values[kParameterCount] = {2, 1, 2, 3, 4, 5, 6, 7, 0, 9};
    std::string error;
    ASSERT_TRUE(ApplySetList(" line width = 100,MIX=0,mode=2,Radius=+7", values, error)) << error;
    const int32_t expected[kParameterCount] = {2, 1, 100, 3, 4, 7, 6, 7, 2, 0};
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(values[i], expected[i]) << i;

    // A bad item anywhere rejects the whole list.
    EXPECT_FALSE(ApplySetList("Sharpness=50,Angle=101", values, error));
    // Sharpness=50 is in range and stands first, yet the slot keeps its 1 because Angle=101 fails
    // after it.
    EXPECT_EQ(values[Sharpness], 1);
}

TEST(SetList, RefusesBadItemsWithAReason) {
    const struct {
        const char* list;
        const char* reason;
    } cases[] = {
        {"Sharpness", "expected Name=Value"},
        {"=5", "expected Name=Value"},
        {"Sharpness=5,", "expected Name=Value"},
        {"Sharpness=5,,Mix=1", "expected Name=Value"},
        {"Sharpness=", "not a whole number"},
        {"Sharpness=5x", "not a whole number"},
        {"Sharpness=5.0", "not a whole number"},
        {"Sharpness=0x10", "not a whole number"},
        {"Sharpness=99999999999", "not a whole number"},
        {"Sharpness=101", "Sharpness must be between 0 and 100, not 101"},
        {"Line Width=-1", "Line Width must be between 0 and 100, not -1"},
        {"Mode=1", "Mode must be 0 or 2, not 1"},
        {"Preview=100", "Preview must be 0 or 2, not 100"},
        {"Sharpnes=5", "unknown parameter 'Sharpnes'"},
    };
    for (const auto& c : cases) {
        int32_t values[kParameterCount] = {};
        std::string error;
        EXPECT_FALSE(ApplySetList(c.list, values, error)) << c.list;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.list << " -> " << error;
    }
}

}  // namespace
