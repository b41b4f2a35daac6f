// The six passes of a render, in the order they run over the whole image
// (what each does: pixel_passes.h). A FilterRun's passCount and currentPass
// count in these.
#pragma once

#include <cstdint>

enum RenderPass : int32_t {
    CopyPass,         // copy source to destination; while stale, soften
    BlurRowsPass,     // blur the soft copy along rows (transposed bytes)
    BlurColumnsPass,  // blur it along columns
    SharpenPass,      // sharpen against the blur; the luminance shares
    AnalysisPass,     // direction analysis: hue, saturation, strength
    ColourPass,       // colour, brightness curve, Mix and mask
    kPassCount
};
