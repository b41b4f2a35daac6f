// The five work buffers of the engine: one render's intermediate results. A
// render context (render_context.h) holds them; the plug-in's module
// allocates its context's set at Start and releases it at Finish, and a
// preview uses their first part for its reduced image.
//
// Layout, for an image of W columns and H rows, idx = row * W + col:
//
//   colour     int16 x 3 per pixel (6 bytes). Two lives:
//              - pass 1 -> pass 2: its first 3n BYTES, 3 bytes per pixel,
//                column-major (byte (col * H + row) * 3 + channel): the
//                horizontally blurred soft copy.
//              - pass 3 -> pass 4: int16 [idx * 3 + channel], the
//                sharpened colour times 16 (0..4080).
//   analysis   int16 x 3 per pixel (6 bytes). Two lives:
//              - pass 2 -> pass 3: its first 3n BYTES, 3 bytes per pixel,
//                row-major (byte idx * 3 + channel): the fully blurred soft
//                copy.
//              - pass 4 -> pass 5 (and later non-stale renders): int16
//                [idx * 3 + 0..2] = hue, saturation, strength.
//   plusLuma   int16 per pixel: forward share of the luminance (pass 3 ->
//              pass 4).
//   minusLuma  int16 per pixel: backward share of the luminance (pass 3 ->
//              pass 4).
//   soft       uint8 x 3 per pixel, row-major: the source with compressed
//              saturation (pass 0 -> passes 1 and 3).
//
// Only pass 4's analysis triples outlive a render: cheap renders (only
// passes 0 and 5) read them. Any other engine must leave identical contents
// wherever a later pass, or a later cheap render, reads them.
#pragma once

#include <cstdint>

struct WorkBuffers {
    int16_t* colour = nullptr;
    int16_t* analysis = nullptr;
    int16_t* plusLuma = nullptr;
    int16_t* minusLuma = nullptr;
    uint8_t* soft = nullptr;
    // Pixels each buffer holds; 0 when there are none.
    int64_t capacity = 0;
    // Allocated by AllocateWorkBuffers (and freed by ReleaseWorkBuffers),
    // rather than a view into a set another context owns.
    bool owned = false;

    uint8_t* ColourBytes() const { return reinterpret_cast<uint8_t*>(colour); }
    uint8_t* AnalysisBytes() const { return reinterpret_cast<uint8_t*>(analysis); }
};

// Allocates the five buffers, in the order above, for pixelCount pixels,
// releasing any earlier set first. On failure (no memory, or a size this
// process cannot address) releases what it obtained and returns false.
bool AllocateWorkBuffers(WorkBuffers& buffers, int64_t pixelCount);
// Frees the five buffers when they are owned; a view is only emptied.
void ReleaseWorkBuffers(WorkBuffers& buffers);
// The buffers of `whole` from pixel `pixels` on, as a view that does not own
// them (empty when `pixels` is beyond the capacity).
WorkBuffers WorkBuffersPast(const WorkBuffers& whole, int64_t pixels);

// For tests: the next AllocateWorkBuffers finds no memory for buffer `index`
// (0 colour ... 4 soft, the order above); -1 fails none. That call clears it.
void FailWorkBufferAllocationForTest(int index);
