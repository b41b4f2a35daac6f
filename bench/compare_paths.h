// The benchmark's side-by-side mode: the reference engine and each path of
// the fast engine render the same pictures in one run, and a table shows per
// path the time of every pass, megapixels per second, the analysis's
// multiply-accumulates per second, the speed-up over the reference, peak
// memory and whether the output is byte for byte the reference's.
#pragma once

#include <string>

#include "cli/image_io.h"

struct CompareOptions {
    std::string sizes = "sample,2mp,12mp,dialog";  // any of sample, 2mp, 12mp, dialog
    std::string paths = "reference,sse2,avx2,avx512";
    int threads = 0;        // 0: one per processor
    int dialogRepeats = 20; // renders timed for the dialog case
    // Pictures above this many pixels time the reference on a band of
    // full-width rows and extrapolate (its 12-megapixel render takes minutes).
    long long referenceBandAbove = 3000000;
};

// Runs the comparison on the sample photo and photo-like pictures made from
// it; returns 0, or 1 when a path's output differs from the reference's.
int RunComparison(const Image& sample, const CompareOptions& options);
