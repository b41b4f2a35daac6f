// The fast engine's kernels for AVX2. Compiled with AVX2 enabled: nothing in
// this file may run before the dispatcher has seen the processor's AVX2
// (fast_engine.cpp), so it offers only a constant table.
#include <immintrin.h>
#include <math.h>

#include <cstdint>

#include "engine/colour_model.h"
#include "engine/fast/simd_kernels.h"

#define TORQUEL_SIMD_AVX2 1

namespace {

#include "engine/fast/simd_vector_avx2.h"

// The x86 build has eight vector registers. The native tests compile this
// file a second time as the x86 build does (simd_avx2_x86_form.cpp), since
// the x86 programs run only under an emulator that lacks sound AVX2.
#if defined(__x86_64__) && !defined(TORQUEL_AVX2_X86_FORM)
constexpr int kAnalysisVectors = 4;
#else
constexpr int kAnalysisVectors = 2;
#endif

#include "engine/fast/simd_kernels.inc"

}  // namespace

#if defined(TORQUEL_AVX2_X86_FORM)
extern const FastKernels Avx2X86FormKernelTable = {
    "avx2 (x86 form)", kAnalysisVectors, kL16, kColourOverread, SoftenRow, BlurLine, DivideToBytes, SharpenRow, ColourRow, AnalysisScratch, AnalyseTile,
};
#else
extern const FastKernels Avx2KernelTable = {
    "avx2", kAnalysisVectors, kL16, kColourOverread, SoftenRow, BlurLine, DivideToBytes, SharpenRow, ColourRow, AnalysisScratch, AnalyseTile,
};
#endif
