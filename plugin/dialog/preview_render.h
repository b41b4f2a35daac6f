// The dialog's preview render: the preview path of RenderEffect. It renders
// the preview pane's reduced image with the settings the controls show,
// skips the work when they did not change since the last completed render,
// starts over when mouse input for one of the dialog's elements arrives,
// steps the progress strip and records each completed result in the undo
// history. Everything runs on the dialog's thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "plugin/dialog/dialog_link.h"
#include "settings/settings_record.h"

// The dialog's link into the store (dialog_link.h), through which the render
// driver takes the preview path: RenderPreview below.
class PreviewLink : public DialogLink {
public:
    int16_t RenderPreview(FilterRun& run) override;
};

// Registers the window steps of the undo history (the pane's render
// request, the dialog's repaint). The dialog calls it as it starts; the
// pane's renderer is then RenderEffect.
void InstallPreviewRenderer();

// Renders the store's preview pane in the run's context; always returns 0. Does nothing when the store has no dialog with a pane
// or the pane's buffers cannot hold a render.
//
// The detail view needs the whole picture's strongest texture for the
// settings shown; until a search has found it, the view is coloured by its
// window's own (a provisional view, the strip left running) and coloured
// again, as Apply will, when the search ends. After each render the search
// timer (kSearchTimer, on the dialog window) runs the search while the
// dialog is idle, so that a detail view entered later is exact at once.
// The detail view renders with a render context of its own, in the run's
// context's work buffers (whose analysis it then leaves stale).
int16_t RenderPreview(FilterRun& run);

constexpr UINT_PTR kSearchTimer = 1001;
// The dialog calls this at each tick of its search timer: one band of the
// search, stopped by anything that arrives for the dialog meanwhile. Ends
// the timer once the search is done, and then colours a provisional detail
// view exactly.
void SearchWhileIdle(FilterRun& run);
// The pane shows a provisional detail view.
bool ExactRenderPending();
// The search timer runs.
bool IdleSearchRunning();
// Frees what the detail view and the search keep, and the detail view's
// context; the dialog calls it as it closes.
void ReleasePreviewRenderer();

// Polled by the preview render: 1 when a mouse message for the dialog was
// consumed by one of its elements (the render then starts over). Otherwise
// drops the first pending WM_JCOMMAND for the dialog when a slider or a
// toggle posted it, since the render already reads the controls' latest
// values, and returns 0; any other command is left for the dialog to handle
// after the render. Mouse moves over the dialog's child windows are dropped;
// their clicks stay queued for them. Always 0 without a dialog host or
// before the pane's first render has finished.
int32_t PreviewInputPending(FilterRun& run);

// The registered message each completed preview render is announced with
// (kPreviewRenderedMessageName, dialog_probes.h).
UINT PreviewRenderedMessage();
