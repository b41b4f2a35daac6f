/*
 * Shares task indices 0 to count - 1 between the calling thread and helper threads kept from job
 * to job. Run publishes a job under the mutex and raises the generation; woken helpers draw
 * indices from one atomic counter, and the last to finish wakes Run. Calls to Run must not overlap
 * or nest, since they share one job record.
 */
#include "plugin/engine/thread_pool.h"

#include "plugin/engine/float_mode.h"

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::TakeTasks(int32_t worker) {
    for (;;) {
        // Relaxed order is enough: the counter only makes indices unique, and the mutex publishes
        // the job fields.
        const int32_t task = next_.fetch_add(1, std::memory_order_relaxed);
        if (task >= count_) return;
        function_(context_, task, worker);
    }
}

void ThreadPool::HelperLoop(int32_t worker) {
    const EngineFloatMode floatMode;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        // Helpers beyond the job's share sit this one out.
        if (worker > activeHelpers_) continue;
        lock.unlock();
        TakeTasks(worker);
        lock.lock();
        if (--busyHelpers_ == 0) finished_.notify_one();
    }
}

void ThreadPool::Run(int32_t threads, int32_t count, TaskFunction function, void* context) {
    if (count <= 0) return;
    int32_t helpers = threads - 1;
    // The caller works too, as worker 0, so 8 threads with 3 tasks need only 2 helpers.
    if (helpers > count - 1) helpers = count - 1;
    if (helpers < 0) helpers = 0;
    while (int32_t(helpers_.size()) < helpers) {
        const int32_t worker = int32_t(helpers_.size()) + 1;
        try {
            helpers_.emplace_back([this, worker] { HelperLoop(worker); });
        } catch (...) {
            break;  // fewer threads; the work still gets done
        }
    }
    if (helpers > int32_t(helpers_.size())) helpers = int32_t(helpers_.size());

    {
        std::lock_guard<std::mutex> lock(mutex_);
        function_ = function;
        context_ = context;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        activeHelpers_ = helpers;
        busyHelpers_ = helpers;
        ++generation_;
    }
    if (helpers > 0) wake_.notify_all();
    TakeTasks(0);
    if (helpers > 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Helpers not yet awake count as busy, so the context stays in use until this returns.
        finished_.wait(lock, [&] { return busyHelpers_ == 0; });
    }
}

void ThreadPool::Stop() {
    if (helpers_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Join without the mutex, which helpers need to leave their wait.
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
}
