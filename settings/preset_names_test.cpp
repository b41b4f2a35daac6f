/*
 * Runs one table of names through both forms of PrettifyPresetName, the char buffer changed in
 * place and the std::string, and expects the same text from the two. A second test turns the
 * built-in presets' names into display names and back, and a third bounds how far the buffer form
 * reaches.
 */
#include "settings/preset_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "settings/builtin_presets.h"

namespace {

struct NameCase {
    const char* in;
    const char* out;
};

TEST(PrettifyPresetName, Cases) {
    const NameCase cases[] = {
        {"TORSION_FIELD", "Torsion Field"},
        {"BEAUTY_AND_THE_BEAST", "Beauty And The Beast"},
        {"TORQUEL.CHM", "Torquel.chm"},
        {"ROCK'N'ROLL", "Rock'n'roll"},
        {"A__B", "AB"},
        {"TORQUEL(X64).8BF", "Torquel(X64).8bf"},
        {"RE:MIX", "Remix"},
        {"A__", "A"},
        {"__X", "X"},
        {"", ""},
        {"\xC9T\xC9_\xC0_PARIS", "\xC9t\xE9 \xC0 Paris"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.in);
        char buffer[kPresetNameCapacity + 1] = {};
        // The buffer form writes into its argument, so the literal is copied first.
        std::strcpy(buffer, c.in);
        EXPECT_STREQ(PrettifyPresetName(buffer), c.out);
        EXPECT_EQ(PrettifyPresetName(std::string(c.in)), c.out);
    }
}

// The dialog finds a built-in again by upper-casing its display name and
// turning blanks into "_".
TEST(PrettifyPresetName, BuiltinNamesRoundTrip) {
    for (const BuiltinPreset& preset : kBuiltinPresets) {
        std::string back = PrettifyPresetName(std::string(preset.resourceName));
        // Doubled underscores would not survive this trip, since A__B becomes AB.
        for (char& c : back) c = c == ' ' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(back, preset.resourceName);
    }
}

TEST(PrettifyPresetName, LooksAtNoMoreThanTheCapacity) {
    char buffer[kPresetNameCapacity + 8];
    // There is no terminator before the capacity, so the length limit alone has to stop the
    // lower-casing.
    std::memset(buffer, 'Q', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    PrettifyPresetName(buffer);
    EXPECT_EQ(buffer[0], 'Q');
    EXPECT_EQ(buffer[kPresetNameCapacity - 1], 'q');
    EXPECT_EQ(buffer[kPresetNameCapacity], 'Q');
}

}  // namespace
