// Module-level state of the filter that outlives a single selector call.
// One instance per process; everything runs on the host's user-interface
// thread.
#pragma once

#include <cstdint>

#include "engine/render_context.h"

// The module's instance handle (an HINSTANCE), kept at attach; loads the
// dialogs and the resources.
extern void* ModuleInstance;
// Set by the Parameters selector; cleared when the dialog is shown.
extern int32_t ShowDialogRequest;
// 3 or 4: the planes asked for at Start, used by Continue.
extern int32_t ProcessedPlanes;
// 8 or 16: the bits per sample of the document, fixed at Start.
extern int32_t ProcessedDepth;
// Result of the current selector call; the main dialog sets it on Apply (0)
// and Cancel (userCanceledErr).
extern int16_t RunResult;
// The engine's context for the loaded module: its tables and analysis serve
// every run's renders, its work buffers live from Start to Finish, and its
// invocation counter advances at every Continue. Never destroyed, as the
// engine's tables live for the process: exit() in the middle of a render
// must not wait for its threads.
extern RenderContext& ModuleEngine;
