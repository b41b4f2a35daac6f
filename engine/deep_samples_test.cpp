#include "engine/deep_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(DeepSamples, RoundingBothWaysOnBothScales) {
    struct Case {
        int32_t max;
        uint32_t deep;
        uint8_t reduced;
    };
    const Case reductions[] = {
        {kHostDeepMax, 0, 0},       {kHostDeepMax, 64, 0},      {kHostDeepMax, 65, 1},
        {kHostDeepMax, 16384, 128}, {kHostDeepMax, 32703, 254}, {kHostDeepMax, 32704, 255},
        {kHostDeepMax, 32768, 255}, {kHostDeepMax, 65535, 255},  // beyond the host's range
        {kFileDeepMax, 128, 0},     {kFileDeepMax, 129, 1},     {kFileDeepMax, 32767, 127},
        {kFileDeepMax, 32768, 128}, {kFileDeepMax, 65535, 255},
    };
    for (const Case& c : reductions)
        EXPECT_EQ(ReduceDeepSample(c.deep, c.max), c.reduced) << c.deep << " of " << c.max;

    const Case expansions[] = {
        {kHostDeepMax, 0, 0},      {kHostDeepMax, 129, 1},     {kHostDeepMax, 16448, 128},
        {kHostDeepMax, 32768, 255}, {kFileDeepMax, 257, 1},    {kFileDeepMax, 65535, 255},
    };
    for (const Case& c : expansions)
        EXPECT_EQ(ExpandToDeep(c.reduced, c.max), c.deep) << int(c.reduced) << " of " << c.max;

    // Every 8-bit value survives the round trip on both scales.
    for (int32_t max : {kHostDeepMax, kFileDeepMax})
        for (int r = 0; r < 256; ++r) ASSERT_EQ(ReduceDeepSample(ExpandToDeep(uint8_t(r), max), max), r);
}

std::vector<uint8_t> DeepRows(const std::vector<uint16_t>& samples, int32_t perRow, int64_t rowBytes) {
    std::vector<uint8_t> rows(size_t(rowBytes) * (samples.size() / size_t(perRow)), 0xCD);
    for (size_t i = 0; i < samples.size(); ++i)
        std::memcpy(&rows[(i / size_t(perRow)) * size_t(rowBytes) + (i % size_t(perRow)) * 2], &samples[i], 2);
    return rows;
}

uint16_t DeepAt(const std::vector<uint8_t>& rows, int64_t rowBytes, int32_t perRow, size_t i) {
    uint16_t v;
    std::memcpy(&v, &rows[(i / size_t(perRow)) * size_t(rowBytes) + (i % size_t(perRow)) * 2], 2);
    return v;
}

// Two rows of five samples, odd strides (samples on odd addresses): the
// reduction, then a result that changes some samples and leaves others at
// their rounded input, written back beside the source and into the
// destination's own memory.
TEST(DeepSamples, WriteBackKeepsWhatTheEffectLeft) {
    const int32_t perRow = 5;
    const std::vector<uint16_t> source = {0, 100, 16384, 32703, 32768, 65, 12345, 20000, 129, 31000};
    const int64_t sourceRowBytes = 13, resultRowBytes = 7, destinationRowBytes = 15;
    const std::vector<uint8_t> deep = DeepRows(source, perRow, sourceRowBytes);

    std::vector<uint8_t> reduced(size_t(resultRowBytes) * 2, 0xEE);
    ReduceDeepRows(deep.data(), sourceRowBytes, reduced.data(), resultRowBytes, perRow, 2, kHostDeepMax);
    const uint8_t rounded[10] = {0, 1, 128, 254, 255, 1, 96, 156, 1, 241};
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(reduced[(i / 5) * 7 + i % 5], rounded[i]) << i;
    EXPECT_EQ(reduced[5], 0xEE);  // past the row

    // Samples 1, 3, 6 and 9 change; the others come back as they went in.
    std::vector<uint8_t> result = reduced;
    result[1] = 2;
    result[3] = 255;
    result[7 + 1] = 95;
    result[7 + 4] = 0;
    const uint16_t expected[10] = {0, 257, 16384, 32768, 32768, 65, 12208, 20000, 129, 0};

    std::vector<uint8_t> beside(size_t(destinationRowBytes) * 2, 0);
    WriteBackDeepRows(deep.data(), sourceRowBytes, result.data(), resultRowBytes, beside.data(),
                      destinationRowBytes, perRow, 2, kHostDeepMax);
    std::vector<uint8_t> inPlace(size_t(destinationRowBytes) * 2, 0xAB);
    for (int y = 0; y < 2; ++y) std::memcpy(&inPlace[size_t(y) * 15], &result[size_t(y) * 7], 5);
    WriteBackDeepRows(deep.data(), sourceRowBytes, inPlace.data(), destinationRowBytes, inPlace.data(),
                      destinationRowBytes, perRow, 2, kHostDeepMax);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(DeepAt(beside, destinationRowBytes, perRow, i), expected[i]) << i;
        EXPECT_EQ(DeepAt(inPlace, destinationRowBytes, perRow, i), expected[i]) << i;
    }
    EXPECT_EQ(inPlace[14], 0xAB);  // the destination's padding is left alone
}

}  // namespace
