#include "bench/photo_source.h"

#include <cstdlib>

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t salt) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Value noise on a 3-pixel lattice, -16..15: detail about the size of hairs
// and pores, which the enlargement smoothed away.
int Detail(int x, int y, int channel) {
    const int cell = 3;
    const int gx = x / cell, gy = y / cell, fx = x % cell, fy = y % cell;
    auto at = [&](int ix, int iy) { return int(Hash(uint32_t(ix), uint32_t(iy), 17) & 31) - 16; };
    const int top = at(gx, gy) * (cell - fx) + at(gx + 1, gy) * fx;
    const int bottom = at(gx, gy + 1) * (cell - fx) + at(gx + 1, gy + 1) * fx;
    // Mostly luminance, a little colour.
    const int tint = channel == 1 ? 0 : channel == 0 ? 1 : -1;
    return (top * (cell - fy) + bottom * fy) / (cell * cell) + tint;
}

}  // namespace

bool MakePhotoLikePicture(const Image& sample, int width, int height, Image& picture) {
    picture.width = width;
    picture.height = height;
    picture.channels = 3;
    picture.pixels.reset(static_cast<uint8_t*>(std::malloc(size_t(width) * height * 3)));
    if (!picture.pixels) return false;

    const int sw = sample.width, sh = sample.height, sc = sample.channels;
    for (int y = 0; y < height; ++y) {
        // Source position in 1/256 pixels, pixel centres aligned.
        const int64_t syFixed = (int64_t(2 * y + 1) * sh * 128) / height - 128;
        const int sy0 = syFixed < 0 ? 0 : int(syFixed >> 8);
        const int sy1 = sy0 + 1 < sh ? sy0 + 1 : sh - 1;
        const int wy = syFixed < 0 ? 0 : int(syFixed & 255);
        uint8_t* row = picture.pixels.get() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const int64_t sxFixed = (int64_t(2 * x + 1) * sw * 128) / width - 128;
            const int sx0 = sxFixed < 0 ? 0 : int(sxFixed >> 8);
            const int sx1 = sx0 + 1 < sw ? sx0 + 1 : sw - 1;
            const int wx = sxFixed < 0 ? 0 : int(sxFixed & 255);
            const uint8_t* p00 = sample.pixels.get() + (size_t(sy0) * sw + sx0) * sc;
            const uint8_t* p01 = sample.pixels.get() + (size_t(sy0) * sw + sx1) * sc;
            const uint8_t* p10 = sample.pixels.get() + (size_t(sy1) * sw + sx0) * sc;
            const uint8_t* p11 = sample.pixels.get() + (size_t(sy1) * sw + sx1) * sc;
            const int grain = int(Hash(uint32_t(x), uint32_t(y), 3) % 13) - 6;
            for (int c = 0; c < 3; ++c) {
                const int top = p00[c] * (256 - wx) + p01[c] * wx;
                const int bottom = p10[c] * (256 - wx) + p11[c] * wx;
                int v = (top * (256 - wy) + bottom * wy) >> 16;
                v += grain + Detail(x, y, c);
                row[x * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return true;
}
