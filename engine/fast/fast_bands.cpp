#include "engine/fast/fast_bands.h"

#include <thread>

#include "engine/pass_engine.h"

namespace {

// Bands smaller than this many pixels run on the calling thread: waking the
// helpers would cost more than it saves.
constexpr int64_t kPixelsWorthSharing = 8192;
// Per buffer, what a thread's scratch may keep between renders.
constexpr int64_t kScratchKeptBytes = 1 << 20;

ThreadPool Pool;
WorkerScratch Workers[kMaxThreads];
Scratch Tables;
Scratch BandRows;

}  // namespace

ThreadPool& BandPool() {
    // A watched render's stop ends a band's tasks early.
    static const bool linked = (Pool.SetStopFlag(&RenderStopFlag()), true);
    (void)linked;
    return Pool;
}
WorkerScratch& BandScratch(int32_t worker) { return Workers[worker]; }
Scratch& AnalysisTableScratch() { return Tables; }
Scratch& SharedBandScratch() { return BandRows; }

void ReleaseLargeBandScratch() {
    for (WorkerScratch& s : Workers) {
        for (Scratch* buffer : {&s.line, &s.sums, &s.lines, &s.luma, &s.colour, &s.analysis}) {
            if (buffer->Capacity() > kScratchKeptBytes) buffer->Release();
        }
    }
    if (Tables.Capacity() > kScratchKeptBytes) Tables.Release();
    if (BandRows.Capacity() > kScratchKeptBytes) BandRows.Release();
}

int32_t ThreadsFor(int64_t pixels, int32_t tasks) {
    if (pixels < kPixelsWorthSharing || RenderOnCallingThread()) return 1;
    const int32_t threads = FastEngineThreads();
    return tasks < threads ? tasks : threads;
}
