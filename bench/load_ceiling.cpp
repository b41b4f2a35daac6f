#include "bench/load_ceiling.h"

#include <immintrin.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/render_setup.h"

namespace {

constexpr int kBlockRows = 4;
constexpr int kBlockColumns = 16;
constexpr int kTileRows = 32;
constexpr int kTileColumns = 368;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Rays {
    int32_t directions = 0, ringPairs = 0, reach = 0;
    std::vector<intptr_t> offsets;  // per direction, 2 * ringPairs element offsets
};

// What the analysis's block loop loads, with nothing done to it beyond an OR
// that keeps the loads alive. Returns the number of 32-byte loads.
__attribute__((target("avx2"))) int64_t LoadBlock(const int16_t* plus, const int16_t* minus, intptr_t stride,
                                                  const Rays& rays, __m256i* sink) {
    const int16_t* ahead[kBlockRows];
    const int16_t* behind[kBlockRows];
    for (int v = 0; v < kBlockRows; ++v) {
        ahead[v] = plus + v * stride;
        behind[v] = minus + v * stride;
    }
    for (int32_t j = 0; j < rays.directions; ++j) {
        const intptr_t* offset = rays.offsets.data() + intptr_t(j) * 2 * rays.ringPairs;
        __m256i lo[kBlockRows], hi[kBlockRows];
        for (int v = 0; v < kBlockRows; ++v) lo[v] = hi[v] = _mm256_setzero_si256();
        for (int32_t p = 0; p < rays.ringPairs; ++p) {
            const intptr_t o0 = offset[2 * p], o1 = offset[2 * p + 1];
            for (int v = 0; v < kBlockRows; ++v) {
                const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ahead[v] + o0));
                const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(behind[v] - o0));
                const __m256i f1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ahead[v] + o1));
                const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(behind[v] - o1));
                lo[v] = _mm256_or_si256(lo[v], _mm256_or_si256(f0, b0));
                hi[v] = _mm256_or_si256(hi[v], _mm256_or_si256(f1, b1));
            }
        }
        for (int v = 0; v < kBlockRows; ++v) *sink = _mm256_xor_si256(*sink, _mm256_or_si256(lo[v], hi[v]));
    }
    return int64_t(rays.directions) * rays.ringPairs * kBlockRows * 4;
}

struct Job {
    const int16_t* plus;
    const int16_t* minus;
    int32_t width, top, left, strips, tiles;
    const Rays* rays;
};

// Takes tiles until none is left; returns the loads done.
__attribute__((target("avx2"))) int64_t LoadTiles(const Job& job, std::atomic<int32_t>& next) {
    __m256i sink = _mm256_setzero_si256();
    int64_t done = 0;
    for (int32_t t = next++; t < job.tiles; t = next++) {
        const int32_t r0 = job.top + (t / job.strips) * kTileRows, c0 = job.left + (t % job.strips) * kTileColumns;
        for (int32_t r = r0; r < r0 + kTileRows; r += kBlockRows) {
            for (int32_t c = c0; c < c0 + kTileColumns; c += kBlockColumns) {
                const intptr_t at = intptr_t(r) * job.width + c;
                done += LoadBlock(job.plus + at, job.minus + at, job.width, *job.rays, &sink);
            }
        }
    }
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sink);
    return done + (lanes[0] == 12345);  // keeps the loads from being dropped
}

}  // namespace

LoadCeiling MeasureLoadCeiling(const DirectionKernel& kernel, int32_t width, int32_t height, int32_t threads) {
    LoadCeiling result;
    if (!__builtin_cpu_supports("avx2") || threads < 1) return result;
    Rays rays;
    rays.directions = kernel.directionCount;
    if (rays.directions < 1 || kernel.entryCount < rays.directions) return result;
    const int32_t rings = kernel.entryCount / rays.directions;
    rays.ringPairs = (rings + 1) / 2;
    rays.offsets.resize(size_t(rays.directions) * 2 * rays.ringPairs);
    for (int32_t j = 0; j < rays.directions; ++j) {
        for (int32_t k = 0; k < 2 * rays.ringPairs; ++k) {
            const int32_t e = (k < rings ? k : rings - 1) * rays.directions + j;
            const int32_t dr = kernel.rowOffset[e], dc = kernel.columnOffset[e];
            rays.offsets[size_t(j) * 2 * rays.ringPairs + k] = intptr_t(dr) * width + dc;
            rays.reach = std::max(rays.reach, std::max(std::abs(dr), std::abs(dc)));
        }
    }
    // The interior, where the analysis reads the work buffers directly; a
    // band of it keeps the measurement short.
    const int32_t top = rays.reach, left = rays.reach;
    const int32_t columns = (width - 2 * rays.reach - kBlockColumns) / kBlockColumns * kBlockColumns;
    const int32_t rows = std::min(height - 2 * rays.reach - kBlockRows, 256) / kTileRows * kTileRows;
    if (columns < kTileColumns || rows < kTileRows) return result;
    std::vector<int16_t> plus(size_t(width) * height, 1), minus(size_t(width) * height, 2);

    const int32_t strips = columns / kTileColumns;
    const int32_t tiles = strips * (rows / kTileRows);
    const Job job{plus.data(), minus.data(), width, top, left, strips, tiles, &rays};
    // The fastest of three runs, by the clock and by processor time each:
    // the first warms the caches, and a busy machine slows some runs.
    for (int run = 0; run < 3; ++run) {
        std::atomic<int32_t> next{0};
        std::atomic<int64_t> loads{0};
        auto work = [&] { loads += LoadTiles(job, next); };
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> helpers;
        for (int32_t i = 1; i < threads; ++i) helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers) helper.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuSeconds = ProcessCpuSeconds() - cpuStart;
        result.measured = true;
        result.loadsPerSecond = std::max(result.loadsPerSecond, double(loads.load()) / seconds);
        if (cpuSeconds > 0) result.macsPerCpuSecond = std::max(result.macsPerCpuSecond, double(loads.load()) * 8 / cpuSeconds);
    }
    result.macsPerSecond = result.loadsPerSecond * 8;
    return result;
}
