/*
 * Keeps one table slot per engine kind plus the selected kind, and callers fetch the engine to run
 * through CurrentPassEngine. The selected slot must stay filled, because it is dereferenced
 * without a check: SetEngine refuses an empty slot, and withdrawing the selected engine falls back
 * to the reference one.
 */
#include "plugin/engine/pass_engine.h"

#include "plugin/dialog/settings_record.h"
#include "plugin/engine/pixel_passes.h"

namespace {

// ProcessPixel receives only the run, so the position is written there first; concurrent calls
// therefore need separate runs.
void ReferenceRunRows(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd) {
    run.currentPass = pass;
    for (int32_t row = rowBegin; row < rowEnd; ++row) {
        run.currentRow = row;
        for (int32_t col = 0; col < run.width; ++col) {
            run.currentColumn = col;
            ProcessPixel(run);
        }
    }
}

const PassEngine kReferenceEngine = {"reference", ReferenceRunRows};

const PassEngine* Registered[2] = {&kReferenceEngine, nullptr};
EngineKind Selected = EngineKind::Reference;

int Slot(EngineKind kind) { return kind == EngineKind::Fast ? 1 : 0; }

}  // namespace

const PassEngine& ReferencePassEngine() { return kReferenceEngine; }

void RegisterPassEngine(EngineKind kind, const PassEngine* engine) {
    // The reference engine cannot be withdrawn.
    if (kind == EngineKind::Reference && !engine) return;
    Registered[Slot(kind)] = engine;
    if (!engine && Selected == kind) Selected = EngineKind::Reference;
}

bool SetEngine(EngineKind kind) {
    if (!Registered[Slot(kind)]) return false;
    Selected = kind;
    return true;
}

EngineKind CurrentEngineKind() { return Selected; }

const PassEngine& CurrentPassEngine() { return *Registered[Slot(Selected)]; }
