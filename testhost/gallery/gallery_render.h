// The preview renderer the gallery gives its pane: the real effect on the
// reduced picture, with the controls' values, stepping the progress strip
// and leaving the render time for the meter.
#pragma once

#include <cstdint>

struct FilterRun;

int16_t GalleryRender(FilterRun& run);
