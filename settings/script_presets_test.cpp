#include "settings/script_presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "settings/builtin_presets.h"
#include "settings/preset_record.h"
#include "settings/registry_script.h"
#include "settings/settings_record.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as stored, so comparisons see the exact bytes. A file that cannot be
// opened reads as an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next call. It creates no folders; callers make them first.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sealing follows the copy because it sets the flag and the check value in the record just filled
// in.
std::vector<uint8_t> Record(int builtin, bool userFlag) {
    std::vector<uint8_t> record(kRecordLength);
    BuiltinPresetRecord(builtin, record.data());
    SealRecord(record.data(), userFlag);
    return record;
}

class PresetsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("torquel-presets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder is named after the test, so an interrupted earlier run may have left one
        // behind; clearing it keeps old presets out of the results.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The two inner folders are not created here, so a first save has to make them itself.
        file_ = (dir_ / "config" / "torquel" / "presets.reg").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<ScriptPreset> Presets() const {
        std::vector<ScriptPreset> presets;
        std::string error;
        EXPECT_TRUE(ReadScriptPresets(file_, presets, error)) << error;
        return presets;
    }
    // Nothing but the file itself in its folder: no temporary file left.
    void ExpectOnlyTheFile() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::path(file_).parent_path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"presets.reg"});
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(PresetsFile, SavesCreateReplaceInPlaceAndAppend) {
    const int32_t first[kParameterCount] = {2, 1, 2, 3, 4, 5, 6, 7, 2, 9};
    const int32_t second[kParameterCount] = {2, 90, 80, 70, 60, 50, 40, 30, 0, 20};
    std::string error;
    ASSERT_TRUE(SaveScriptPreset(file_, "Warm`", first, error)) << error;
    ASSERT_TRUE(SaveScriptPreset(file_, ">Cold  ", second, error)) << error;
    // Matches "Warm" without regard to case. The entry keeps its place and its first spelling but
    // takes the new values, and with no grave accent typed this time it loses the flag set by the
    // first save.
    ASSERT_TRUE(SaveScriptPreset(file_, "WARM", second, error)) << error;
    ExpectOnlyTheFile();

    const std::vector<ScriptPreset> presets = Presets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Warm") << "replaced in place under its first name";
    EXPECT_EQ(presets[1].name, "Cold");
    for (const ScriptPreset& p : presets) {
        EXPECT_TRUE(p.valid);
        EXPECT_FALSE(p.userFlag) << p.name;
        EXPECT_EQ(std::vector<int32_t>(p.values, p.values + kParameterCount),
                  std::vector<int32_t>(second, second + kParameterCount));
    }
    ASSERT_TRUE(SaveScriptPreset(file_, "Flagged`", first, error)) << error;
    EXPECT_TRUE(Presets()[2].userFlag);
    EXPECT_EQ(Read(file_).compare(0, 10, "REGEDIT4\r\n"), 0);
}

// A file the plug-in's dialog exported on Windows is taken as it is; what
// it held is written back byte for byte.
TEST_F(PresetsFile, AnExportedWindowsFileKeepsItsPresets) {
    fs::create_directories(fs::path(file_).parent_path());
    const std::vector<uint8_t> look = Record(6, true);
    std::vector<uint8_t> damaged = Record(2, false);
    // Byte 9 lies in the packed parameters, so flipping one bit there leaves the check value
    // stale: the preset reads as not valid, yet a save still has to keep its bytes.
    damaged[9] ^= 1;
    Write(file_, RegistryScriptText(kSettingsSubkey, {{"My Look", look}, {"Broken", damaged}}));
    const int32_t values[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
    std::string error;
    ASSERT_TRUE(SaveScriptPreset(file_, "New", values, error)) << error;
    std::vector<RegistryScriptValue> stored;
    // Reads through the script parser rather than ReadScriptPresets, because ScriptPreset holds
    // decoded values and could not show that the damaged bytes survived.
    ASSERT_TRUE(ReadRegistryScript(Read(file_), stored, error)) << error;
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].data, look);
    EXPECT_EQ(stored[1].data, damaged);
    EXPECT_EQ(stored[2].name, "New");

    ASSERT_TRUE(DeleteScriptPreset(file_, "my look", error)) << error;
    const std::vector<ScriptPreset> left = Presets();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].name, "Broken");
    EXPECT_FALSE(left[0].valid);
    ExpectOnlyTheFile();
}

TEST_F(PresetsFile, FilesItCannotWriteBackAreLeftAsTheyAre) {
    fs::create_directories(fs::path(file_).parent_path());
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\r\n";
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"malformed", "REGEDIT4\r\n\r\n" + key + "\"x\"=hex:0g\r\n",
         ": line 4: a byte that is not two hexadecimal digits; the file is left as it is"},
        {"another key", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=hex:01\r\n",
         ": line 4: not a Torquel preset; the file is left as it is"},
        {"a text value", "REGEDIT4\r\n\r\n" + key + "\"x\"=hex:01\r\n\"y\"=\"text\"\r\n",
         ": line 5: not a Torquel preset; the file is left as it is"},
    };
    const int32_t values[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
    for (const Case& c : cases) {
        Write(file_, c.text);
        std::string error;
        EXPECT_FALSE(SaveScriptPreset(file_, "New", values, error)) << c.what;
        EXPECT_EQ(error, file_ + c.error) << c.what;
        error.clear();
        EXPECT_FALSE(DeleteScriptPreset(file_, "x", error)) << c.what;
        EXPECT_EQ(error, file_ + c.error) << c.what;
        EXPECT_EQ(Read(file_), c.text) << c.what;
        ExpectOnlyTheFile();
    }

    // One byte is no valid record, but it is a binary value under the right key, so both calls get
    // past the file checks and fail on the name alone.
    Write(file_, "REGEDIT4\r\n\r\n" + key + "\"x\"=hex:01\r\n");
    std::string error;
    EXPECT_FALSE(DeleteScriptPreset(file_, "y", error));
    EXPECT_EQ(error, file_ + ": no preset 'y'");
    EXPECT_FALSE(SaveScriptPreset(file_, " `", values, error));
    EXPECT_EQ(error, "a preset needs a name");
    EXPECT_EQ(Read(file_), "REGEDIT4\r\n\r\n" + key + "\"x\"=hex:01\r\n");
}

// A save or a delete changes the preset's own lines; every other line stays
// byte for byte, in the file's encoding and with its line ends.
TEST_F(PresetsFile, RewritesChangeThePresetsLinesAlone) {
    fs::create_directories(fs::path(file_).parent_path());
    const int32_t values[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
    std::vector<uint8_t> record(kRecordLength);
    BuildRecord(record.data(), values, false);
    const std::string old = RegistryValueLine({"Old", Record(1, false)});
    const std::string wrappedOld = old.substr(0, 40) + "\\\r\n  " + old.substr(40);
    const std::string gone = RegistryValueLine({"Gone", Record(2, true)});
    const std::string newOld = RegistryValueLine({"Old", record}), added = RegistryValueLine({"New", record});
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]";
    const std::string head = "REGEDIT4\r\n\r\n; my presets\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\r\n"
                             "[-HKEY_CURRENT_USER\\Software\\Velmora\\old]\r\n\"Stale\"=hex:01\r\n\r\n";
    const struct {
        const char* what;
        std::string before, after;
        bool utf16;
    } cases[] = {
        {"comments, a deleted key, a value to delete, a wrapped value",
         head + key + "\r\n" + wrappedOld + "\r\n\"x\"=-\r\n" + gone + "\r\n; end\r\n",
         head + key + "\r\n" + newOld + "\r\n\"x\"=-\r\n" + added + "\r\n; end\r\n", false},
        {"line feeds, no line end at the end", "REGEDIT4\n\n" + key + "\n" + old + "\n" + gone,
         "REGEDIT4\n\n" + key + "\n" + newOld + "\n" + added + "\n", false},
        {"UTF-16", "Windows Registry Editor Version 5.00\r\n\r\n" + key + "\r\n\r\n" + gone + "\r\n" + old + "\r\n",
         "Windows Registry Editor Version 5.00\r\n\r\n" + key + "\r\n\r\n" + newOld + "\r\n" + added + "\r\n", true},
        {"no presets key yet", "REGEDIT4\r\n\r\n; nothing yet\r\n",
         "REGEDIT4\r\n\r\n; nothing yet\r\n\r\n" + key + "\r\n\r\n" + newOld + "\r\n" + added + "\r\n", false},
    };
    auto encoded = [](const std::string& text, bool utf16) {
        if (!utf16) return text;
        std::string bytes = "\xFF\xFE";
        for (char c : text) bytes += std::string{c, '\0'};
        return bytes;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(file_, encoded(c.before, c.utf16));
        std::string error;
        EXPECT_TRUE(SaveScriptPreset(file_, "Old", values, error)) << error;
        EXPECT_TRUE(SaveScriptPreset(file_, "New", values, error)) << error;
        EXPECT_EQ(DeleteScriptPreset(file_, "Gone", error), c.before.find("Gone") != std::string::npos) << error;
        EXPECT_EQ(Read(file_), encoded(c.after, c.utf16));
        ExpectOnlyTheFile();
    }
}

// Names that differ in case alone: the one of exactly the name asked for.
TEST_F(PresetsFile, ANameOfExactlyTheCaseAskedForComesFirst) {
    fs::create_directories(fs::path(file_).parent_path());
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\r\n";
    Write(file_, "REGEDIT4\r\n\r\n" + key + RegistryValueLine({"dup", Record(0, false)}) + "\r\n" +
                     RegistryValueLine({"DUP", Record(6, false)}) + "\r\n");
    const struct {
        const char* name;
        int builtin;
    } cases[] = {{"dup", 0}, {"DUP", 6}, {"Dup", 0}};
    for (const auto& c : cases) {
        int32_t values[kParameterCount] = {}, expected[kParameterCount] = {};
        std::string error;
        ASSERT_TRUE(FindScriptPreset(file_, Presets(), c.name, values, error)) << error;
        std::vector<uint8_t> record = Record(c.builtin, false);
        UnpackParameters(record.data(), expected);
        EXPECT_EQ(std::vector<int32_t>(values, values + kParameterCount),
                  std::vector<int32_t>(expected, expected + kParameterCount)) << c.name;
    }
    const int32_t values[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
    std::string error;
    ASSERT_TRUE(SaveScriptPreset(file_, "DUP", values, error)) << error;
    std::vector<RegistryScriptValue> stored;
    ASSERT_TRUE(ReadRegistryScript(Read(file_), stored, error)) << error;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].data, Record(0, false)) << "dup is kept";
    std::vector<uint8_t> saved(kRecordLength);
    BuildRecord(saved.data(), values, false);
    EXPECT_EQ(stored[1].data, saved) << "DUP is replaced";
}

#if !defined(_WIN32)
// Written through a link, keeping the mode; a read-only file and a folder
// that cannot be made are reported and nothing is written.
TEST_F(PresetsFile, ALinkIsWrittenThroughAndAReadOnlyFileLeftAsItIs) {
    const int32_t values[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
    fs::create_directories(fs::path(file_).parent_path());
    fs::create_directories(dir_ / "shared");
    const fs::path target = dir_ / "shared" / "presets.reg";
    Write(target, RegistryScriptText(kSettingsSubkey, {{"Kept", Record(1, false)}}));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../../shared/presets.reg", file_);
    std::string error;
    ASSERT_TRUE(SaveScriptPreset(file_, "Added", values, error)) << error;
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Presets().size(), 2u);

    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    const std::string before = Read(target);
    EXPECT_FALSE(SaveScriptPreset(file_, "More", values, error));
    EXPECT_EQ(error, "cannot write '" + file_ + "': the file is read-only; it is left as it is");
    EXPECT_FALSE(DeleteScriptPreset(file_, "Kept", error));
    EXPECT_EQ(Read(target), before);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);

    Write(dir_ / "plain", "a file where a folder should be");
    const std::string under = (dir_ / "plain" / "torquel" / "presets.reg").string();
    EXPECT_FALSE(SaveScriptPreset(under, "x", values, error));
    EXPECT_EQ(error.rfind("cannot make the folder '" + (dir_ / "plain" / "torquel").string() + "' for '" + under +
                              "': ", 0), 0u) << error;
}

// Processes saving at once wait for each other: every preset is kept.
TEST_F(PresetsFile, SavesOfSeveralProcessesAtOnceKeepEveryPreset) {
    constexpr int kProcesses = 3, kSaves = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int32_t values[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, p};
            bool ok = true;
            for (int i = 0; i < kSaves && ok; ++i) {
                std::string error;
                ok = SaveScriptPreset(file_, "p" + std::to_string(p) + "-" + std::to_string(i), values, error);
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Presets().size(), size_t(kProcesses * kSaves));
    ExpectOnlyTheFile();
}
#endif

TEST(UserPresetsPath, FollowsXdgConfigHomeThenHome) {
#if defined(_WIN32)
    EXPECT_EQ(DefaultUserPresetsPath(), "");
#else
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate what getenv returned; afterwards the
    // old pointers are only tested for null, to tell an unset variable from an empty one.
    const std::string config = savedConfig ? savedConfig : "", home = savedHome ? savedHome : "";
    setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    setenv("HOME", "/h", 1);
    // EXPECT rather than ASSERT throughout, so that a failure still reaches the lines restoring
    // the environment.
    EXPECT_EQ(DefaultUserPresetsPath(), "/x/conf/torquel/presets.reg");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(DefaultUserPresetsPath(), "/h/.config/torquel/presets.reg");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultUserPresetsPath(), "/h/.config/torquel/presets.reg");
    unsetenv("HOME");
    EXPECT_EQ(DefaultUserPresetsPath(), "");
    savedConfig ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
#endif
}

}  // namespace
