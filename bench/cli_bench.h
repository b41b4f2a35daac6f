// The benchmark's whole-command mode: `torquel render` timed from file to
// file (decode, render, encode) next to the engine's render of the same
// pixels alone, with peak memory, for a photo as JPEG and as PNG; and a
// batch of pictures through one command next to their renders alone.
#pragma once

#include <string>

#include "cli/image_io.h"

struct CliBenchOptions {
    std::string sizes = "12mp";  // the single pictures: any of 2mp, 12mp
    int batchCount = 20;         // 0: no batch
    std::string batchSize = "2mp";
    // Single pictures: each side is timed this often, alternately, and the
    // fastest run counts (a 2-core machine's background work otherwise
    // decides the overhead).
    int repeats = 3;
};

int RunCliBenchmark(const Image& sample, const CliBenchOptions& options);
