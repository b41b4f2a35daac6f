// The render driver: RenderEffect, which renders one FilterRun, and the
// loops that run the passes over its target.
//
// A render changes nothing but its target and its run's render context
// (render_context.h): renders whose runs have contexts of their own may run
// on different threads at the same time.
#pragma once

#include <cstdint>

#include "settings/settings_record.h"
#include "engine/render_context.h"

// Renders the effect for one run. When the store's dialog has its preview
// pane this is the dialog's preview path (DialogRenderer::RenderPreview);
// otherwise the final path, which renders the host's whole image from the
// store's FilterRecord into its outData with the store's plane count and
// render scale, in the run's context, for the dialog when the run says so.
// Returns 0; userCanceledErr (-128) when the host's abortProc asks to stop
// (the output is then partly written); memFullErr (-108) when the host gave
// no pixels, the run has no context or its work buffers do not cover the
// image; filterImageRefusedErr (-1) for fewer than three planes.
int16_t RenderEffect(FilterRun& run);

// Asked before row `row` of `pass` whenever row % pollEvery is pollEvery - 1;
// a non-zero answer stops the render.
using RowPoll = int32_t (*)(FilterRun& run, int32_t pass, int32_t row, void* context);

// Runs the run's passes over its target (set up, and PrepareRender called,
// by the caller) through the current pass engine, polling between bands of
// rows. Returns 0 when every pass completed, else the poll's answer.
int32_t RunPasses(FilterRun& run, int32_t pollEvery, RowPoll poll, void* context);

// Called on the calling thread while RunPassesWatched renders, with the
// rows finished so far over all passes (pass * height + rows of the current
// pass); a non-zero answer stops the render.
using RenderWatch = int32_t (*)(FilterRun& run, int64_t rowsDone, void* context);

// Runs the run's passes like RunPasses, but on a thread of its own that
// hands each pass to the engine whole, while the calling thread asks
// `watch` at once and then about every `watchEveryMs` milliseconds. A non-zero answer stops
// the engine's threads (each finishes the task it is in) and is returned; 0
// when every pass completed. A render that leaves the analysis as it is
// (PrepareRender found it current, or Preview is off) runs on the calling
// thread alone, in bands of `fallbackRows` with the watch asked between
// them at the same interval; so does any render when no thread can be
// started.
int32_t RunPassesWatched(FilterRun& run, int32_t watchEveryMs, int32_t fallbackRows, RenderWatch watch,
                         void* context);
// The same, with the last pass (the colouring) run over rows [lastPassBegin,
// lastPassEnd) only: the other rows of the destination keep what the earlier
// passes left there.
int32_t RunPassesWatched(FilterRun& run, int32_t watchEveryMs, int32_t fallbackRows, RenderWatch watch,
                         void* context, int32_t lastPassBegin, int32_t lastPassEnd);

// What the final path reports to the host's progressProc before row `row`
// of `pass`: each pass starts further along and ends at `height`.
int32_t FinalProgress(int32_t pass, int32_t passCount, int32_t row, int32_t height);
