#include "cli/stop_signals.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "settings/atomic_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

namespace {

BOOL WINAPI OnConsoleStop(DWORD) {
    AbandonTemporaryFiles();
    return FALSE;  // then the default: the process ends
}

}  // namespace

void RemoveTemporaryFilesWhenStopped() { SetConsoleCtrlHandler(OnConsoleStop, TRUE); }

void HoldOutputForTest(const std::string&) {}

#else

void RemoveTemporaryFilesWhenStopped() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&set, signal);
    }
    // Blocked here, every thread started later has them blocked too, and
    // only the waiting thread takes them: at a moment when no temporary file
    // is half made or half renamed.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) return;
        AbandonTemporaryFiles();
        // Ended by the signal itself, so the caller sees what stopped it.
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(signal);
        _exit(128 + signal);
    }).detach();
}

void HoldOutputForTest(const std::string& path) {
    const char* name = std::getenv("TORQUEL_TEST_HOLD_OUTPUT");
    if (!name || std::filesystem::path(path).filename() != name) return;
    std::fprintf(stderr, "torquel: holding '%s'\n", path.c_str());
    std::fflush(stderr);
    for (;;) pause();
}

#endif
