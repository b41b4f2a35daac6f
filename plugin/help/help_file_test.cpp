#include "plugin/help/help_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "testhost/testing/folder_tree.h"

namespace {

constexpr char kFixtureName[] = "help_fixture.dll";

// A file that cannot be opened reads as an empty string, so comparing the result with the document
// also covers a missing copy.
std::string ReadWhole(const std::string& path) {
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

// CREATE_ALWAYS truncates, so a ten-byte case leaves no tail of the previous copy. The assertion
// returns from this helper only; the calling test goes on.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// True for folders as well as files, which the check on the shared folder itself relies on.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A null module names the running test program; the fixture DLL has to lie beside it.
std::string ThisFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.rfind('\\'));
}

// What the shell was asked to open. A request succeeds only for a file that
// exists, as the shell's does.
std::vector<std::string> Opened;
// The answers fall on either side of the limit of 32 in OpenHelpFrom: 42 ends the search, while
// SE_ERR_FNF (2) sends it on to the copy beside the module.
INT_PTR RecordOpen(HWND, const char* path) {
    Opened.push_back(path);
    return Exists(path) ? 42 : SE_ERR_FNF;
}

// The fixture module loaded from a plug-in folder of the test's own, and the
// shared help folder emptied, its parents made as Windows has them.
class HelpFile : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        pluginFolder = std::string(temp) + "torquel-help-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // CreateDirectoryA fails on an existing folder, so leftovers of an interrupted run have to
        // go first.
        RemoveTree(pluginFolder);
        ASSERT_TRUE(CreateDirectoryA(pluginFolder.c_str(), nullptr));
        // The code under test derives the plug-in folder from the loaded module's path, so loading
        // this copy keeps its writes out of the test program's folder.
        const std::string module = pluginFolder + "\\" + kFixtureName;
        ASSERT_TRUE(CopyFileA((ThisFolder() + "\\" + kFixtureName).c_str(), module.c_str(), FALSE));
        fixture = LoadLibraryA(module.c_str());
        ASSERT_NE(fixture, nullptr);
        HRSRC resource = FindResourceA(fixture, "TORQUEL.CHM", MAKEINTRESOURCEA(kHelpResourceType));
        ASSERT_NE(resource, nullptr);
        // Copied with an explicit length because the data may hold zero bytes, and because the
        // resource's memory lasts only while the module is loaded.
        document.assign(static_cast<const char*>(LockResource(LoadResource(fixture, resource))),
                        SizeofResource(fixture, resource));

        char shared[400];
        SharedHelpFolder(shared, sizeof shared);
        sharedFolder = shared;
        // Only the last folder stays missing: the loop below starts past the root's backslash and
        // stops before the final name, leaving that one for SharedFolderReady to create.
        RemoveTree(sharedFolder);
        // The folders above the shared one exist on Windows, not in a new
        // Wine prefix.
        for (size_t at = sharedFolder.find('\\', 3); at != std::string::npos;
             at = sharedFolder.find('\\', at + 1))
            CreateDirectoryA(sharedFolder.substr(0, at).c_str(), nullptr);

        Opened.clear();
        SetHelpShellOpen(RecordOpen);
        GetCurrentDirectoryA(MAX_PATH, startDirectory);
    }
    void TearDown() override {
        char now[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, now);
        EXPECT_STREQ(now, startDirectory) << "the process's current directory is the host's";
        SetHelpShellOpen(nullptr);
        // Windows does not delete a DLL that is still loaded, so the module is released before its
        // folder is removed.
        if (fixture) FreeLibrary(fixture);
        RemoveTree(pluginFolder);
        RemoveTree(sharedFolder);
    }

    std::string PluginCopy() const { return pluginFolder + "\\Torquel.chm"; }
    std::string SharedCopy() const { return sharedFolder + "\\Torquel.chm"; }
    FILETIME WriteTime(const std::string& path) const {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        return data.ftLastWriteTime;
    }
    // Nothing but the module and the document is left in the plug-in folder.
    int FilesIn(const std::string& folder) const {
        int count = 0;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return 0;
        do {
            // Skips the "." and ".." entries. Subfolders count like files.
            if (found.cFileName[0] != '.') ++count;
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return count;
    }

    HMODULE fixture = nullptr;
    std::string pluginFolder, sharedFolder, document;
    char startDirectory[MAX_PATH] = {};
};

TEST_F(HelpFile, WritesTheDocumentBesideTheModuleAndOpensThatCopy) {
    OpenHelpFrom(fixture, nullptr);
    EXPECT_EQ(ReadWhole(PluginCopy()), document);
    EXPECT_FALSE(Exists(SharedCopy()));
    // The shared folder is asked first; it holds no copy, so the one beside
    // the module is opened.
    ASSERT_EQ(Opened.size(), 2u);
    EXPECT_EQ(Opened[0], SharedCopy());
    EXPECT_EQ(Opened[1], PluginCopy());
    EXPECT_EQ(FilesIn(pluginFolder), 2) << "no temporary file is left behind";
}

TEST_F(HelpFile, AnIdenticalCopyIsNotWrittenAgain) {
    OpenHelpFrom(fixture, nullptr);
    // An old time stamp shows whether the file is written again.
    HANDLE file = CreateFileA(PluginCopy().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A rewritten copy would be a new file renamed into place, carrying a current time instead of
    // this one.
    const FILETIME old = {0x12345678, 0x01c00000};
    SetFileTime(file, nullptr, nullptr, &old);
    CloseHandle(file);
    OpenHelpFrom(fixture, nullptr);
    const FILETIME now = WriteTime(PluginCopy());
    EXPECT_EQ(now.dwLowDateTime, old.dwLowDateTime);
    EXPECT_EQ(now.dwHighDateTime, old.dwHighDateTime);
}

TEST_F(HelpFile, AnyOtherCopyIsReplaced) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string sameSize = document;
    // Flipping one bit guarantees a difference at equal length, so only the byte comparison can
    // notice it; the other two cases already differ in size.
    sameSize[7] ^= 0x20;
    const Case cases[] = {{"same size, other bytes", sameSize},
                          {"shorter", document.substr(0, 10)},
                          {"longer", document + "older release"}};
    for (const Case& c : cases) {
        WriteFileBytes(PluginCopy(), c.bytes);
        OpenHelpFrom(fixture, nullptr);
        EXPECT_EQ(ReadWhole(PluginCopy()), document) << c.what;
    }
}

TEST_F(HelpFile, AFolderThatTakesNoFileFallsBackToTheSharedFolder) {
    // A folder where the document should be: nothing can be written there.
    ASSERT_TRUE(CreateDirectoryA(PluginCopy().c_str(), nullptr));
    // The temporary file is written, but the rename cannot replace a folder, so WriteDocument
    // deletes it and reports failure, which leads to the shared folder.
    OpenHelpFrom(fixture, nullptr);
    EXPECT_EQ(ReadWhole(SharedCopy()), document);
    ASSERT_EQ(Opened.size(), 1u) << "the shared copy opens at the first request";
    EXPECT_EQ(Opened[0], SharedCopy());
    // The two entries are the module and the blocking folder.
    EXPECT_EQ(FilesIn(pluginFolder), 2) << "no temporary file is left behind";
}

TEST_F(HelpFile, ASharedCopyIsTheOneOpened) {
    CreateDirectoryA(sharedFolder.c_str(), nullptr);
    WriteFileBytes(SharedCopy(), document);
    OpenHelpFrom(fixture, nullptr);
    EXPECT_EQ(ReadWhole(PluginCopy()), document) << "still written beside the module";
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], SharedCopy());
}

TEST_F(HelpFile, AModuleWithoutTheDocumentDoesNothing) {
    // The enumeration finds no resource of the help type in the test program and fails, so
    // OpenHelpFrom returns before it would create the shared folder or call the shell.
    OpenHelpFrom(GetModuleHandleA(nullptr), nullptr);
    EXPECT_TRUE(Opened.empty());
    EXPECT_FALSE(Exists(sharedFolder));
    EXPECT_FALSE(Exists(ThisFolder() + "\\Torquel.chm"));
}

}  // namespace
