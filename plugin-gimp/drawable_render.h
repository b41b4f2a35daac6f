// The final render of a GIMP drawable, as an editor renders with the
// filter module: the selection's bounding box within the drawable is the
// picture the engine is handed (its size sets the effect's scale), at 8
// bits per channel in the drawable's own colour space, with the selection
// over that box as the mask; the result is written back in the drawable's
// format with its alpha untouched, as one undo step. In a deeper drawable
// every sample the render left as its 8-bit input had it keeps its own
// value.
#pragma once

#include <libgimp/gimp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/parameters.h"

// The part of the drawable a render covers, in drawable coordinates.
struct DrawableArea {
    gint x = 0;
    gint y = 0;
    gint width = 0;
    gint height = 0;
    // A selection exists: its values over the area are the mask.
    bool masked = false;
};

// False when the selection does not touch the drawable (nothing to do).
bool FindRenderArea(gint32 image, gint32 drawable, DrawableArea& area);

// Why the drawable cannot take a render, in one line, or empty when it can
// (then `area` is the part the render covers): not a drawable of `image`,
// a layer group, pixels locked (its own or a group's above it), not RGB,
// no part inside the selection, or larger than the engine takes.
std::string RenderRefusal(gint32 image, gint32 drawable, DrawableArea& area);

// The area's pixels as the engine takes them: `planes` (3, or 4 with alpha)
// bytes a pixel in R'G'B'(A) of the drawable's colour space, rows packed;
// and the selection's bytes over the area when it is masked.
struct AreaPixels {
    int planes = 3;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> mask;
};
void ReadAreaPixels(gint32 image, gint32 drawable, const DrawableArea& area, AreaPixels& out);

// Renders the drawable with `values`, reporting progress in GIMP's progress
// bar. False with a one-line reason, the image untouched, when the render
// cannot run or GIMP does not take its result: true means the layer changed.
bool RenderDrawable(gint32 image, gint32 drawable, const int32_t values[kParameterCount],
                    std::string& error);
