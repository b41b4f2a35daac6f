// The render driver: module-level state shared by the entry point, the
// dialog and the engine, and RenderEffect, which renders one FilterRun.
//
// Everything here runs on the host's user-interface thread; there are no
// locks.
#pragma once

#include <cstdint>

#include "plugin/dialog/settings_record.h"
#include "plugin/engine/work_buffers.h"

class JHost;

// 0..15; the entry point advances it at every Continue. Mixed into the render
// set-up so that every run recomputes the analysis.
extern int32_t InvocationCounter;
// Non-null while the main dialog exists: the engine then renders for the
// dialog (32 directions, merged rings, the Preview switch honoured).
extern JHost* CurrentJHost;
// Starts at 1; the dialog sets it after a render started by a command.
extern int32_t PreviewResetRequest;
// Starts at 0; set by an undo or redo step, cleared by the preview path.
extern int32_t UndoStepFlag;

// Renders the effect for one run. With a preview pane in the store this takes
// the dialog's preview path (registered with SetPreviewPath); otherwise the
// final path, which renders the host's whole image from the store's
// FilterRecord into its outData. Returns 0, userCanceledErr (-128) when the
// host's abortProc asks to stop, or memFullErr (-108) when the work buffers
// do not cover the image or the host gave no pixels.
int16_t RenderEffect(FilterRun& run);
