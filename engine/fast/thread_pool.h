// A small pool of the engine's own threads for splitting one band of a pass
// into tasks. The calling thread takes part in the work; Run returns when
// every task is done, so between two Run calls the caller is alone and may
// poll the host, and may stop and restart the render.
//
// Helpers start on the first Run that wants them and end in Stop (also on
// destruction), which the engine calls when a render ends: no thread of the
// module outlives a render. Each helper computes in the engine's
// floating-point mode (float_mode.h). One thread at a time calls Run and
// Stop: each render context has a pool of its own (fast_bands.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ThreadPool {
public:
    // Task `task` runs on worker `worker`: 0 is the calling thread, helpers
    // are 1..threads - 1, and no worker runs two tasks at once.
    using TaskFunction = void (*)(void* context, int32_t task, int32_t worker);

    ThreadPool() = default;
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs tasks 0..count - 1 on at most `threads` threads. A helper thread
    // that cannot be started leaves its share to the others.
    void Run(int32_t threads, int32_t count, TaskFunction function, void* context);

    // Ends and joins the helpers.
    void Stop();

    // While *stop is set, no worker starts another task: Run returns with
    // the rest of the job left undone. Null (the start) means never.
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

    int32_t HelperCount() const { return int32_t(helpers_.size()); }

private:
    // `seen` is the generation when the helper was started: it waits for
    // the next one.
    void HelperLoop(int32_t worker, uint64_t seen);
    void TakeTasks(int32_t worker);
    // True once the generation differs from `seen` or the pool stops;
    // spins a little, then sleeps.
    bool AwaitJob(uint64_t seen);
    void AwaitHelpers();

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    // Band after band follows quickly: waiting threads spin briefly before
    // they sleep, and a sleeper announces itself (sleepers_, callerWaiting_)
    // so that the other side knows to take the mutex and notify.
    // The job's number times 256 plus the number of helpers taking part:
    // a helper learns both from one load.
    std::atomic<uint64_t> generation_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int32_t> sleepers_{0};
    std::atomic<int32_t> busyHelpers_{0};  // helpers not yet done with the job
    std::atomic<bool> callerWaiting_{false};

    const std::atomic<bool>* stop_ = nullptr;
    TaskFunction function_ = nullptr;
    void* context_ = nullptr;
    int32_t count_ = 0;
    std::atomic<int32_t> next_{0};
};

// Runs body(task, worker) for every task through the pool.
template <typename Body>
void RunTasks(ThreadPool& pool, int32_t threads, int32_t count, Body& body) {
    pool.Run(threads, count,
             [](void* context, int32_t task, int32_t worker) { (*static_cast<Body*>(context))(task, worker); },
             &body);
}
