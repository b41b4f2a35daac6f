#include "settings/writer_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#if defined(_WIN32)

WriterLock::WriterLock(const std::string&) : held_(true) {}

WriterLock::~WriterLock() {}

#else

// The folder that holds the file is locked: the file itself is replaced by
// a rename, and a lock file would be left behind.
WriterLock::WriterLock(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int result = folder_ < 0 ? -1 : 0;
    if (result == 0) {
        do {
            result = flock(folder_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
    }
    held_ = result == 0;
    if (!held_) error_ = "cannot lock '" + path + "': " + std::strerror(errno);
}

WriterLock::~WriterLock() {
    if (folder_ >= 0) close(folder_);  // gives the lock back
}

#endif
