// The analysis's load-bound ceiling on this machine: the rate at which the
// processor performs just the loads of the AVX2 analysis (two 16-pixel
// vectors per ring and direction for a block row of 16 pixels), over the
// same image size, sample offsets, block shape and thread count, with the
// multiply-adds left out. Every 32-byte load feeds 8 multiply-accumulates,
// so the ceiling in multiply-accumulates per second is 8 times the loads.
#pragma once

#include <cstdint>

#include "engine/render_setup.h"

struct LoadCeiling {
    bool measured = false;
    double loadsPerSecond = 0;
    double macsPerSecond = 0;
    // The same per second of processor time, all threads together.
    double macsPerCpuSecond = 0;
};

// Times the loads of a DirectionKernel's rays (render_setup.h) over a
// width x height image on `threads` threads; not measured without AVX2 or a
// kernel.
LoadCeiling MeasureLoadCeiling(const DirectionKernel& kernel, int32_t width, int32_t height, int32_t threads);
