// One writer at a time for a file that is read, changed and written back
// whole, across processes: a second writer waits until the first is done.
// On Windows, which keeps the user presets in the registry and writes no
// such file but in tests, the lock is taken at once.
#pragma once

#include <string>

class WriterLock {
public:
    // Waits for the lock of `path` (a file in a folder that exists). A lock
    // that cannot be taken leaves `held` false and the reason in `error`.
    explicit WriterLock(const std::string& path);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    bool held() const { return held_; }
    const std::string& error() const { return error_; }

private:
    bool held_ = false;
    std::string error_;
    int folder_ = -1;
};
