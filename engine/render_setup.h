// The engine's set-up: the tables every render reads and the state that
// decides whether the expensive analysis must be recomputed.
//
// PrepareRender runs once before every render, preview or final. It builds
// the BlurTable (rebuilt only when the blur size changes), the
// DirectionKernel's rings and sample offsets, and the BrightnessCurve, and
// marks the kernel stale whenever an input of the analysis changed.
//
// All of it lives in the render context (render_context.h) the run points
// at, and is shared by every pass engine: an engine reads these tables and
// flags, it never builds its own.
#pragma once

#include <cstdint>

struct FilterRun;
struct RenderContext;

constexpr int kMaxKernelEntries = 12800;
constexpr int kMaxKernelRings = 200;
constexpr int kBlurTableSize = 1023;
constexpr int kBlurTableCentre = 511;
constexpr int kCurveSize = 4096;

struct DirectionKernel {
    int32_t directionCount = 16;  // D: 32 for the dialog, 64 for the final render
    int32_t colourResult[3] = {};
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t strength = 0;
    int32_t radius = -1;
    double signature = -1.0;
    int32_t width = -1;
    int32_t height = -1;
    // Set whenever an input of the analysis changed; cleared only by the
    // colouring pass, once the analysis has covered the whole image.
    int32_t stale = 1;
    double twist = 0.0;
    int32_t weightThreshold = 0;
    int32_t inverted = 0;  // set by the sharpening pass from Mode
    // Entry k * D + j is direction j on emitted ring k.
    int32_t sampleOffset[kMaxKernelEntries] = {};  // rowOffset * width + columnOffset
    int32_t ringWeight[kMaxKernelRings] = {};     // per emitted ring
    int32_t rowOffset[kMaxKernelEntries] = {};
    int32_t columnOffset[kMaxKernelEntries] = {};
    int32_t entryCount = 0;
    int32_t ringCount = 0;    // N, 3..100
    int32_t radiusThird = 0;  // R3, at least 6
};

struct BlurTable {
    // Index i stands for the offset i - kBlurTableCentre.
    int32_t weight[kBlurTableSize] = {};
    int32_t start = 0;  // first non-zero weight
    int32_t end = 0;    // exclusive: kBlurTableSize - start
    double size = -1.0;
    // The image the blur passes work on.
    int32_t width = 0;
    int32_t height = 0;
};

// The run renders for the dialog (FilterRun::forDialog): 32 directions,
// merged rings, the Preview switch honoured.
bool RenderingForDialog(const FilterRun& run);
// The dialog's Preview switch is off: passes other than the copy do nothing.
bool PreviewSwitchOff(const FilterRun& run);

// Builds everything for the coming render in the run's context from the
// run's parameters, its render scale and its target size; always returns 0.
int PrepareRender(FilterRun& run);
// Remembers the image size for the blur passes and rebuilds the table when
// size differs from the one it was built for.
void PrepareBlur(BlurTable& blur, double size, int32_t width, int32_t height);
// Updates staleness and the derived sizes (R3, N), then rebuilds the rings.
// Expects the kernel's direction count, threshold and twist to be set.
void ConfigureKernel(DirectionKernel& kernel, int32_t radius, double signature, int32_t width, int32_t height);
// Refills the rings and entries for the current D, N, width and threshold.
void BuildDirectionTable(DirectionKernel& kernel, double twist);
// Fills a brightness curve for Brightness 0..100 (50 is the identity).
void BuildBrightnessCurve(int16_t (&curve)[kCurveSize], int32_t brightness);
