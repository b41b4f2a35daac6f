#include "testhost/host/host_document.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <memory>

#include "testhost/host/sixteen_bit_png.h"

namespace {

constexpr int kMaxSide = 32767;

struct StbFree {
    void operator()(void* p) const { stbi_image_free(p); }
};
using StbPixels = std::unique_ptr<unsigned char, StbFree>;
using StbSamples = std::unique_ptr<stbi_us, StbFree>;

uint16_t ToHostRange(uint32_t v) { return uint16_t((v * kDeepSampleMax + 32767) / 65535); }
uint16_t ToFileRange(uint32_t v) { return uint16_t((v * 65535 + kDeepSampleMax / 2) / kDeepSampleMax); }

// A transparency plane for a picture that has none.
uint8_t MadeUpAlpha(int x, int y) { return uint8_t(x * 7 + y * 13 + 1); }
// At 16 bits with low bits of its own, so a filter that rounds it shows.
uint16_t MadeUpDeepAlpha(int x, int y) { return uint16_t(MadeUpAlpha(x, y) * 128 + (x * 5 + y * 3) % 128); }

}  // namespace

bool LoadDocument(const std::string& input, const std::string& mask, int depth, HostDocument& document,
                  std::string& error) {
    int width = 0, height = 0, channels = 0;
    StbPixels pixels;
    StbSamples samples;
    if (depth == 16) {
        samples.reset(stbi_load_16(input.c_str(), &width, &height, &channels, 4));
    } else {
        pixels.reset(stbi_load(input.c_str(), &width, &height, &channels, 4));
    }
    if (!pixels && !samples) {
        error = "cannot read picture '" + input + "': " + stbi_failure_reason();
        return false;
    }
    if (width > kMaxSide || height > kMaxSide) {
        error = "'" + input + "' is larger than 32767 pixels on a side";
        return false;
    }
    const size_t count = size_t(width) * size_t(height);
    document.width = width;
    document.height = height;
    document.depth = depth;
    document.madeUpAlpha = channels != 2 && channels != 4;
    document.rgba.clear();
    document.deep.clear();
    if (depth == 16) {
        document.deep.resize(count * 4);
        for (size_t i = 0; i < count * 4; ++i) document.deep[i] = ToHostRange(samples.get()[i]);
    } else {
        document.rgba.assign(pixels.get(), pixels.get() + count * 4);
    }
    if (document.madeUpAlpha) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4 + 3;
                if (depth == 16) {
                    document.deep[at] = MadeUpDeepAlpha(x, y);
                } else {
                    document.rgba[at] = MadeUpAlpha(x, y);
                }
            }
    }

    document.mask.clear();
    document.deepMask.clear();
    if (mask.empty()) return true;
    int maskWidth = 0, maskHeight = 0, maskChannels = 0;
    StbPixels maskPixels;
    StbSamples maskSamples;
    if (depth == 16) {
        maskSamples.reset(stbi_load_16(mask.c_str(), &maskWidth, &maskHeight, &maskChannels, 1));
    } else {
        maskPixels.reset(stbi_load(mask.c_str(), &maskWidth, &maskHeight, &maskChannels, 1));
    }
    if (!maskPixels && !maskSamples) {
        error = "cannot read mask '" + mask + "': " + stbi_failure_reason();
        return false;
    }
    if (maskWidth != width || maskHeight != height) {
        error = "mask '" + mask + "' is " + std::to_string(maskWidth) + " x " +
                std::to_string(maskHeight) + ", the picture " + std::to_string(width) + " x " +
                std::to_string(height);
        return false;
    }
    if (depth != 16) {
        document.mask.assign(maskPixels.get(), maskPixels.get() + count);
        return true;
    }
    // An 8-bit mask comes in as its values times 257.
    for (size_t i = 0; i < count; ++i) {
        document.deepMask.push_back(ToHostRange(maskSamples.get()[i]));
        document.mask.push_back(document.deepMask.back() != 0);
    }
    return true;
}

bool SaveDocument(const std::string& path, const HostDocument& document, int lastPlane,
                  std::string& error) {
    const int channels = lastPlane + 1;
    const size_t count = size_t(document.width) * size_t(document.height);
    bool written = false;
    if (document.depth == 16) {
        std::vector<uint16_t> samples(count * size_t(channels));
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                samples[i * size_t(channels) + size_t(c)] = ToFileRange(document.deep[i * 4 + size_t(c)]);
        written = WriteSixteenBitPng(path, document.width, document.height, channels, samples);
    } else {
        std::vector<uint8_t> pixels(count * size_t(channels));
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c) pixels[i * size_t(channels) + size_t(c)] = document.rgba[i * 4 + size_t(c)];
        written = stbi_write_png(path.c_str(), document.width, document.height, channels, pixels.data(),
                                 document.width * channels) != 0;
    }
    if (!written) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}
