// The drag benchmark: a 20-step drag of each slider replayed on the
// dialog's preview path, natively, with the median and the worst time per
// render for each slider, and the median processor time of all threads.
//
// Each step changes one value and renders the preview-sized picture the way
// the dialog does (its set-up, the passes handed to the engine's threads
// while the caller watches, the results of unchanged passes kept); every
// step's render completes. `--drag-path=bands` renders the steps as the
// preview did before: bands of 16 rows handed to the engine one by one,
// nothing kept but the analysis.
#pragma once

#include <string>

#include "cli/image_io.h"

struct DragBenchOptions {
    // "dialog" (a 600 x 400 picture) and "12mp" (a 4242 x 2828 picture
    // reduced to the pane as the dialog reduces it).
    std::string sizes = "dialog,12mp";
    int steps = 20;
    int repeats = 3;  // drags per slider; the figures cover all of them
    bool bands = false;
};

int RunDragBenchmark(const Image& sample, const DragBenchOptions& options);
