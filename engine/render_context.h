// Everything a render reads and leaves behind besides its target: the
// tables PrepareRender builds, the kernel with its stale flag, the
// strongest texture, the work buffers, what the pass engines keep between
// renders and the driver's word to them. The caller owns one context per
// line of renders that may reuse each other's analysis, and points its
// FilterRun at it (FilterRun::context); the passes reach everything through
// the run. Renders with contexts of their own may run at the same time on
// different threads.
//
// The plug-in keeps one context for as long as the host keeps the module
// loaded, so the analysis of one render serves the cheap renders after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/render_setup.h"
#include "engine/work_buffers.h"

struct FastEngineState;
struct WindowAnalysis;

struct RenderContext {
    RenderContext();
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    DirectionKernel kernel;
    BlurTable blur;
    // Maps a 12-bit channel value to its 12-bit output.
    int16_t brightnessCurve[kCurveSize] = {};
    // The largest texture strength of the image analysed last; written by
    // the analysis pass, read by the colouring pass of the same and later
    // renders.
    int32_t strengthMax = 0;
    // 0..15; the plug-in advances it at every Continue. Mixed into the
    // render set-up so that every run recomputes the analysis.
    int32_t invocationCounter = 0;
    WorkBuffers buffers;

    // The driver's word to the engine during a render (pass_engine.h).
    std::atomic<bool> stop{false};
    bool callingThreadAlone = false;
    // Renders started with this context, counted from 1, and whether the
    // current one follows on from the one before (KeepPreviousRenderResults).
    uint64_t serial = 0;
    bool keepRequested = false;
    bool followsOn = false;

    // What the fast engine keeps (threads, scratch, the previous render's
    // pass results) and the detail view's kept window analysis; made on
    // first use.
    std::unique_ptr<FastEngineState> fast;
    std::unique_ptr<WindowAnalysis> window;

    // The tables, flags and kept results as in a freshly loaded module (the
    // next render builds everything); the work buffers and the counter
    // stay.
    void Reset();
    // Another context's renders wrote into these work buffers: the next
    // render analyses afresh and keeps nothing of the one before.
    void ForgetAnalysis();
};
