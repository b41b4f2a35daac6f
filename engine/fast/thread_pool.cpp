#include "engine/fast/thread_pool.h"

#include <emmintrin.h>

#include "engine/float_mode.h"

namespace {

// About 20-50 microseconds of polling before a thread sleeps: longer than
// the driver needs between two bands, short enough to cost nothing when the
// render is over.
constexpr int kSpins = 2000;

}  // namespace

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::TakeTasks(int32_t worker) {
    for (;;) {
        if (stop_ && stop_->load(std::memory_order_relaxed)) return;
        const int32_t task = next_.fetch_add(1, std::memory_order_relaxed);
        if (task >= count_) return;
        function_(context_, task, worker);
    }
}

bool ThreadPool::AwaitJob(uint64_t seen) {
    for (int i = 0; i < kSpins; ++i) {
        if (generation_.load(std::memory_order_acquire) != seen || stopping_.load(std::memory_order_acquire)) {
            return true;
        }
        _mm_pause();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    sleepers_.fetch_add(1);
    wake_.wait(lock, [&] { return generation_.load() != seen || stopping_.load(); });
    sleepers_.fetch_sub(1);
    return true;
}

void ThreadPool::HelperLoop(int32_t worker, uint64_t seen) {
    const EngineFloatMode floatMode;
    for (;;) {
        AwaitJob(seen);
        if (stopping_.load(std::memory_order_acquire)) return;
        seen = generation_.load(std::memory_order_acquire);
        // Helpers beyond the job's share sit this one out; the others are
        // waited for, so the job stays as it is until they are done.
        if (worker > int32_t(seen & 255)) continue;
        TakeTasks(worker);
        if (busyHelpers_.fetch_sub(1) == 1 && callerWaiting_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_one();
        }
    }
}

void ThreadPool::AwaitHelpers() {
    for (int i = 0; i < kSpins; ++i) {
        if (busyHelpers_.load(std::memory_order_acquire) == 0) return;
        _mm_pause();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    callerWaiting_.store(true);
    finished_.wait(lock, [&] { return busyHelpers_.load() == 0; });
    callerWaiting_.store(false);
}

void ThreadPool::Run(int32_t threads, int32_t count, TaskFunction function, void* context) {
    if (count <= 0) return;
    int32_t helpers = threads - 1;
    if (helpers > count - 1) helpers = count - 1;
    if (helpers < 0) helpers = 0;
    // The generation stays after Stop: a helper started now must wait for
    // the job published below, not take the last one before the stop for it.
    const uint64_t current = generation_.load();
    while (int32_t(helpers_.size()) < helpers) {
        const int32_t worker = int32_t(helpers_.size()) + 1;
        try {
            helpers_.emplace_back([this, worker, current] { HelperLoop(worker, current); });
        } catch (...) {
            break;  // fewer threads; the work still gets done
        }
    }
    if (helpers > int32_t(helpers_.size())) helpers = int32_t(helpers_.size());

    // The job is published by the generation's change; every helper reads
    // it only after seeing that change.
    function_ = function;
    context_ = context;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busyHelpers_.store(helpers);
    if (helpers > 0) {
        const uint64_t next = ((generation_.load() >> 8) + 1) << 8;
        generation_.store(next | uint64_t(helpers));
        if (sleepers_.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            wake_.notify_all();
        }
    }
    TakeTasks(0);
    if (helpers > 0) AwaitHelpers();
}

void ThreadPool::Stop() {
    if (helpers_.empty()) return;
    stopping_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
    stopping_.store(false);
}
