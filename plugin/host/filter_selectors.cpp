#include "plugin/host/filter_selectors.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/render_driver.h"
#include "plugin/host/deep_document.h"
#include "plugin/host/module_state.h"
#include "settings/settings_store_io.h"

namespace {

void DoAbout() {}

void DoParameters() { ShowDialogRequest = 1; }

void DoPrepare() {}

void DoStart(FilterRecord& record) {
    if (record.planes < 3) {
        RunResult = filterImageRefusedErr;
        return;
    }
    const int32_t depth = DocumentDepth(record);
    if (depth != 8 && depth != 16) {
        RunResult = filterBadMode;
        return;
    }
    ProcessedDepth = depth;
    // The transparency plane is asked for whenever the layer has one, also
    // when the host counts only the colour planes.
    const bool editableTransparency =
        record.filterCase == filterCaseEditableTransparencyNoSelection ||
        record.filterCase == filterCaseEditableTransparencyWithSelection;
    ProcessedPlanes = (record.planes >= 4 || editableTransparency) ? 4 : 3;

    const Rect whole = {0, 0, record.imageSize.v, record.imageSize.h};
    record.inRect = whole;
    record.outRect = whole;
    record.maskRect = record.haveMask ? whole : Rect{0, 0, 0, 0};
    // The final render blends through the selection itself; left set, the
    // flag has the host blend the result a second time.
    if (record.haveMask) record.autoMask = 0;
    record.inLoPlane = record.outLoPlane = 0;
    record.inHiPlane = record.outHiPlane = int16_t(ProcessedPlanes - 1);

    const int64_t pixels = int64_t(record.imageSize.v) * int64_t(record.imageSize.h);
    ReleaseDeepPlanes();
    if (!AllocateWorkBuffers(ModuleEngine.buffers, pixels)) {
        RunResult = memFullErr;
        return;
    }
    // A 16-bit document renders as the 8-bit picture it rounds to; the 8-bit
    // output takes half of each row of the host's 16-bit output.
    if (depth == 16 && !AllocateDeepPlanes(pixels, ProcessedPlanes, record.haveMask)) {
        ReleaseWorkBuffers(ModuleEngine.buffers);
        RunResult = memFullErr;
    }
}

void DoContinue(FilterRecord& record, const FilterServices& services) {
    ModuleEngine.invocationCounter = (ModuleEngine.invocationCounter + 1) & 15;
    if (!record.inData || !record.outData || (record.haveMask && !record.maskData)) {
        RunResult = memFullErr;
        return;
    }

    DeepDocumentView deep;
    if (ProcessedDepth == 16) {
        RunResult = deep.Open(record, ProcessedPlanes);
        if (RunResult != noErr) return;
    }

    SettingsStore store;
    InitSettingsStore(store, &record, kSettingsSubkey);
    store.planes = record.planes;
    LoadAtStart(store, *services.registry, *services.messages);
    store.planes = ProcessedPlanes;
    store.renderScale = PreviewScale(record.imageSize.h, record.imageSize.v);

    std::unique_ptr<FilterRun> run(new (std::nothrow) FilterRun);
    if (!run) {
        RunResult = memFullErr;
        return;
    }
    run->store = &store;
    run->context = &ModuleEngine;
    store.run = run.get();

    if (ShowDialogRequest || store.showDialog) {
        ShowDialogRequest = 0;
        if (services.runMainDialog) services.runMainDialog(store, *run);
    }
    // Whatever the dialog did, the final render is not one for the dialog.
    run->forDialog = false;

    if (RunResult == noErr) RunResult = RenderEffect(*run);

    store.run = nullptr;
    run.reset();
    deep.Close(RunResult == noErr);

    if (RunResult == noErr) {
        record.inRect = record.outRect = record.maskRect = Rect{0, 0, 0, 0};
        SaveAtEnd(store, *services.registry);
    }
}

void DoFinish() {
    ReleaseWorkBuffers(ModuleEngine.buffers);
    ReleaseDeepPlanes();
}

}  // namespace

void DispatchSelector(int16_t selector, FilterRecord* record, int16_t* result,
                      const FilterServices& services) {
    RunResult = noErr;
    try {
        switch (selector) {
            case filterSelectorAbout: DoAbout(); break;
            case filterSelectorParameters: DoParameters(); break;
            case filterSelectorPrepare: DoPrepare(); break;
            case filterSelectorStart:
                if (record) DoStart(*record);
                break;
            case filterSelectorContinue:
                if (record) DoContinue(*record, services);
                break;
            case filterSelectorFinish: DoFinish(); break;
            default: break;
        }
    } catch (...) {
        // Only allocation can throw here; the host hears of it as memory.
        RunResult = memFullErr;
    }
    if (result) *result = RunResult;
}
