#include "plugin-gimp/stop_signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

enum Phase : int { kElsewhere, kRendering, kWritingBack };

// Read and written in the handler, on whichever thread takes the signal.
std::atomic<int> CurrentPhase{kElsewhere};
std::atomic<bool> Stopped{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

void EndNow() {
    static const char message[] = "plug-in-torquel: stopped by a signal\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(EXIT_FAILURE);
}

void OnStopSignal(int) {
    const int phase = CurrentPhase.load();
    if (phase == kWritingBack) {
        Stopped.store(true);
        return;
    }
    if (phase == kRendering && !Stopped.exchange(true)) return;
    EndNow();
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
    for (int s : kStopSignals) sigaction(s, &action, nullptr);
}

bool StopSignalled() { return Stopped.load(); }

StoppableRender::StoppableRender() { CurrentPhase.store(kRendering); }
StoppableRender::~StoppableRender() { CurrentPhase.store(kElsewhere); }

UninterruptedWriteBack::UninterruptedWriteBack() { CurrentPhase.store(kWritingBack); }
UninterruptedWriteBack::~UninterruptedWriteBack() { CurrentPhase.store(kElsewhere); }
