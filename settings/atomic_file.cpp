/*
 * Writes new content to a numbered temporary file beside the target, then renames it onto the
 * target. The target's path is touched only by that last rename, so each earlier failure ends in
 * removing the temporary file, if one was made, and filling in the error text.
 */
#include "settings/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#define TORQUEL_GETPID _getpid
#else
#include <unistd.h>
#define TORQUEL_GETPID getpid
#endif

namespace {

// Creates a file that did not exist before, so an unrelated file that happens
// to carry the temporary name is never overwritten.
std::FILE* CreateFreshFile(const std::string& path) {
#if defined(_WIN32)
    // The exclusive flag makes an existing name fail with EEXIST, which the caller's loop answers
    // with the next number.
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
#else
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    // Without a stream to own it, the descriptor would leak.
    if (!file) close(fd);
#endif
    return file;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& writeBody,
                         std::string& error) {
    std::string temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        // Process 42 writing "a.dat" tries "a.dat.tmp42-0", then "a.dat.tmp42-1". Staying in the
        // target's directory keeps the rename within one file system.
        temporary = path + ".tmp" + std::to_string(TORQUEL_GETPID()) + "-" + std::to_string(attempt);
        file = CreateFreshFile(temporary);
        // Only a taken name is cured by another number; other errors end the search.
        if (!file && errno != EEXIST) break;
    }
    if (!file) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }

    bool written = writeBody(file);
    // Saved now, because fflush and fclose can overwrite errno.
    int writeErrno = written ? 0 : errno;
    if (std::fflush(file) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    // Closes the stream even after a failed write; buffered data may also fail to reach the file
    // only here.
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        error = "cannot write '" + path + "'";
        if (writeErrno) error += std::string(": ") + std::strerror(writeErrno);
        return false;
    }

    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::remove(temporary.c_str());
        error = "cannot write '" + path + "': " + renameError.message();
        return false;
    }
    return true;
}
