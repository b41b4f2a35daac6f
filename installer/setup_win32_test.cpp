// The setup program's Win32 layer under Wine: the folder scan over the
// system registry and disk, and the payload written from the built program's
// own resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/setup_system.h"
#include "testhost/testing/folder_tree.h"

namespace {

// A missing file reads as an empty string. ReadOnlyTargetIsReportedAndKeptAsItWas expects exactly
// that for the 64-bit build on a 32-bit system, and the payload fixture uses it to notice a module
// that was not built.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Creates each level in turn, starting behind the drive's "C:\": "C:\A\B" makes "C:\A", then
// "C:\A\B". In the last round no backslash is found, and substr gives the whole path. Levels that
// exist already make CreateDirectoryA fail, which does no harm here.
void MakeFolders(const std::string& path) {
    for (size_t at = path.find('\\', 3); ; at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        if (at == std::string::npos) break;
    }
}

// Missing parent keys are created along the way. An empty name sets the key's default value, and
// view chooses the registry view on a 64-bit system. A failed assertion leaves this helper but not
// the test that called it; the test goes on and is marked as failed.
void PutString(HKEY hive, const std::string& key, const char* name, const std::string& text,
               REGSAM view = 0) {
    HKEY opened;
    ASSERT_EQ(RegCreateKeyExA(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                              &opened, nullptr),
              ERROR_SUCCESS)
        << key;
    // The size counts the terminating zero, which belongs to the data of a REG_SZ value.
    RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD(text.size() + 1));
    RegCloseKey(opened);
}

// Splits at "\r\n" because the log is written in text mode and read back in binary. Text behind
// the last line end is not returned: "a\r\nb" gives "a" alone.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Finds the bitness by another route than IsSystem64, so that the two can be checked against each
// other. The native call reports the machine's own architecture even to a 32-bit process under
// WOW64.
bool NativeSystemIs64() {
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL;
}

const char kScanRoot[] = "C:\\TorquelScanTest";

// Removes whole key trees, including those of installed editors, so these tests belong in a Wine
// prefix or account whose registry may be lost.
class SetupScan : public ::testing::Test {
protected:
    // An aborted run leaves its keys, folders and log behind, and the scan would find them; hence
    // the same clearing before a test as after it.
    void SetUp() override { TearDown(); }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora");
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Adobe");
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Adobe");
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Corel");
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Corel");
        RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                       "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\fireworks.exe");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "PI3.Image");
        RemoveTree(kScanRoot);
        // DeleteFileA refuses a read-only file, so the attributes are reset first.
        SetFileAttributesA(kScanLogPath, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(kScanLogPath);
    }
};

}  // namespace

// Puts one entry into the registry for each kind of place the scan reads, then compares the
// complete list, order included. The network path and the folder that is too deep must not appear,
// and the folder named a second time in other letter case must appear once.
TEST_F(SetupScan, SystemRegistryGivesTheCandidatesAndTheLog) {
    const std::string root = kScanRoot;
    MakeFolders(root + "\\Ps\\Plug-Ins\\Velmora");
    MakeFolders(root + "\\Ps64\\Plug-ins");
    MakeFolders(root + "\\Corel\\Plugins");
    MakeFolders(root + "\\Fireworks\\Plug-Ins");
    MakeFolders(root + "\\PI3");
    MakeFolders(root + "\\Deep");
    // This folder exists on disk, so its absence from the list can come from the depth of its key
    // alone.
    MakeFolders(root + "\\TooDeep");

    PutString(HKEY_CURRENT_USER, "Software\\Velmora", "PluginsDir",
              root + "\\Ps\\Plug-Ins\\Velmora\\");
    // 25 levels of keys: the one 19 levels below the start is read, the
    // 20th no longer; the walk still ends.
    std::string deep = "Software\\Velmora";
    for (int level = 1; level <= 25; ++level) {
        deep += "\\L" + std::to_string(level);
        if (level == 19) PutString(HKEY_CURRENT_USER, deep, "Plugin", root + "\\Deep");
        if (level == 20) PutString(HKEY_CURRENT_USER, deep, "Plugin", root + "\\TooDeep");
    }
    // (Key paths beyond 400 characters are tested natively: the system
    // here refuses to create them.)
    PutString(HKEY_LOCAL_MACHINE, "Software\\Adobe\\Photoshop\\25.0", "PluginPath",
              root + "\\Ps64\\Plug-ins\\", KEY_WOW64_64KEY);
    // The same folder in the other hive, and a network path.
    PutString(HKEY_CURRENT_USER, "Software\\Corel\\Paint Shop Pro\\10", "Directory2",
              root + "\\PS64\\PLUG-INS");
    PutString(HKEY_CURRENT_USER, "Software\\Adobe\\Photoshop\\7.0", "PluginPath",
              "\\\\server\\share\\Plug-Ins");
    PutString(HKEY_LOCAL_MACHINE, "Software\\Corel\\Paint Shop Pro\\9", "Directory1",
              root + "\\Corel\\Plugins");
    PutString(HKEY_LOCAL_MACHINE,
              "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\fireworks.exe", "",
              root + "\\Fireworks\\Fireworks.exe");
    // A quoted command line with an argument: the scan has to take the program's folder out of it,
    // giving "Pi3" in the list.
    PutString(HKEY_CLASSES_ROOT, "PI3.Image\\shell\\open\\command", "",
              "\"" + root + "\\PI3\\pi3.exe\" \"%1\"");
    // The scan does not start a log of its own, so an empty one has to be there before it runs.
    WriteFile(kScanLogPath, "");

    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, before);
    // The folders come back in prettified case with a closing backslash. The first value named the
    // "Velmora" folder itself, and the candidate is its parent.
    const std::vector<std::string> expected = {
        "C:\\Torquelscantest\\Ps\\Plug-Ins\\",
        "C:\\Torquelscantest\\Deep\\",
        "C:\\Torquelscantest\\Ps64\\Plug-Ins\\",
        "C:\\Torquelscantest\\Corel\\Plugins\\",
        "C:\\Torquelscantest\\Fireworks\\Plug-Ins\\",
        "C:\\Torquelscantest\\Pi3\\",
    };
    EXPECT_EQ(ScanForCandidates(), expected);
    char after[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(after, before) << "the scan must not stay in a tested folder";

    const std::vector<std::string> lines = Lines(ReadFile(kScanLogPath));
    // Guards the fixed indexes below: with fewer lines they would read past the end of the vector.
    ASSERT_GE(lines.size(), 9u) << ReadFile(kScanLogPath);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    // A 32-bit system (the x86 lane) has one registry view, the 32-bit one.
    const bool system64 = NativeSystemIs64();
    EXPECT_EQ(lines[2], system64 ? "Wow64" : "x(86)");
    EXPECT_EQ(lines[3], "x32 HKEY_CURRENT_USER   software\\velmora  PluginsDir    " + root +
                            "\\Ps\\Plug-Ins\\Velmora");
    EXPECT_EQ(lines[5], std::string(system64 ? "x64" : "x32") +
                            " HKEY_LOCAL_MACHINE  software\\adobe\\photoshop\\25.0  PluginPath    " +
                            root + "\\Ps64\\Plug-ins");
    // Counted from the end, because the number of lines before these two can differ with the
    // registry views that were read.
    EXPECT_EQ(lines[lines.size() - 2], "x32 appath  " + root + "\\Fireworks\\plug-ins");
    EXPECT_EQ(lines.back(), "x32 shell  " + root + "\\PI3\\");
    // The list alone cannot tell the views apart (the same folder either
    // way): a 32-bit system's scan reads no 64-bit view, a 64-bit one's
    // reads it for HKEY_LOCAL_MACHINE.
    int x64Lines = 0;
    // The comparison is true for a line that starts with "x64 " and adds 1 to the count.
    for (const std::string& line : lines) x64Lines += line.rfind("x64 ", 0) == 0;
    if (system64)
        EXPECT_GT(x64Lines, 0) << ReadFile(kScanLogPath);
    else
        EXPECT_EQ(x64Lines, 0) << ReadFile(kScanLogPath);
}

// The order matters. The fixture has removed the root, so the first path lacks several levels and
// fails; the second call creates the root, and the third then has a single level left to make.
TEST_F(SetupScan, FolderThatCannotBeCreatedIsRefused) {
    EXPECT_FALSE(MakeFolderPresent("C:\\TorquelScanTest\\No\\Such\\Folder\\"));
    EXPECT_TRUE(MakeFolderPresent("C:\\TorquelScanTest\\"));
    EXPECT_TRUE(MakeFolderPresent("C:\\TorquelScanTest\\One\\"));
}

namespace {

const char kInstallRoot[] = "C:\\TorquelInstallTest";

// Installs from the built setup program into folders below a root of its own and compares the
// results with the module files the program was built from. The program's resources are read
// without running it.
class SetupPayload : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTree(kInstallRoot);
        CreateDirectoryA(kInstallRoot, nullptr);
        // Loaded as data, none of the program's code runs, and its bitness need not match that of
        // this test.
        module_ = LoadLibraryExA(TORQUEL_SETUP_EXE, nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << TORQUEL_SETUP_EXE;
        payload_ = ListPayload(module_, kPayloadTypeX64);
        // The x64 resources come first and the x86 ones after them; the test of the names relies
        // on these positions.
        for (const PayloadResource& r : ListPayload(module_, kPayloadTypeX86)) payload_.push_back(r);
        x64_ = ReadFile(TORQUEL_MODULE_X64);
        x86_ = ReadFile(TORQUEL_MODULE_X86);
        // Without this check a missing module would read as empty, and an equally empty installed
        // file would pass for a correct copy.
        ASSERT_FALSE(x64_.empty()) << TORQUEL_MODULE_X64;
        // The x86 module comes from the x86 build, made after this one.
        ASSERT_FALSE(x86_.empty())
            << "the x86 module is missing: build win32, then rebuild torquel-setup here";
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the module may not have been
        // loaded.
        if (module_) FreeLibrary(module_);
        RemoveTree(kInstallRoot);
    }
    std::string Folder(const std::string& name) {
        // The closing backslash is required, as PlanInstall appends the file name directly.
        std::string folder = std::string(kInstallRoot) + "\\" + name + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        return folder;
    }
    // Uses the bitness of the running system, so the files to expect differ between a 64-bit and a
    // 32-bit one.
    InstallResult Install(const std::string& folder) {
        ExclusionList none;
        return CarryOutPlan(module_, PlanInstall(folder, IsSystem64(), none, payload_));
    }

    HMODULE module_ = nullptr;
    std::vector<PayloadResource> payload_;
    std::string x64_, x86_;
};

}  // namespace

TEST_F(SetupPayload, ModuleCarriesBothBuildsUnderTheirNames) {
    ASSERT_EQ(payload_.size(), 2u);
    EXPECT_EQ(payload_[0].name, "TORQUEL(X64).8BF");
    EXPECT_EQ(payload_[1].name, "TORQUEL.8BF");
    EXPECT_EQ(IsSystem64(), NativeSystemIs64());
}

TEST_F(SetupPayload, EachFolderGetsTheBuildsItsTagAsksForByteForByte) {
    const std::string plain = Folder("Editor");
    const std::string tagged64 = Folder("Editor (64 Bit)");
    const std::string tagged32 = Folder("Program Files (x86)");
    ASSERT_TRUE(Install(plain).ok);
    ASSERT_TRUE(Install(tagged64).ok);
    ASSERT_TRUE(Install(tagged32).ok);
    if (NativeSystemIs64()) {
        EXPECT_EQ(ReadFile(plain + "Torquel(X64).8bf"), x64_);
        EXPECT_EQ(ReadFile(tagged64 + "Torquel(X64).8bf"), x64_);
        EXPECT_FALSE(Exists(tagged64 + "Torquel.8bf"));
    } else {
        // A 32-bit system (the x86 lane) gets the x86 build whatever the tag.
        EXPECT_FALSE(Exists(plain + "Torquel(X64).8bf"));
        EXPECT_FALSE(Exists(tagged64 + "Torquel(X64).8bf"));
        EXPECT_EQ(ReadFile(tagged64 + "Torquel.8bf"), x86_);
    }
    EXPECT_EQ(ReadFile(plain + "Torquel.8bf"), x86_);
    EXPECT_EQ(ReadFile(tagged32 + "Torquel.8bf"), x86_);
    EXPECT_FALSE(Exists(tagged32 + "Torquel(X64).8bf"));
    // Nothing but the plug-in files is left behind.
    WIN32_FIND_DATAA found;
    // The pattern fits the temporary names PlanInstall forms. Should one be found, the search is
    // closed again so that it does not keep the folder in use when TearDown removes it.
    HANDLE search = FindFirstFileA((plain + "*.new").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);

    // A second installation replaces whatever is there.
    WriteFile(plain + "Torquel.8bf", "old");
    ASSERT_TRUE(Install(plain).ok);
    EXPECT_EQ(ReadFile(plain + "Torquel.8bf"), x86_);
}

// The x86 file comes last in the plan, so on a 64-bit system the x64 file is already in place when
// the read-only target stops the run.
TEST_F(SetupPayload, ReadOnlyTargetIsReportedAndKeptAsItWas) {
    const std::string folder = Folder("Editor");
    WriteFile(folder + "Torquel.8bf", "kept");
    SetFileAttributesA((folder + "Torquel.8bf").c_str(), FILE_ATTRIBUTE_READONLY);
    const InstallResult result = Install(folder);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedFile, folder + "Torquel.8bf");
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(ReadFile(folder + "Torquel.8bf"), "kept");
    // The build written before it stays (a 32-bit system writes no other);
    // no temporary file is left.
    EXPECT_EQ(ReadFile(folder + "Torquel(X64).8bf"), NativeSystemIs64() ? x64_ : "");
    EXPECT_FALSE(Exists(folder + "Torquel.8bf.new"));
}
