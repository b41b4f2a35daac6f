// The final render's pixels of one window of the picture, rendered while the
// dialog is open: the dialog's detail view shows them at full size.
//
// Every pixel of the final render depends on the pixels within the blur's
// and the analysis rays' reach, and through the colouring's scale on the
// strongest texture of the whole picture. So the analysis runs over the
// whole picture, as the final render runs it (its direction count, its
// thresholds, its render scale), and only the colouring is limited to the
// window's rows: the window's bytes are then those the final render writes
// there.
#pragma once

#include <cstdint>

#include "engine/render_driver.h"

struct FilterRun;

struct PictureWindow {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

inline bool operator==(const PictureWindow& a, const PictureWindow& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A window of at most width x height pixels centred on (centreX, centreY),
// moved inside a picture of pictureWidth x pictureHeight and cut to its size.
PictureWindow WindowAround(int32_t centreX, int32_t centreY, int32_t width, int32_t height, int32_t pictureWidth,
                           int32_t pictureHeight);

// Renders the final path's bytes of `window` into `out` (window.width *
// bytesPerPixel bytes a row, rows outStride apart). The run targets the
// whole picture as the final path sets it up: source, mask, size, strides,
// render scale and parameters (unpacked and limited); its destination is a
// buffer of the picture's size that the passes use as their own. The work
// buffers must cover the picture.
//
// The passes run watched as RunPassesWatched runs them. Returns 0 when the
// window was rendered; the watch's answer when it stopped the render (`out`
// is then untouched); -1 when the window is not inside the picture or the
// work buffers are too small.
int32_t RenderFinalWindow(FilterRun& run, const PictureWindow& window, uint8_t* out, int32_t outStride,
                          int32_t watchEveryMs, RenderWatch watch, void* context);
