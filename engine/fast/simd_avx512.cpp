// The fast engine's kernels for AVX-512 (F, BW, VL and VNNI). Compiled with
// those sets enabled: nothing in this file may run before the dispatcher has
// seen them on the processor (fast_engine.cpp), so it offers only a constant
// table.

// GCC 12 takes the intrinsics' deliberately undefined pass-through operands
// for uninitialised variables.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include <immintrin.h>
#include <math.h>

#include <cstdint>

#include "engine/colour_model.h"
#include "engine/fast/simd_kernels.h"

#define TORQUEL_SIMD_AVX512 1

namespace {

#include "engine/fast/simd_vector_avx512.h"

#if defined(__x86_64__)
constexpr int kAnalysisVectors = 4;
#else
constexpr int kAnalysisVectors = 2;
#endif

#include "engine/fast/simd_kernels.inc"

}  // namespace

extern const FastKernels Avx512KernelTable = {
    "avx512", kAnalysisVectors, kL16, kColourOverread, SoftenRow, BlurLine, DivideToBytes, SharpenRow, ColourRow, AnalysisScratch, AnalyseTile,
};
