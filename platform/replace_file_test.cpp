/*
 * Runs the replacing write against real files in a scratch folder, comparing contents byte for
 * byte and counting files to show that no temporary one remains.
 */
#include "platform/replace_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Skips directories, which drops "." and ".." as well as the blocked.reg folder made by the test.
int FilesIn(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

TEST(ReplaceFile, ReplacesWholeOrLeavesTheOldFile) {
    const std::string folder = "replace-file-test";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\presets.reg";
    DeleteFileA(path.c_str());

    std::string text = "REGEDIT4\r\n";
    // With 10 bytes before and 1 after, this makes 3,145,739 bytes: three writes of 1 MiB and a
    // last one of 11.
    text.append(3 << 20, 'x');  // more than one write
    text.push_back('\0');
    ASSERT_TRUE(WriteFileReplacing(path, text));
    EXPECT_EQ(Contents(path), text);
    ASSERT_TRUE(WriteFileReplacing(path, "short\r\n"));
    EXPECT_EQ(Contents(path), "short\r\n");
    EXPECT_EQ(FilesIn(folder), 1);

    // A folder that does not exist, and a name taken by a folder: nothing
    // is written and nothing is left behind.
    EXPECT_FALSE(WriteFileReplacing(folder + "\\missing\\presets.reg", "new"));
    const std::string blocked = folder + "\\blocked.reg";
    CreateDirectoryA(blocked.c_str(), nullptr);
    // The temporary file is fully written here and only the move fails, so the count below checks
    // the deletion.
    EXPECT_FALSE(WriteFileReplacing(blocked, "new"));
    EXPECT_EQ(Contents(path), "short\r\n");
    EXPECT_EQ(FilesIn(folder), 1);
}

}  // namespace
