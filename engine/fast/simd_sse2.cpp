// The fast engine's kernels for SSE2, which every processor the plug-in runs
// on has. The x86 build has eight vector registers, so its analysis blocks
// are half as wide.
#include <emmintrin.h>
#include <math.h>

#include <cstdint>

#include "engine/colour_model.h"
#include "engine/fast/simd_kernels.h"

#define TORQUEL_SIMD_SSE2 1

namespace {

#include "engine/fast/simd_vector_sse2.h"

#if defined(__x86_64__)
constexpr int kAnalysisVectors = 4;
#else
constexpr int kAnalysisVectors = 2;
#endif

#include "engine/fast/simd_kernels.inc"

}  // namespace

extern const FastKernels Sse2KernelTable = {
    "sse2", kAnalysisVectors, kL16, kColourOverread, SoftenRow, BlurLine, DivideToBytes, SharpenRow, ColourRow, AnalysisScratch, AnalyseTile,
};
