// Rendering a picture held in memory the way a host has the filter render
// it: a FilterRecord over the caller's buffers, the settings store holding
// the chosen values as a sealed record, and one FilterRun through
// RenderEffect. Every front end that is not the plug-in itself (the
// command-line renderer, the GIMP plug-in) renders through here, so their
// bytes are the plug-in's.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/render_context.h"
#include "settings/parameters.h"

// Interleaved 8-bit planes: 3 (RGB) or 4 (RGB and a fourth plane the engine
// leaves as it is). The destination must already hold the source's pixels,
// as a host's output buffer does: outside the mask the filter leaves them.
// The mask, when given, is one byte per pixel over the same rectangle
// (255 applies the effect fully).
struct PicturePixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t planes = 3;
    const uint8_t* source = nullptr;
    int32_t sourceRowBytes = 0;
    uint8_t* destination = nullptr;
    int32_t destinationRowBytes = 0;
    const uint8_t* mask = nullptr;
    int32_t maskRowBytes = 0;
};

// A picture whose rows follow each other without padding: `planes` bytes a
// pixel in source and destination, one byte a pixel in the mask (none when
// mask is null).
PicturePixels PackedPicture(int32_t width, int32_t height, int32_t planes, const uint8_t* source,
                            uint8_t* destination, const uint8_t* mask);

// What a caller's renders keep from one call to the next: the engine's
// context with its work buffers, and whether a preview must start afresh.
// Renders with contexts of their own may run at the same time on different
// threads; one context serves one render at a time.
struct PictureRenderContext {
    RenderContext engine;
    bool previewFresh = true;
};

enum class PictureRenderPath {
    // The render after Apply, or without the dialog: 64 directions, effect
    // sizes scaled by PreviewScale of the picture, a fresh engine as in a
    // newly loaded module.
    Final,
    // The dialog's preview of an already reduced picture: 32 directions,
    // merged rings, no scaling, the Preview switch honoured. The context's
    // engine state is kept between preview renders of the same picture, so
    // a change of Brightness, Saturation or Mix alone costs only the cheap
    // passes; call ResetPreviewEngine when the picture changes.
    Preview,
};

// Done of total for the current pass, as the host's progress callback sees
// it; and the host's abort test, asked between bands of rows. Both are
// called on the thread that called RenderPicturePixels.
using PictureProgress = std::function<void(int32_t done, int32_t total)>;
using PictureAbort = std::function<bool()>;

// Renders `picture` with the ten `values` in `context`, whose work buffers
// grow to the picture. Returns 0; userCanceledErr (-128) when `abort`
// answered true (the destination is then partly written); memFullErr
// (-108) when the work buffers cannot be allocated; filterImageRefusedErr
// (-1) for fewer than three planes. Calls with different contexts may run
// at the same time.
int16_t RenderPicturePixels(PictureRenderContext& context, const PicturePixels& picture,
                            const int32_t values[kParameterCount], PictureRenderPath path,
                            const PictureProgress& progress = nullptr, const PictureAbort& abort = nullptr);

// Forgets what the context's preview renders have analysed, for a new
// picture.
void ResetPreviewEngine(PictureRenderContext& context);

// Frees the work buffers the context keeps between calls.
void ReleasePictureRenderBuffers(PictureRenderContext& context);
