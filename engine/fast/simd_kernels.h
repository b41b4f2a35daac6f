// The row and tile kernels of the fast engine, compiled once per instruction
// set (simd_sse2.cpp, simd_avx2.cpp, simd_avx512.cpp, each with its own
// target flags) and reached only through a FastKernels table chosen at run
// time (fast_engine.cpp). Nothing here allocates, locks or touches module
// state: every kernel works on the pointers and strides it is given.
//
// Every kernel computes exactly the integer steps of the reference passes
// (pixel_passes.cpp, direction_analysis.cpp): the same truncating divisions,
// the same clamps, the same order of floating-point operations, so that its
// bytes are the reference's bytes.
#pragma once

#include <cstdint>

// Pass 0 for one row: soften `count` source pixels (bytesPerPixel apart,
// channels 0..2 used) into 3-byte pixels of `soft`.
using SoftenRowKernel = void (*)(const uint8_t* source, int32_t bytesPerPixel, int32_t count,
                                 uint8_t* soft);

// One line of the separable blur, on 3-byte pixels. `line` points at byte 0
// of the line and must be readable from 3 * reach bytes before its first to
// 3 * reach + 128 bytes after its last output byte, the bytes beyond the
// line's ends being zero (a skipped tap then adds nothing). For output
// pixels [first, last) of the line writes, to sums[3 * (pixel - first) + k]:
//   w[0] * line[3 * pixel + k] + sum over d = 1..reach of
//   w[d] * (line[3 * (pixel + d) + k] + line[3 * (pixel - d) + k]).
// `sums` has room for 64 further values.
using BlurLineKernel = void (*)(const uint8_t* line, int32_t first, int32_t last,
                                const int16_t* weights, int32_t reach, int32_t* sums);

// Truncating division of count sums by one divisor (1 + the weights used),
// written as bytes. Quotients are 0..255.
using DivideToBytesKernel = void (*)(const int32_t* sums, int32_t count, int32_t divisor,
                                     uint8_t* out);

// Pass 3 for `count` pixels: soft and blurred 3-byte pixels in, the
// sharpened colour times 16 (3 x int16), and the two luminance shares out.
struct SharpenSettings {
    int32_t sharpness;
    int32_t mode;  // 0 follows bright lines, anything else dark ones
    int32_t angle;
};
using SharpenRowKernel = void (*)(const uint8_t* soft, const uint8_t* blurred, int32_t count,
                                  const SharpenSettings& settings, int16_t* colour, int16_t* plus,
                                  int16_t* minus);

// Pass 5 for `count` pixels of a row.
struct ColourSettings {
    int32_t saturation;
    int32_t mix;
    int32_t strengthMax;
    // BrightnessCurve[x] / 16 limited to 0..255, for x = 0..4095.
    const int32_t* toneTable;
};
// mask may be null. Writes channels 0..2 (and copies byte 3 when
// bytesPerPixel > 3) of each destination pixel.
using ColourRowKernel = void (*)(const uint8_t* source, uint8_t* destination, int32_t bytesPerPixel,
                                 const int16_t* analysis, const uint8_t* mask, int32_t count,
                                 const ColourSettings& settings);

// The direction analysis of a tile of pixels (pass 4).
//
// The luminance shares and the colours are read through views: for the
// tile's pixel (row, col) the luminance shares are at plus[row * lumaStride +
// col] and minus[...], and the colour (3 int16 channels, 12-bit scale) at
// byte colourBytes + row * colourRowBytes + col * 6. The views are read for
// whole blocks (FastKernels::blockRows rows of blockColumns pixels): the
// tile's height and width rounded up to a block, the width plus
// FastKernels::blockOverread pixels, each widened by the samples' reach, must
// be readable. A view is either the work buffers themselves (where every sample
// of the tile lies inside the image) or a scratch copy with the edge pixels
// repeated outwards, which is what the clamped sample coordinates read.
struct AnalysisTile {
    const int16_t* plus;
    const int16_t* minus;
    int32_t lumaStride;
    const uint8_t* colourBytes;
    int32_t colourRowBytes;
    int32_t rows;
    int32_t columns;
    // Output: AnalysisBuffer triples for the tile's pixel (row, col) at
    // analysis + row * analysisStride + col * 3.
    int16_t* analysis;
    int32_t analysisStride;
};

struct AnalysisKernelTables {
    int32_t directions;  // D: 32 or 64
    // The first rings may all sample the pixel itself, in every direction:
    // their share, the same for every direction, is formed once with the
    // sum of their weights (0: none such). The tables below hold the rings
    // after them.
    int32_t centreWeight;
    int32_t ringPairs;   // the rings after the centre ones, rounded up to even, halved
    // Per direction j, per ring k (k < 2 * ringPairs): the luminance sample
    // offset in elements at [j * 2 * ringPairs + k], the colour offset in
    // bytes likewise. An odd ring count is padded with a copy of the last
    // ring's offsets and weight 0.
    const int32_t* lumaOffsets;
    const int32_t* colourOffsets;
    // Per ring pair: weight[2p] in the low 16 bits, weight[2p + 1] in the
    // high 16 bits.
    const int32_t* weightPairs;
    int32_t colourWeightSum;  // sum of all the ring weights, at least 1
    int32_t inverted;         // the kernel's inverted flag
};

// Scratch the analysis needs per thread, in bytes, for tiles of up to
// maxColumns columns.
using AnalysisScratchBytes = int64_t (*)(int32_t maxColumns);
// Analyses every pixel of the tile; returns the largest strength found (0
// for an empty tile). scratch: AnalysisScratchBytes bytes, 64-byte aligned.
using AnalyseTileKernel = int32_t (*)(const AnalysisTile& tile, const AnalysisKernelTables& tables,
                                      void* scratch);

struct FastKernels {
    const char* name;
    // The rows and columns of pixels one block of the analysis covers.
    int32_t blockRows;
    int32_t blockColumns;
    // Pixels beyond a block row's last that the colour loads may read.
    int32_t blockOverread;
    SoftenRowKernel softenRow;
    BlurLineKernel blurLine;
    DivideToBytesKernel divideToBytes;
    SharpenRowKernel sharpenRow;
    ColourRowKernel colourRow;
    AnalysisScratchBytes analysisScratchBytes;
    AnalyseTileKernel analyseTile;
};

// The kernels of each instruction set, as constant tables: choosing one runs
// no code compiled for a wider set. The caller checks the processor first
// (cpu_features.h).
extern const FastKernels Sse2KernelTable;
extern const FastKernels Avx2KernelTable;
extern const FastKernels Avx512KernelTable;
// The x86 build's form of the AVX2 kernels, linked into the native tests
// only (simd_avx2_x86_form.cpp).
extern const FastKernels Avx2X86FormKernelTable;
