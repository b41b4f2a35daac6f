#include "engine/render_context.h"

#include "engine/fast/fast_bands.h"
#include "engine/pass_engine.h"
#include "engine/render_window.h"

RenderContext::RenderContext() = default;

// The fast engine's threads end with their context.
RenderContext::~RenderContext() { ReleaseWorkBuffers(buffers); }

void RenderContext::Reset() {
    ForgetRenderResults(*this);
    kernel = DirectionKernel{};
    blur = BlurTable{};
    for (int16_t& v : brightnessCurve) v = 0;
    strengthMax = 0;
    window.reset();
}

void RenderContext::ForgetAnalysis() {
    kernel.stale = 1;
    ForgetRenderResults(*this);
}
