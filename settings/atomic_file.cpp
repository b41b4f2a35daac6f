#include "settings/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#define TORQUEL_GETPID _getpid
#else
#include <unistd.h>
#define TORQUEL_GETPID getpid
#endif

namespace fs = std::filesystem;

namespace {

// The temporary files made and not yet renamed or removed. The mutex is held
// while one is made and while one is renamed, so no file is ever half made
// or half renamed when AbandonTemporaryFiles takes it (for good).
std::mutex& PendingMutex() {
    static std::mutex* mutex = new std::mutex;  // never destroyed: held at the end
    return *mutex;
}
std::set<std::string>& Pending() {
    static auto* pending = new std::set<std::string>;
    return *pending;
}

// Creates a file that did not exist before, so an unrelated file that happens
// to carry the temporary name is never overwritten.
int CreateFreshFile(const std::string& path) {
#if defined(_WIN32)
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

void CloseDescriptor(int fd) {
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
}

// A fresh temporary file beside `path`, registered as pending; -1 with errno
// set when none can be made.
int MakeTemporary(const std::string& path, std::string& temporary) {
    std::lock_guard<std::mutex> lock(PendingMutex());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp" + std::to_string(TORQUEL_GETPID()) + "-" + std::to_string(attempt);
        const int fd = CreateFreshFile(temporary);
        if (fd >= 0) {
            Pending().insert(temporary);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

void RemoveTemporary(const std::string& temporary) {
    std::lock_guard<std::mutex> lock(PendingMutex());
    std::remove(temporary.c_str());
    Pending().erase(temporary);
}

bool RenameTemporary(const std::string& temporary, const std::string& path, std::error_code& error) {
    std::lock_guard<std::mutex> lock(PendingMutex());
    fs::rename(temporary, path, error);
    if (error) std::remove(temporary.c_str());
    Pending().erase(temporary);
    return !error;
}

// Gives the new file the old one's mode and, where allowed, its owner.
void KeepAttributes(int fd, const std::string& path) {
#if defined(_WIN32)
    (void)fd;
    (void)path;
#else
    struct stat old {};
    if (stat(path.c_str(), &old) != 0) return;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        // Only where the process may: a failure leaves the new file ours.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
    }
    fchmod(fd, old.st_mode & 07777);
#endif
}

}  // namespace

std::string WrittenFile(const std::string& path) {
    fs::path file = path;
    std::error_code ec;
    // As many links as the system follows in one path.
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(file, ec)); ++hop) {
        const fs::path target = fs::read_symlink(file, ec);
        if (ec) break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file.string();
}

std::string WhyNotReplaced(const std::string& path) {
    std::error_code ec;
    const std::string target = WrittenFile(path);
    const fs::file_status status = fs::status(target, ec);
    if (!fs::exists(status)) return std::string();
    if (fs::is_directory(status)) return "it is a folder";
    if (!fs::is_regular_file(status)) return "it is not a regular file";
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & writable) == fs::perms::none) return "the file is read-only";
#if !defined(_WIN32)
    if (access(target.c_str(), W_OK) != 0) return std::strerror(errno);
#endif
    return std::string();
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& writeBody,
                         std::string& error) {
    const std::string why = WhyNotReplaced(path);
    if (!why.empty()) {
        error = "cannot write '" + path + "': " + why + "; it is left as it is";
        return false;
    }
    const std::string target = WrittenFile(path);
    std::error_code ec;
    const bool replacing = fs::exists(target, ec);

    std::string temporary;
    const int fd = MakeTemporary(target, temporary);
    if (fd < 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (replacing) KeepAttributes(fd, target);
#if defined(_WIN32)
    std::FILE* file = _fdopen(fd, "wb");
#else
    std::FILE* file = fdopen(fd, "wb");
#endif
    if (!file) {
        const int openErrno = errno;
        CloseDescriptor(fd);
        RemoveTemporary(temporary);
        error = "cannot write '" + path + "': " + std::strerror(openErrno);
        return false;
    }

    errno = 0;
    bool written = writeBody(file);
    int writeErrno = written ? 0 : errno;
    if (std::fflush(file) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) {
        RemoveTemporary(temporary);
        error = "cannot write '" + path + "'";
        if (writeErrno) error += std::string(": ") + std::strerror(writeErrno);
        return false;
    }

    std::error_code renameError;
    if (!RenameTemporary(temporary, target, renameError)) {
        error = "cannot write '" + path + "': " + renameError.message();
        return false;
    }
    return true;
}

bool FolderTakesNewFiles(const std::string& folder, std::string& reason) {
    std::string temporary;
    const int fd = MakeTemporary((fs::path(folder) / ".torquel-probe").string(), temporary);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    CloseDescriptor(fd);
    RemoveTemporary(temporary);
    return true;
}

void AbandonTemporaryFiles() {
    PendingMutex().lock();  // never given back: the process is ending
    for (const std::string& temporary : Pending()) std::remove(temporary.c_str());
    Pending().clear();
}
