#include "engine/deep_samples.h"

#include <cstring>
#include <vector>

namespace {

// Rows of a host's buffer need not put their samples on even addresses.
uint16_t LoadSample(const uint8_t* row, int64_t i) {
    uint16_t v;
    std::memcpy(&v, row + i * 2, 2);
    return v;
}

void StoreSample(uint8_t* row, int64_t i, uint16_t v) { std::memcpy(row + i * 2, &v, 2); }

// Every 16-bit value's 8-bit rounding: one lookup a sample instead of a
// division.
std::vector<uint8_t> ReductionTable(int32_t max) {
    std::vector<uint8_t> table(65536);
    for (uint32_t v = 0; v < 65536; ++v) table[v] = ReduceDeepSample(v, max);
    return table;
}

}  // namespace

uint8_t ReduceDeepSample(uint32_t v, int32_t max) {
    const uint32_t m = uint32_t(max);
    if (v > m) v = m;
    return uint8_t((v * 255u + m / 2) / m);
}

uint16_t ExpandToDeep(uint8_t r, int32_t max) { return uint16_t((uint32_t(r) * uint32_t(max) + 127u) / 255u); }

void ReduceDeepRows(const uint8_t* deep, int64_t deepRowBytes, uint8_t* reduced, int64_t reducedRowBytes,
                    int32_t samplesPerRow, int32_t rows, int32_t max) {
    const std::vector<uint8_t> table = ReductionTable(max);
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* from = deep + y * deepRowBytes;
        uint8_t* to = reduced + y * reducedRowBytes;
        for (int64_t i = 0; i < samplesPerRow; ++i) to[i] = table[LoadSample(from, i)];
    }
}

void WriteBackDeepRows(const uint8_t* deepSource, int64_t sourceRowBytes, const uint8_t* result,
                       int64_t resultRowBytes, uint8_t* deepDestination, int64_t destinationRowBytes,
                       int32_t samplesPerRow, int32_t rows, int32_t max) {
    const std::vector<uint8_t> table = ReductionTable(max);
    uint16_t expanded[256];
    for (int r = 0; r < 256; ++r) expanded[r] = ExpandToDeep(uint8_t(r), max);
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* source = deepSource + y * sourceRowBytes;
        const uint8_t* rendered = result + y * resultRowBytes;
        uint8_t* to = deepDestination + y * destinationRowBytes;
        for (int64_t i = int64_t(samplesPerRow) - 1; i >= 0; --i) {
            const uint8_t r = rendered[i];
            const uint16_t v = LoadSample(source, i);
            StoreSample(to, i, r == table[v] ? v : expanded[r]);
        }
    }
}
