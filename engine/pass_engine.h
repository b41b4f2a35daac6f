// The seam between the render driver and the code that runs the passes.
//
// The driver calls PrepareRender (render_setup.h), then for every pass hands
// the engine bands of rows between its polls of the host or the dialog. An
// engine must leave exactly the bytes the reference engine leaves: in the
// destination always, and in the work buffers and the run's render context
// (the kernel's stale and inverted flags, the strongest texture) wherever a
// later pass or a later render reads them. The reference engine runs
// ProcessPixel over every pixel of the band in row-major order.
//
// Everything a render changes lives in the run's context: renders with
// contexts of their own may run on different threads at the same time.
#pragma once

#include <atomic>
#include <cstdint>

struct FilterRun;
struct RenderContext;

struct PassEngine {
    const char* name;
    // Runs `pass` over rows [rowBegin, rowEnd) of the run's target. The
    // driver calls the bands of one pass in order, from row 0 to the last,
    // and finishes a pass before the next begins.
    void (*runRows)(FilterRun& run, int32_t pass, int32_t rowBegin, int32_t rowEnd);
    // Called once when the driver stops handing out bands, whether the
    // render completed or was stopped at a poll: the engine may release what
    // it holds for a render of the context (threads, scratch). May be null.
    void (*endRender)(RenderContext& context);
};

// The context's stop flag (RenderContext::stop) is set by the driver when a
// watched render (render_driver.h) is to stop. An engine that sees it set
// may return from runRows with the band unfinished, on any thread of its
// own as well; the driver then discards the render. Clear at every other
// time.
bool RenderStopRequested(const FilterRun& run);

// The context's callingThreadAlone is set by the driver for a render so
// cheap that waking other threads would cost more than it saves (only the
// copy and the colouring run): an engine then runs it on the calling thread
// alone.

// The dialog's preview calls this right before a render whose source
// pixels, mask and size are those of the context's render before it: an
// engine may then reuse what its passes left in that render wherever the
// settings they depend on did not change. The next render consumes it.
void KeepPreviousRenderResults(RenderContext& context);
// For the driver: a render starts (the serial counts, the word is taken).
void BeginRender(RenderContext& context);
// Skips a serial, so that no later render follows on from an earlier one;
// RenderContext::Reset calls it.
void ForgetRenderResults(RenderContext& context);

enum class EngineKind { Reference, Fast };

// The straightforward per-pixel engine; always available.
const PassEngine& ReferencePassEngine();

// Makes an engine available under a kind; null withdraws it. The fast
// engine (fast_engine.h) is registered and selected from the start, unless
// TORQUEL_ENGINE names the reference.
void RegisterPassEngine(EngineKind kind, const PassEngine* engine);
// Selects the engine the driver uses; false, and no change, when that kind
// has no engine registered. The choice is the process's: make it while no
// render runs.
bool SetEngine(EngineKind kind);
EngineKind CurrentEngineKind();
const PassEngine& CurrentPassEngine();
