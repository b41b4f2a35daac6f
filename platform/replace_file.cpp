/*
 * Builds the complete new contents in a temporary file beside the target, then moves it over the
 * target name. The flag written carries success from step to step, so a failure skips the move and
 * leads to the deletion.
 */
#include "platform/replace_file.h"

#include <windows.h>

#include <algorithm>

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
    std::string folder = path;
    const size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? "." : folder.substr(0, cut + 1);
    char temporary[MAX_PATH + 16] = {};
    // With 0 as its number, GetTempFileNameA also creates the file, so later failures have a file
    // to delete.
    if (folder.size() >= MAX_PATH - 14 || !GetTempFileNameA(folder.c_str(), "tqp", 0, temporary)) return false;
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = file != INVALID_HANDLE_VALUE;
    if (written) {
        size_t done = 0;
        while (written && done < bytes.size()) {
            DWORD wrote = 0;
            const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1 << 20));
            written = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
            done += wrote;
        }
        written = FlushFileBuffers(file) && written;
        // The call stands before && so that the handle is closed even after a failed write.
        written = CloseHandle(file) && written;
    }
    if (written)
        written = MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!written) DeleteFileA(temporary);
    return written;
}
