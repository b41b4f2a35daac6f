#include "plugin/dialog/undo_history.h"

#include <cstring>


namespace {

constexpr int32_t kFirstReusedPosition = 50;

UndoWindowHooks WindowHooks;

}  // namespace

void SetUndoWindowHooks(const UndoWindowHooks& hooks) { WindowHooks = hooks; }

void PushSnapshot(FilterRun& run) {
    run.historyPosition += 1;
    if (run.historyPosition >= kHistorySlots) run.historyPosition = kFirstReusedPosition;
    run.historyTop = run.historyPosition;
    std::memcpy(run.history[run.historyPosition], run.lastRenderedRecord, kRecordBufferSize);
}

void UndoStep(FilterRun& run) {
    run.historyPosition -= 1;
    if (run.historyPosition < 1) run.historyPosition = 1;
    if (run.historyPosition > run.historyTop) run.historyPosition = run.historyTop;
    // Slot 0 is never written: an empty history has nothing to restore.
    if (run.historyPosition < 1 || !run.store) return;
    SettingsStore& store = *run.store;

    std::memcpy(store.record, run.history[run.historyPosition], kRecordBufferSize);
    UnpackRecord(run);
    PushToControls(run);
    DialogLink* dialog = DialogLinkOf(store);
    if (!dialog) return;
    if (dialog->preview && WindowHooks.requestPreviewRender) WindowHooks.requestPreviewRender(*dialog->preview);
    // The render that shows the restored record must not push it again.
    dialog->undoStepFlag = 1;
    if (dialog->host && WindowHooks.repaintDialog) WindowHooks.repaintDialog(*dialog->host);
}

void RedoStep(FilterRun& run) {
    // From position 3 of 4 this gives 5, and UndoStep lands on 4.
    run.historyPosition += 2;
    UndoStep(run);
}
