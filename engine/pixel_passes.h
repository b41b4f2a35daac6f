// The six per-pixel pass bodies of the reference engine and ProcessPixel,
// which dispatches them. Each body works on the pixel (run.currentRow,
// run.currentColumn) of the run's target and the work buffers (layout in
// work_buffers.h); every pass runs over the whole image, in row-major order,
// before the next begins (the passes' names: render_pass.h).
//
//   CopyPass         copy source to destination; while stale, soften into
//                    the soft buffer
//   BlurRowsPass     horizontal blur of the soft copy into the colour buffer
//                    (transposed bytes)
//   BlurColumnsPass  vertical blur into the analysis buffer (bytes)
//   SharpenPass      sharpen against the blur; the colour buffer and the two
//                    luminance shares
//   AnalysisPass     direction analysis into the analysis buffer (hue,
//                    saturation, strength)
//   ColourPass       colour, brightness curve, Mix and mask into the
//                    destination
//
// The passes between the copy and the colouring run only while the kernel
// is stale. Border: pass 1 reads
// the row's pixels within the blur table's reach, pass 2 the column's, pass 4
// up to N - 1 rows and columns around the pixel, all clamped or skipped at
// the image's edges.
#pragma once

#include <cstdint>

#include "engine/render_pass.h"

struct FilterRun;

void Pass0CopyAndSoften(FilterRun& run);
void Pass1BlurRows(FilterRun& run);
void Pass2BlurColumns(FilterRun& run);
void Pass3Sharpen(FilterRun& run);
void Pass4Analyse(FilterRun& run);
void Pass5Colour(FilterRun& run);

// Runs pass run.currentPass for one pixel: the copy always; nothing else
// while the dialog's Preview switch is off; the passes up to the analysis
// only while the kernel is stale; the colouring always. Passes beyond it do
// nothing.
void ProcessPixel(FilterRun& run);
