#include "installer/folder_scan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "settings/memory_registry.h"

namespace {

std::string Key(std::string path) {
    for (char& c : path) c = char(std::tolower(static_cast<unsigned char>(c)));
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// Folders compare without regard to case, as on the system's disks.
class FakeEnvironment : public ScanEnvironment {
public:
    bool FolderPresent(const std::string& path) override {
        tested.push_back(path);
        return present.count(Key(path)) != 0;
    }
    bool LogPresent() override { return logPresent; }
    void AppendLog(const std::string& text) override { log += text; }

    void Add(const std::string& path) { present.insert(Key(path)); }
    std::set<std::string> present;
    std::vector<std::string> tested;
    bool logPresent = false;
    std::string log;
};

const RegistryHive HKCU = RegistryHive::CurrentUser;
const RegistryHive HKLM = RegistryHive::LocalMachine;
const RegistryHive HKCR = RegistryHive::ClassesRoot;

RegistryKey At(RegistryHive hive, const std::string& path, bool view64 = false) {
    // The registry copies the path; the key only has to live for the call.
    static std::vector<std::string> paths;
    paths.push_back(path);
    return RegistryKey{hive, paths.back().c_str(), view64};
}

// Editors' keys in both hives and views, with the traps the walk must pass.
struct PreparedRegistry {
    MemoryRegistry registry;
    FakeEnvironment environment;

    PreparedRegistry() {
        MemoryRegistry& r = registry;
        // The plug-in's own record of where it last ran.
        r.PutString(At(HKCU, "Software\\Velmora"), "PluginsDir",
                    "C:\\Editors\\Ps\\Plug-Ins\\Velmora\\");
        environment.Add("C:\\Editors\\Ps\\Plug-Ins\\Velmora");
        // A chain 25 levels deep: the 19th level below the start is still
        // read, the 20th no longer.
        std::string deep = "Software\\Velmora\\Deep";
        for (int level = 2; level <= 25; ++level) {
            deep += "\\L" + std::to_string(level);
            if (level == 19 || level == 20) {
                std::string folder = "C:\\Deep" + std::to_string(level);
                r.PutString(At(HKCU, deep), "plugin", folder);
                environment.Add(folder);
            }
        }
        r.AddKey(At(HKCU, deep));
        // A key path longer than 400 characters is not entered; its parent is.
        std::string longKey = "Software\\Velmora\\Long\\" + std::string(200, 'a');
        r.PutString(At(HKCU, longKey), "PluginsDir", "C:\\Long1");
        r.PutString(At(HKCU, longKey + "\\" + std::string(200, 'b')), "PluginsDir",
                    "C:\\TooLong");
        environment.Add("C:\\Long1");
        environment.Add("C:\\TooLong");
        // The walk goes on after all of that.
        r.PutString(At(HKCU, "Software\\Velmora\\After"), "PluginsDir", "C:\\After\\");
        environment.Add("C:\\After");

        // Photoshop in the 64-bit view, and the same folder again in the
        // normal view of the other hive, written differently.
        r.PutString(At(HKLM, "SOFTWARE\\Adobe\\Photoshop\\25.0", true), "PluginPath",
                    "C:\\Program Files\\Adobe\\Photoshop 2025\\Plug-ins\\");
        environment.Add("C:\\Program Files\\Adobe\\Photoshop 2025\\Plug-ins");
        r.PutString(At(HKCU, "Software\\Adobe\\Photoshop\\8.0"), "PluginPath",
                    "c:\\program files\\adobe\\photoshop 2025\\plug-ins");
        // A quoted path under a key whose path holds "plug": any value name.
        r.PutString(At(HKCU, "Software\\Adobe\\Photoshop\\7.0\\Plug-Ins"), "Folder",
                    "\"C:\\PS7\\Plug-Ins\"");
        environment.Add("C:\\PS7\\Plug-Ins");
        // Not Photoshop.
        r.PutString(At(HKCU, "Software\\Adobe\\Illustrator\\Plug-Ins"), "Folder",
                    "C:\\Illustrator\\Plug-Ins");
        environment.Add("C:\\Illustrator\\Plug-Ins");
        // A relative path.
        r.PutString(At(HKLM, "SOFTWARE\\Adobe\\Photoshop\\CS2"), "PluginPath", "Plug-Ins");

        r.PutString(At(HKLM, "SOFTWARE\\Corel\\Paint Shop Pro\\9"), "Directory1",
                    "C:\\Corel\\PSP9\\Plugins");
        r.PutString(At(HKLM, "SOFTWARE\\Corel\\Paint Shop Pro\\9"), "Other", "C:\\Corel\\PSP9");
        environment.Add("C:\\Corel\\PSP9\\Plugins");
        environment.Add("C:\\Corel\\PSP9");
        // Data too long for the buffer ends the values of its key, not the
        // walk into its subkeys.
        r.PutString(At(HKLM, "SOFTWARE\\Corel\\Paint\\Plugins"), "A", "C:\\" + std::string(300, 'x'));
        r.PutString(At(HKLM, "SOFTWARE\\Corel\\Paint\\Plugins"), "B", "C:\\Skipped");
        r.PutString(At(HKLM, "SOFTWARE\\Corel\\Paint\\Plugins\\Sub"), "Any", "C:\\CorelSub");
        environment.Add("C:\\Skipped");
        environment.Add("C:\\CorelSub");

        // Relative and network paths.
        r.PutString(At(HKCU, "Software\\Jasc\\Paint Shop Pro\\8\\Plugins"), "Dir",
                    "Plugins\\Extra");
        r.PutString(At(HKCU, "Software\\Jasc\\Paint Shop Pro\\8\\Plugins"), "Net",
                    "\\\\server\\share\\plugins");

        // A value of another type is empty to the walk.
        r.PutValue(At(HKLM, "SOFTWARE\\Xara\\XaraX\\Plugins"), "Path", kRegistryDword,
                   {1, 0, 0, 0});
        r.PutValue(At(HKLM, "SOFTWARE\\Xara\\XaraX\\Plugins"), "Binary", kRegistryBinary,
                   {'C', ':', '\\', 'X', 0});
        environment.Add("C:\\X");
        r.PutString(At(HKLM, "SOFTWARE\\Xara\\XaraX\\Plugins"), "Path2", "D:\\Xara\\Plug-ins");
        environment.Add("D:\\Xara\\Plug-ins");

        r.PutString(At(HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
                             "fireworks.exe"),
                    "", "C:\\Fireworks\\Fireworks.exe");
        environment.Add("C:\\Fireworks\\plug-ins");
        environment.Add("C:\\Fireworks");
        r.PutString(At(HKCR, "PI3.Image\\shell\\open\\command"), "", "\"C:\\PI3\\pi3.exe\" \"%1\"");
        environment.Add("C:\\PI3");
    }
};

}  // namespace

TEST(FolderScan, PreparedRegistryGivesTheExpectedListInOrder) {
    PreparedRegistry prepared;
    FolderScan scan(prepared.registry, prepared.environment, true);
    const std::vector<std::string> expected = {
        "C:\\Editors\\Ps\\Plug-Ins\\",
        "C:\\Deep19\\",
        "C:\\Long1\\",
        "C:\\After\\",
        "C:\\Program Files\\Adobe\\Photoshop 2025\\Plug-Ins\\",
        "C:\\Ps7\\Plug-Ins\\",
        "C:\\Corel\\Psp9\\Plugins\\",
        "C:\\Corelsub\\",
        "D:\\Xara\\Plug-Ins\\",
        "C:\\Fireworks\\Plug-Ins\\",
        "C:\\Pi3\\",
    };
    EXPECT_EQ(scan.Run(), expected);
    EXPECT_TRUE(prepared.environment.log.empty());
}

TEST(FolderScan, ThirtyTwoBitSystemSkipsTheSixtyFourBitViewAndLogsWhenTheLogExists) {
    PreparedRegistry prepared;
    prepared.environment.logPresent = true;
    FolderScan scan(prepared.registry, prepared.environment, false);
    const auto& list = scan.Run();
    ASSERT_GE(list.size(), 5u);
    // Found in the normal view now, under its other spelling.
    EXPECT_EQ(list[4], "C:\\Program Files\\Adobe\\Photoshop 2025\\Plug-Ins\\");
    const std::string& log = prepared.environment.log;
    EXPECT_EQ(log.rfind("\n\nx(86)\nx32 HKEY_CURRENT_USER   software\\velmora  PluginsDir    "
                        "C:\\Editors\\Ps\\Plug-Ins\\Velmora\n",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("x32 appath  C:\\Fireworks\\plug-ins\n"), std::string::npos) << log;
    EXPECT_NE(log.find("x32 shell  C:\\PI3\\\n"), std::string::npos) << log;
    // The duplicate is logged (it was accepted) but listed once.
    EXPECT_NE(log.find("x32 HKEY_CURRENT_USER   software\\adobe\\photoshop\\8.0  PluginPath    "
                       "c:\\program files\\adobe\\photoshop 2025\\plug-ins\n"),
              std::string::npos)
        << log;
}

TEST(FolderScan, SixtyFourBitViewIsMarkedInTheLog) {
    PreparedRegistry prepared;
    prepared.environment.logPresent = true;
    FolderScan scan(prepared.registry, prepared.environment, true);
    scan.Run();
    const std::string& log = prepared.environment.log;
    EXPECT_EQ(log.rfind("\n\nWow64\nx32 ", 0), 0u) << log;
    EXPECT_NE(log.find("x64 HKEY_LOCAL_MACHINE  software\\adobe\\photoshop\\25.0  PluginPath    "
                       "C:\\Program Files\\Adobe\\Photoshop 2025\\Plug-ins\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Wow64", 10), std::string::npos);
}

TEST(FolderScan, SubmissionShortensToThePresentFolderButNeverToADriveRoot) {
    MemoryRegistry registry;
    FakeEnvironment environment;
    environment.Add("C:\\Apps\\Tool");
    environment.Add("C:\\");
    environment.Add("C:\\Apps\\Plug");
    FolderScan scan(registry, environment, true);
    scan.Submit("C:\\Apps\\Tool\\plug-ins", "t");     // falls back to the parent
    scan.Submit("C:\\Apps\\Plugin\\", "t");       // ends inside "Plug"
    scan.Submit("C:\\Apps\\Tool\\Gone\\Deeper", "t");  // only the last part shortens
    scan.Submit("C:\\Nothing", "t");                   // the root does not count
    scan.Submit("C:\\Apps\\Tool\\", "t");              // the same folder again
    EXPECT_EQ(scan.candidates(),
              (std::vector<std::string>{"C:\\Apps\\Tool\\", "C:\\Apps\\Plug\\"}));
    for (const std::string& tested : environment.tested) EXPECT_GT(tested.size(), 3u);
}

TEST(FolderScan, ListKeepsTwentyCandidates) {
    MemoryRegistry registry;
    FakeEnvironment environment;
    FolderScan scan(registry, environment, true);
    for (int i = 0; i < 25; ++i) {
        std::string folder = "C:\\F" + std::to_string(i);
        environment.Add(folder);
        scan.Submit(folder, "t");
    }
    ASSERT_EQ(scan.candidates().size(), 20u);
    EXPECT_EQ(scan.candidates().back(), "C:\\F19\\");
}

TEST(FolderScan, NormalisationAndStripping) {
    struct Case {
        const char* in;
        const char* out;
    } normalised[] = {
        {"c:\\program files\\ps\\plug-ins", "C:\\Program Files\\Ps\\Plug-Ins\\"},
        {"C:\\PS\\PLUG-INS\\VELMORA\\Old", "C:\\Ps\\Plug-Ins\\"},
        {"C:\\PS\\xvelmora", "C:\\Ps\\Xvelmora\\"},  // not a vendor folder
        {"d:\\a_b[c]d", "D:\\A_B[C]D\\"},              // "_" and "[" lie in A..z
        {"e:\\9lives", "E:\\9Lives\\"},
    };
    for (const Case& c : normalised) EXPECT_EQ(NormaliseCandidate(c.in), c.out) << c.in;

    EXPECT_EQ(StripLeadingNonLetters("C:\\A"), "C:\\A");
    EXPECT_EQ(StripLeadingNonLetters("\"C:\\A\""), "C:\\A\"");
    EXPECT_EQ(StripLeadingNonLetters("12345"), "");
    EXPECT_EQ(StripLeadingNonLetters("\\\\server\\x"), "server\\x");
    // Cut to 390 before stripping, only when the text starts with a non-letter.
    EXPECT_EQ(StripLeadingNonLetters(" " + std::string(400, 'a')).size(), 389u);
    EXPECT_EQ(StripLeadingNonLetters(std::string(400, 'a')).size(), 400u);
}
