#include "engine/pass_engine.h"

#include "settings/settings_record.h"
#include "engine/fast/fast_engine.h"
#include "engine/pixel_passes.h"
#include "engine/render_context.h"

namespace {

void ReferenceRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    run.currentPass = pass;
    for (int32_t row = rowBegin; row < rowEnd; ++row) {
        if (RenderStopRequested(run)) return;
        run.currentRow = row;
        for (int32_t col = 0; col < run.width; ++col) {
            run.currentColumn = col;
            ProcessPixel(run);
        }
    }
}

const PassEngine kReferenceEngine = {"reference", ReferenceRunRows, nullptr};

// The process's choice of engine: configuration, not render state.
const PassEngine* Registered[2] = {&kReferenceEngine, nullptr};
std::atomic<EngineKind> Selected{EngineKind::Reference};

// On first use, once even when renders start on several threads: the fast
// engine, unless the environment asks otherwise.
void Configure() {
    static const bool configured = [] {
        Registered[1] = &FastPassEngine();
        Selected = ConfigureFastEngineFromEnvironment();
        return true;
    }();
    (void)configured;
}

int Slot(EngineKind kind) { return kind == EngineKind::Fast ? 1 : 0; }

}  // namespace

const PassEngine& ReferencePassEngine() { return kReferenceEngine; }

bool RenderStopRequested(const FilterRun& run) {
    return run.context->stop.load(std::memory_order_relaxed);
}

void KeepPreviousRenderResults(RenderContext& context) { context.keepRequested = true; }

void BeginRender(RenderContext& context) {
    ++context.serial;
    context.followsOn = context.keepRequested;
    context.keepRequested = false;
}

void ForgetRenderResults(RenderContext& context) {
    context.serial += 2;
    context.keepRequested = context.followsOn = false;
}

void RegisterPassEngine(EngineKind kind, const PassEngine* engine) {
    Configure();
    // The reference engine cannot be withdrawn.
    if (kind == EngineKind::Reference && !engine) return;
    Registered[Slot(kind)] = engine;
    if (!engine && Selected.load() == kind) Selected = EngineKind::Reference;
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
    return *Registered[Slot(Selected.load())];
}
