#include "engine/fast/fast_bands.h"

#include <new>
#include <thread>

#include "engine/pass_engine.h"

namespace {

// Bands smaller than this many pixels run on the calling thread: waking the
// helpers would cost more than it saves.
constexpr int64_t kPixelsWorthSharing = 8192;
// Per buffer, what a thread's scratch may keep between renders.
constexpr int64_t kScratchKeptBytes = 1 << 20;

}  // namespace

FastEngineState::FastEngineState() = default;

FastEngineState* FastStateOf(const FilterRun& run) {
    RenderContext& context = *run.context;
    if (!context.fast) {
        context.fast.reset(new (std::nothrow) FastEngineState);
        if (!context.fast) return nullptr;
        // A watched render's stop ends a band's tasks early.
        context.fast->pool.SetStopFlag(&context.stop);
    }
    return context.fast.get();
}

void ReleaseLargeBandScratch(FastEngineState& state) {
    for (WorkerScratch& s : state.workers) {
        for (Scratch* buffer : {&s.line, &s.sums, &s.lines, &s.luma, &s.colour, &s.analysis}) {
            if (buffer->Capacity() > kScratchKeptBytes) buffer->Release();
        }
    }
    if (state.tables.Capacity() > kScratchKeptBytes) state.tables.Release();
    if (state.bandRows.Capacity() > kScratchKeptBytes) state.bandRows.Release();
}

int32_t ThreadsFor(const FilterRun& run, int64_t pixels, int32_t tasks) {
    if (pixels < kPixelsWorthSharing || run.context->callingThreadAlone) return 1;
    const int32_t threads = FastEngineThreads();
    return tasks < threads ? tasks : threads;
}
