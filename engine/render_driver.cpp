#include "engine/render_driver.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/float_mode.h"
#include "engine/pass_engine.h"
#include "engine/render_setup.h"
#include "host_interface/plugin_interface.h"

namespace {

constexpr int32_t kFinalPollEvery = 32;

int32_t PollHost(FilterRun& run, int32_t pass, int32_t row, void* context) {
    FilterRecord& host = *static_cast<FilterRecord*>(context);
    // Abort is asked before progress is reported, so a cancelled render makes no further progress
    // call.
    if (host.abortProc && host.abortProc()) return userCanceledErr;
    if (host.progressProc) {
        host.progressProc(FinalProgress(pass, run.passCount, row, run.height), run.height);
    }
    return 0;
}

int16_t RenderFinal(FilterRun& run) {
    SettingsStore& store = *run.store;
    if (!store.filterRecord) return noErr;
    FilterRecord& host = *store.filterRecord;

    UnpackRecord(run);
    LimitSliderParameters(run.parameters);

    run.bytesPerPixel = store.planes;
    run.source = static_cast<const uint8_t*>(host.inData);
    run.destination = static_cast<uint8_t*>(host.outData);
    run.mask = host.haveMask ? static_cast<const uint8_t*>(host.maskData) : nullptr;
    run.width = host.imageSize.h;
    run.height = host.imageSize.v;
    run.sourceStride = host.inRowBytes;
    run.destinationStride = host.outRowBytes;
    run.maskStride = host.maskRowBytes;
    run.renderScale = store.renderScale;

    // Refuse what would make the passes read or write outside their
    // buffers, before anything in the render context changes.
    if (run.width > 0 && run.height > 0) {
        if (run.bytesPerPixel < 3) return filterImageRefusedErr;
        if (!run.source || !run.destination || (host.haveMask && !run.mask)) return memFullErr;
        if (!run.context || int64_t(run.width) * run.height > run.context->buffers.capacity) return memFullErr;
    }
    if (!run.context) return noErr;

    PrepareRender(run);
    return int16_t(RunPasses(run, kFinalPollEvery, PollHost, &host));
}

}  // namespace

int32_t FinalProgress(int32_t pass, int32_t passCount, int32_t row, int32_t height) {
    // Each pass runs from its own base up towards height, and the bases climb towards half of it.
    // With height 200, pass 3 of 6 starts at 50 and row 50 reports 50 + 150 * 50 / 200 = 87.
    const int64_t base = int64_t(height / 2) * pass / passCount;
    return int32_t(base + (height - base) * row / height);
}

namespace {

// The engine computes in its own floating-point mode; the polls, which call
// back into the host or the dialog, run in the caller's.
void RunBand(const PassEngine& engine, FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    // The mode belongs to the thread, so it is set here, on whichever thread runs the band, and
    // restored on return, before any poll.
    const EngineFloatMode floatMode;
    engine.runRows(run, pass, rowBegin, rowEnd);
}

// The last pass runs over rows [lastBegin, lastEnd) only (lastEnd < 0: to
// the last row).
int32_t RunAllPasses(const PassEngine& engine, FilterRun& run, int32_t pollEvery, RowPoll poll, void* context,
                     int32_t lastBegin = 0, int32_t lastEnd = -1) {
    const int32_t height = run.height;
    for (int32_t pass = 0; pass < run.passCount; ++pass) {
        run.currentPass = pass;
        const bool last = pass == run.passCount - 1;
        int32_t bandBegin = last ? lastBegin : 0;
        const int32_t end = (last && lastEnd >= 0) ? lastEnd : height;
        // Polled before every row r with r % pollEvery == pollEvery - 1.
        int32_t row = bandBegin + (pollEvery - 1 - bandBegin % pollEvery);
        // With 100 rows and pollEvery 32 the bands are [0, 31), [31, 63), [63, 95) and, after the
        // loop, [95, 100). A last pass that begins at row 40 is first polled at 40 + 31 - 8 = 63.
        // pollEvery is a divisor and must be at least 1.
        for (; row < end; row += pollEvery) {
            RunBand(engine, run, pass, bandBegin, row);
            const int32_t answer = poll(run, pass, row, context);
            if (answer != 0) return answer;
            bandBegin = row;
        }
        RunBand(engine, run, pass, bandBegin, end);
    }
    return 0;
}

// The render thread's side of a watched render.
struct WatchedRender {
    WatchedRender(const PassEngine& e, FilterRun& r, int32_t lastBegin, int32_t lastEnd)
        : engine(e), run(r), lastPassBegin(lastBegin), lastPassEnd(lastEnd) {}
    const PassEngine& engine;
    FilterRun& run;
    const int32_t lastPassBegin, lastPassEnd;
    std::mutex mutex;
    std::condition_variable finishedSignal;
    // Guarded by mutex, and set on a stop as well as on completion.
    bool finished = false;
    // Atomic because the watching thread reads it without taking the mutex.
    std::atomic<int64_t> rowsDone{0};

    void Render() {
        const int32_t height = run.height;
        for (int32_t pass = 0; pass < run.passCount && !RenderStopRequested(run); ++pass) {
            run.currentPass = pass;
            if (pass == run.passCount - 1) {
                RunBand(engine, run, pass, lastPassBegin, lastPassEnd);
            } else {
                RunBand(engine, run, pass, 0, height);
            }
            rowsDone.store(int64_t(pass + 1) * height);
        }
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        finishedSignal.notify_one();
    }
};

// The watch of a render that runs on the calling thread, asked between
// bands once its interval has passed.
struct BandWatch {
    RenderWatch watch;
    void* context;
    std::chrono::milliseconds interval;
    std::chrono::steady_clock::time_point last;
};

int32_t WatchBetweenBands(FilterRun& run, int32_t pass, int32_t row, void* context) {
    BandWatch& between = *static_cast<BandWatch*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now - between.last < between.interval) return 0;
    between.last = now;
    // Rows are counted over all passes: row 31 of pass 2 at height 100 is 231.
    return between.watch(run, int64_t(pass) * run.height + row, between.context);
}

int32_t RunOnCallingThread(const PassEngine& engine, FilterRun& run, std::chrono::milliseconds interval,
                           int32_t bandRows, RenderWatch watch, void* context, int32_t lastBegin,
                           int32_t lastEnd) {
    BandWatch between = {watch, context, interval, std::chrono::steady_clock::now()};
    int32_t answer = watch(run, 0, context);
    if (answer == 0) answer = RunAllPasses(engine, run, bandRows, WatchBetweenBands, &between, lastBegin, lastEnd);
    if (engine.endRender) engine.endRender(*run.context);
    return answer;
}

}  // namespace

int32_t RunPassesWatched(FilterRun& run, int32_t watchEveryMs, int32_t fallbackRows, RenderWatch watch,
                         void* context) {
    return RunPassesWatched(run, watchEveryMs, fallbackRows, watch, context, 0, run.height);
}

int32_t RunPassesWatched(FilterRun& run, int32_t watchEveryMs, int32_t fallbackRows, RenderWatch watch,
                         void* watchContext, int32_t lastPassBegin, int32_t lastPassEnd) {
    const PassEngine& engine = CurrentPassEngine();
    RenderContext& context = *run.context;
    BeginRender(context);
    lastPassBegin = lastPassBegin < 0 ? 0 : lastPassBegin;
    lastPassEnd = lastPassEnd > run.height ? run.height : lastPassEnd;
    context.stop = false;
    const auto interval = std::chrono::milliseconds(watchEveryMs < 1 ? 1 : watchEveryMs);
    // With the analysis kept (or Preview off) only the copy and the
    // colouring run, in about a millisecond: less than handing them to
    // other threads costs where threads are slow to wake.
    if (!context.kernel.stale || PreviewSwitchOff(run)) {
        context.callingThreadAlone = true;
        const int32_t answer =
            RunOnCallingThread(engine, run, interval, fallbackRows, watch, watchContext, lastPassBegin, lastPassEnd);
        context.callingThreadAlone = false;
        return answer;
    }
    WatchedRender render(engine, run, lastPassBegin, lastPassEnd);
    std::thread renderer;
    try {
        renderer = std::thread([&render] { render.Render(); });
    } catch (...) {
        return RunOnCallingThread(engine, run, interval, fallbackRows, watch, watchContext, lastPassBegin, lastPassEnd);
    }
    // Watched from the start: input already waiting stops the render at
    // once.
    int32_t answer = 0;
    for (;;) {
        answer = watch(run, render.rowsDone.load(), watchContext);
        std::unique_lock<std::mutex> lock(render.mutex);
        if (answer != 0) {
            context.stop = true;
            render.finishedSignal.wait(lock, [&render] { return render.finished; });
            break;
        }
        if (render.finishedSignal.wait_for(lock, interval, [&render] { return render.finished; })) break;
    }
    renderer.join();
    context.stop = false;
    if (engine.endRender) engine.endRender(context);
    return answer;
}

int32_t RunPasses(FilterRun& run, int32_t pollEvery, RowPoll poll, void* context) {
    const PassEngine& engine = CurrentPassEngine();
    BeginRender(*run.context);
    const int32_t answer = RunAllPasses(engine, run, pollEvery, poll, context);
    if (engine.endRender) engine.endRender(*run.context);
    return answer;
}

int16_t RenderEffect(FilterRun& run) {
    if (run.passCount < 1) run.passCount = 1;
    if (!run.store) return noErr;
    DialogRenderer* dialog = run.store->dialog;
    if (dialog && dialog->HasPreviewPane()) return dialog->RenderPreview(run);
    return RenderFinal(run);
}
