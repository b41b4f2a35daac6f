// Pictures deeper than 8 bits around the 8-bit engine. A deep picture is
// rendered as the 8-bit picture it rounds to, and the 8-bit result is written
// back at the deep scale; every sample the effect left at its rounded input
// (outside the selection, at Mix 0, the fourth plane) keeps its own deep
// value, so nothing the effect leaves alone loses precision.
//
// Deep samples are 16-bit, native byte order, on one of two scales: a host's
// 16-bit documents run 0..32768, 16-bit picture files 0..65535. Rows are
// addressed in bytes, as hosts and decoders lay them out.
#pragma once

#include <cstdint>

constexpr int32_t kHostDeepMax = 32768;
constexpr int32_t kFileDeepMax = 65535;

// The nearest 8-bit value, (v * 255 + max / 2) / max; values above `max`
// count as `max`.
uint8_t ReduceDeepSample(uint32_t v, int32_t max);
// An 8-bit value at the deep scale, (r * max + 127) / 255 (r * 257 on
// 0..65535).
uint16_t ExpandToDeep(uint8_t r, int32_t max);

// Rounds `rows` rows of `samplesPerRow` deep samples to 8 bits.
void ReduceDeepRows(const uint8_t* deep, int64_t deepRowBytes, uint8_t* reduced, int64_t reducedRowBytes,
                    int32_t samplesPerRow, int32_t rows, int32_t max);

// Writes the deep result of an 8-bit render: each sample is the 8-bit
// result expanded, except where the result equals the deep source's rounded
// value, which keeps the deep source's own. `result` may lie at the start
// of the destination's own rows (an 8-bit render into the deep output
// buffer's memory, rows destinationRowBytes apart): each row is written from
// its end, so no result byte is overwritten before it is read.
void WriteBackDeepRows(const uint8_t* deepSource, int64_t sourceRowBytes, const uint8_t* result,
                       int64_t resultRowBytes, uint8_t* deepDestination, int64_t destinationRowBytes,
                       int32_t samplesPerRow, int32_t rows, int32_t max);
