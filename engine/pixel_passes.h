// The six per-pixel pass bodies of the reference engine and ProcessPixel,
// which dispatches them. Each body works on the pixel (run.currentRow,
// run.currentColumn) of the run's target and the work buffers (layout in
// work_buffers.h); every pass runs over the whole image, in row-major order,
// before the next begins.
//
//   0  copy source to destination; while stale, soften into SoftBuffer
//   1  horizontal blur of SoftBuffer into ColourBuffer (transposed bytes)
//   2  vertical blur into AnalysisBuffer (bytes)
//   3  sharpen against the blur; ColourBuffer and the two luminance shares
//   4  direction analysis into AnalysisBuffer (hue, saturation, strength)
//   5  colour, brightness curve, Mix and mask into the destination
//
// Passes 1 to 4 run only while the kernel is stale. Border: pass 1 reads
// the row's pixels within the blur table's reach, pass 2 the column's, pass 4
// up to N - 1 rows and columns around the pixel, all clamped or skipped at
// the image's edges.
#pragma once

#include <cstdint>

struct FilterRun;

void Pass0CopyAndSoften(FilterRun& run);
void Pass1BlurRows(FilterRun& run);
void Pass2BlurColumns(FilterRun& run);
void Pass3Sharpen(FilterRun& run);
void Pass4Analyse(FilterRun& run);
void Pass5Colour(FilterRun& run);

// Runs pass run.currentPass for one pixel: pass 0 always; nothing else
// while the dialog's Preview switch is off; passes 1 to 4 only while the
// kernel is stale; pass 5 always. Passes beyond 5 do nothing.
void ProcessPixel(FilterRun& run);
