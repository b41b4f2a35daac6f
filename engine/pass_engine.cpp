/*
 * Keeps the table of available engines with the current selection, and the small pieces of render
 * state that the driver, the preview and the engines share. The functions that use the table call
 * Configure first, so the choice of engine is made on first use. Of the shared state only the stop
 * flag is atomic.
 */
#include "engine/pass_engine.h"

#include "settings/settings_record.h"
#include "engine/fast/fast_engine.h"
#include "engine/pixel_passes.h"

namespace {

void ReferenceRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    run.currentPass = pass;
    for (int32_t row = rowBegin; row < rowEnd; ++row) {
        // Tested once a row, so a stop takes effect within one row and leaves the rest of the band
        // unprocessed.
        if (RenderStopRequested()) return;
        run.currentRow = row;
        for (int32_t col = 0; col < run.width; ++col) {
            run.currentColumn = col;
            ProcessPixel(run);
        }
    }
}

const PassEngine kReferenceEngine = {"reference", ReferenceRunRows, nullptr};

std::atomic<bool> StopFlag{false};
bool CallingThreadAlone = false;
uint64_t Serial = 0;
bool KeepRequested = false;
bool FollowsOn = false;

const PassEngine* Registered[2] = {&kReferenceEngine, nullptr};
EngineKind Selected = EngineKind::Reference;
bool Configured = false;

// On first use: the fast engine, unless the environment asks otherwise.
void Configure() {
    if (Configured) return;
    // Set before the calls below, so that a registry call made from inside them returns here
    // instead of recursing.
    Configured = true;
    Registered[1] = &FastPassEngine();
    Selected = ConfigureFastEngineFromEnvironment();
}

int Slot(EngineKind kind) { return kind == EngineKind::Fast ? 1 : 0; }

}  // namespace

const PassEngine& ReferencePassEngine() { return kReferenceEngine; }

const std::atomic<bool>& RenderStopFlag() { return StopFlag; }
void SetRenderStop(bool stop) { StopFlag.store(stop); }

bool RenderOnCallingThread() { return CallingThreadAlone; }
void SetRenderOnCallingThread(bool alone) { CallingThreadAlone = alone; }

uint64_t RenderSerial() { return Serial; }
void KeepPreviousRenderResults() { KeepRequested = true; }
bool RenderFollowsOn() { return FollowsOn; }

void BeginRender() {
    ++Serial;
    // A request counts for one render: it moves into FollowsOn and is cleared for the next.
    FollowsOn = KeepRequested;
    KeepRequested = false;
}

void ForgetRenderResults() {
    // After serial 7 this gives 9 and the next render gets 10, so none is numbered 8, the direct
    // successor.
    Serial += 2;
    KeepRequested = FollowsOn = false;
}

void RegisterPassEngine(EngineKind kind, const PassEngine* engine) {
    Configure();
    // The reference engine cannot be withdrawn.
    if (kind == EngineKind::Reference && !engine) return;
    Registered[Slot(kind)] = engine;
    // Selected must not name an empty slot: CurrentPassEngine dereferences it without a test.
    if (!engine && Selected == kind) Selected = EngineKind::Reference;
}

bool SetEngine(EngineKind kind) {
    Configure();
    if (!Registered[Slot(kind)]) return false;
    Selected = kind;
    return true;
}

EngineKind CurrentEngineKind() {
    Configure();
    return Selected;
}

const PassEngine& CurrentPassEngine() {
    Configure();
    return *Registered[Slot(Selected)];
}
