#include "engine/fast/fast_bands.h"

#include <thread>

#include "engine/pass_engine.h"

namespace {

// Bands smaller than this many pixels run on the calling thread: waking the
// helpers would cost more than it saves.
constexpr int64_t kPixelsWorthSharing = 8192;
// Per buffer, what a thread's scratch may keep between renders.
constexpr int64_t kScratchKeptBytes = 1 << 20;

// Never destroyed: exit() may come on any thread in the middle of a band
// (a host's or a library's signal handler calls it), and it must neither
// wait for the helpers nor free what they work on. The process's end takes
// the threads.
struct BandState {
    ThreadPool pool;
    WorkerScratch workers[kMaxThreads];
    Scratch tables;
    Scratch bandRows;
};

BandState& State() {
    static BandState* const state = [] {
        BandState* made = new BandState;
        // A watched render's stop ends a band's tasks early.
        made->pool.SetStopFlag(&RenderStopFlag());
        return made;
    }();
    return *state;
}

}  // namespace

ThreadPool& BandPool() { return State().pool; }
WorkerScratch& BandScratch(int32_t worker) { return State().workers[worker]; }
Scratch& AnalysisTableScratch() { return State().tables; }
Scratch& SharedBandScratch() { return State().bandRows; }

void ReleaseLargeBandScratch() {
    BandState& state = State();
    for (WorkerScratch& s : state.workers) {
        for (Scratch* buffer : {&s.line, &s.sums, &s.lines, &s.luma, &s.colour, &s.analysis}) {
            if (buffer->Capacity() > kScratchKeptBytes) buffer->Release();
        }
    }
    if (state.tables.Capacity() > kScratchKeptBytes) state.tables.Release();
    if (state.bandRows.Capacity() > kScratchKeptBytes) state.bandRows.Release();
}

int32_t ThreadsFor(int64_t pixels, int32_t tasks) {
    if (pixels < kPixelsWorthSharing || RenderOnCallingThread()) return 1;
    const int32_t threads = FastEngineThreads();
    return tasks < threads ? tasks : threads;
}
