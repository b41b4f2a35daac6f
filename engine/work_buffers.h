// The five work buffers of the engine, allocated by the entry point at Start
// and released at Finish. They hold one render's intermediate results; a
// preview uses their first part for its reduced image.
//
// Layout, for an image of W columns and H rows, idx = row * W + col:
//
//   ColourBuffer    int16 x 3 per pixel (6 bytes). Two lives:
//                   - pass 1 -> pass 2: its first 3n BYTES, 3 bytes per pixel,
//                     column-major (byte (col * H + row) * 3 + channel): the
//                     horizontally blurred SoftBuffer.
//                   - pass 3 -> pass 4: int16 [idx * 3 + channel], the
//                     sharpened colour times 16 (0..4080).
//   AnalysisBuffer  int16 x 3 per pixel (6 bytes). Two lives:
//                   - pass 2 -> pass 3: its first 3n BYTES, 3 bytes per pixel,
//                     row-major (byte idx * 3 + channel): the fully blurred
//                     SoftBuffer.
//                   - pass 4 -> pass 5 (and later non-stale renders): int16
//                     [idx * 3 + 0..2] = hue, saturation, strength.
//   PlusLumaBuffer  int16 per pixel: forward share of the luminance (pass 3
//                   -> pass 4).
//   MinusLumaBuffer int16 per pixel: backward share of the luminance (pass 3
//                   -> pass 4).
//   SoftBuffer      uint8 x 3 per pixel, row-major: the source with compressed
//                   saturation (pass 0 -> passes 1 and 3).
//
// Only pass 4's AnalysisBuffer triples outlive a render: cheap renders (only
// passes 0 and 5) read them. Any other engine must leave identical contents
// wherever a later pass, or a later cheap render, reads them.
#pragma once

#include <cstdint>

extern int16_t* ColourBuffer;
extern int16_t* AnalysisBuffer;
extern int16_t* PlusLumaBuffer;
extern int16_t* MinusLumaBuffer;
extern uint8_t* SoftBuffer;

// Allocates the five buffers, in the order above, for pixelCount pixels,
// releasing any earlier set first. On failure (no memory, or a size this
// process cannot address) releases what it obtained and returns false.
bool AllocateWorkBuffers(int64_t pixelCount);
// Frees the five buffers; harmless when none are held.
void ReleaseWorkBuffers();
// The pixel count the current buffers were allocated for; 0 when none.
int64_t WorkBufferPixelCapacity();

// For tests: the next AllocateWorkBuffers finds no memory for buffer `index`
// (0 ColourBuffer ... 4 SoftBuffer, the order above); -1 fails none. That
// call clears it.
void FailWorkBufferAllocationForTest(int index);
