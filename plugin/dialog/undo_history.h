// The undo history of the main dialog: every record fully rendered into the
// preview is kept in the FilterRun, and Undo and Redo step through them.
//
// Positions 1..49 keep the dialog's first snapshots until it closes; after
// position 199 the history wraps to 50 and reuses 50 upwards. Slot 0 is
// never written.
#pragma once

#include "plugin/dialog/dialog_link.h"
#include "settings/settings_record.h"

// Takes the run's last rendered record as the newest snapshot: the position
// advances (199 wraps to 50) and becomes the top, dropping any redo beyond.
void PushSnapshot(FilterRun& run);

// Moves the position one back, kept within 1..top, and restores that
// snapshot into the store's record, the parameter array and the controls;
// asks the dialog's preview for a render that takes no snapshot (its
// undoStepFlag) and has the dialog repainted. While the history is empty (top 0) the
// position stays 0 and nothing is restored.
void UndoStep(FilterRun& run);
// One step forward, never beyond the top: UndoStep after adding 2.
void RedoStep(FilterRun& run);

// The preview pane and the dialog window are Windows matters: the Windows
// side registers how a restored record reaches them. A missing hook leaves
// that step out.
struct UndoWindowHooks {
    // Marks the pane so that its next paint renders.
    void (*requestPreviewRender)(JPreview& preview) = nullptr;
    // Has the dialog repaint its controls and pane.
    void (*repaintDialog)(JHost& host) = nullptr;
};
void SetUndoWindowHooks(const UndoWindowHooks& hooks);
