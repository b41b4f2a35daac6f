// exit() in the middle of a band, as a library's signal handler calls it in
// a process that renders (GIMP's plug-in library does so on SIGTERM): the
// process must end with exit()'s status, whichever thread calls it, and not
// hang or abort in the engine's thread pool on its way out.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/fast/fast_bands.h"

namespace {

constexpr int kExitStatus = 3;

pthread_t CallingThread;
std::atomic<bool> HelperStarted{false};

void ExitOnSignal(int) { std::exit(kExitStatus); }

enum class Exiter { Helper, CallingThreadsSignalHandler };

// Runs a band of two tasks on the engine's pool: the calling thread's task
// waits until a helper holds the other one, so that the caller then waits
// for that helper, as it does when its own share of a band is done; the
// helper's task then ends the process.
[[noreturn]] void ExitDuringBand(Exiter exiter) {
    // A generous bound on ending at all: a hang ends by SIGALRM instead.
    alarm(60);
    CallingThread = pthread_self();
    std::signal(SIGUSR1, ExitOnSignal);
    auto task = [exiter](int32_t, int32_t worker) {
        if (worker == 0) {
            while (!HelperStarted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        HelperStarted.store(true);
        // Time for the caller to go to sleep waiting for this task.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (exiter == Exiter::Helper) std::exit(kExitStatus);
        pthread_kill(CallingThread, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    // The pool of a render context held as the shells hold theirs, by the
    // function that renders: exit() leaves it alone.
    std::unique_ptr<RenderContext> context(new RenderContext);
    FilterRun run;
    run.context = context.get();
    FastEngineState* state = FastStateOf(run);
    if (!state) std::_Exit(1);
    RunTasks(state->pool, 2, 2, task);
    std::_Exit(1);  // the band ended without the exit
}

TEST(ExitDuringBand, EndsTheProcessWithExitsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitDuringBand(Exiter::Helper), testing::ExitedWithCode(kExitStatus), "")
        << "exit() on a helper";
    EXPECT_EXIT(ExitDuringBand(Exiter::CallingThreadsSignalHandler), testing::ExitedWithCode(kExitStatus), "")
        << "exit() in a signal handler on the thread waiting for the helpers";
}

}  // namespace
