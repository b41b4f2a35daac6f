// The presets brought into GIMP 3's settings file: the built-in ones and the
// user presets file's, GIMP's own entries kept, a file GIMP did not write
// left alone.
#include "gegl-op/gimp_presets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "settings/builtin_presets.h"
#include "settings/script_presets.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GimpPresets : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("torquel-gimp3-presets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        settings_ = (dir_ / "gimp" / "filters" / "GimpGegl-torquel-torsion-config.settings").string();
        user_ = (dir_ / "presets.reg").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string settings_, user_;
};

// What GIMP itself keeps there: a preset saved in its dialog and the
// settings it last used.
const char kGimpWrote[] =
    "# settings\n\n"
    "(GimpGegl-torquel-torsion-config \"Saved in GIMP\"\n    (time 0)\n    (line-width 7))\n"
    "(GimpGegl-torquel-torsion-config \"Torsion Field\"\n    (time 0)\n    (line-width 1))\n"
    "(GimpGegl-torquel-torsion-config \">Gone\"\n    (time 0))\n"
    "(GimpGegl-torquel-torsion-config \"\"\n    (time 1767222000)\n    (mix 12)\n    (mode yes))\n"
    "\n# end of settings\n";

}  // namespace

TEST_F(GimpPresets, EntriesCarryTheNinePropertiesModeAsYesOrNo) {
    NamedSettings p{"Quote \" and \\", {2, 35, 20, 45, 71, 12, 66, 28, 2, 63}};
    EXPECT_EQ(GimpSettingsEntry(p),
              "(GimpGegl-torquel-torsion-config \"Quote \\\" and \\\\\"\n    (time 0)\n    (sharpness 35)\n"
              "    (line-width 20)\n    (turbulence 45)\n    (angle 71)\n    (radius 12)\n    (brightness 66)\n"
              "    (saturation 28)\n    (mode yes)\n    (mix 63))\n");
}

TEST_F(GimpPresets, BuiltinAndUserPresetsReplaceOursAndKeepGimpsOwn) {
    std::string error;
    const int32_t mine[kParameterCount] = {2, 1, 2, 3, 4, 5, 6, 7, 0, 9};
    ASSERT_TRUE(SaveScriptPreset(user_, "My Look`", mine, error)) << error;
    ASSERT_TRUE(SaveScriptPreset(user_, "Plain", mine, error)) << error;
    fs::create_directories(fs::path(settings_).parent_path());
    std::ofstream(settings_) << kGimpWrote;

    ASSERT_TRUE(SyncGimpPresets(settings_, user_, error)) << error;
    const std::string text = Read(settings_);
    std::vector<NamedSettings> expected;
    ASSERT_TRUE(OperationPresets(user_, expected, error));
    ASSERT_EQ(expected.size(), size_t(kBuiltinPresetCount + 2));
    EXPECT_EQ(expected[kBuiltinPresetCount].name, "#My Look");
    EXPECT_EQ(expected[kBuiltinPresetCount + 1].name, ">Plain");
    for (const NamedSettings& p : expected) EXPECT_NE(text.find(GimpSettingsEntry(p)), std::string::npos) << p.name;
    // GIMP's own preset and last-used settings stay; our stale ones go.
    EXPECT_NE(text.find("\"Saved in GIMP\"\n    (time 0)\n    (line-width 7))"), std::string::npos);
    EXPECT_NE(text.find("(time 1767222000)\n    (mix 12)"), std::string::npos);
    EXPECT_EQ(text.find("(line-width 1)"), std::string::npos);
    EXPECT_EQ(text.find(">Gone"), std::string::npos);
    EXPECT_EQ(text.rfind("# settings\n", 0), 0u);

    // A second sync finds nothing to change.
    const auto written = fs::last_write_time(settings_);
    ASSERT_TRUE(SyncGimpPresets(settings_, user_, error)) << error;
    EXPECT_EQ(Read(settings_), text);
    EXPECT_EQ(fs::last_write_time(settings_), written);
}

TEST_F(GimpPresets, WithoutAUserPresetsFileTheBuiltinOnesAreWritten) {
    std::string error;
    ASSERT_TRUE(SyncGimpPresets(settings_, user_, error)) << error;
    const std::string text = Read(settings_);
    EXPECT_NE(text.find("\"Torsion Field\""), std::string::npos);
    std::vector<NamedSettings> presets;
    ASSERT_TRUE(OperationPresets(user_, presets, error));
    EXPECT_EQ(presets.size(), size_t(kBuiltinPresetCount));
}

TEST_F(GimpPresets, AFileGimpDidNotWriteIsLeftAsItIs) {
    for (const std::string junk : {"(SomethingElse \"x\")\n", "(GimpGegl-torquel-torsion-config \"open\"\n", "text\n"}) {
        SCOPED_TRACE(junk);
        fs::create_directories(fs::path(settings_).parent_path());
        std::ofstream(settings_) << junk;
        std::string error;
        EXPECT_FALSE(SyncGimpPresets(settings_, user_, error));
        EXPECT_NE(error.find("left as it is"), std::string::npos);
        EXPECT_EQ(Read(settings_), junk);
    }
}

TEST_F(GimpPresets, TheFileIsInTheFolderGimpUses) {
    const char* saved[] = {"HOME", "GIMP3_DIRECTORY", "XDG_CONFIG_HOME"};
    std::string old[3];
    for (int i = 0; i < 3; ++i) old[i] = std::getenv(saved[i]) ? std::getenv(saved[i]) : "";
    const std::string tail = "/filters/GimpGegl-torquel-torsion-config.settings";
    setenv("HOME", "/home/u", 1);
    unsetenv("GIMP3_DIRECTORY");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GimpSettingsPath(), "/home/u/.config/GIMP/3.0" + tail);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(GimpSettingsPath(), "/cfg/GIMP/3.0" + tail);
    setenv("GIMP3_DIRECTORY", "g3", 1);
    EXPECT_EQ(GimpSettingsPath(), "/home/u/g3" + tail);
    setenv("GIMP3_DIRECTORY", "/abs/g3", 1);
    EXPECT_EQ(GimpSettingsPath(), "/abs/g3" + tail);
    for (int i = 0; i < 3; ++i) {
        if (old[i].empty())
            unsetenv(saved[i]);
        else
            setenv(saved[i], old[i].c_str(), 1);
    }
}
