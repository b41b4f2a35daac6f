#include "testhost/host/host_document.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <memory>

namespace {

constexpr int kMaxSide = 32767;

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};
using StbPixels = std::unique_ptr<unsigned char, StbFree>;

}  // namespace

bool LoadDocument(const std::string& input, const std::string& mask, HostDocument& document,
                  std::string& error) {
    int width = 0, height = 0, channels = 0;
    StbPixels pixels(stbi_load(input.c_str(), &width, &height, &channels, 4));
    if (!pixels) {
        error = "cannot read picture '" + input + "': " + stbi_failure_reason();
        return false;
    }
    if (width > kMaxSide || height > kMaxSide) {
        error = "'" + input + "' is larger than 32767 pixels on a side";
        return false;
    }
    document.width = width;
    document.height = height;
    document.rgba.assign(pixels.get(), pixels.get() + size_t(width) * size_t(height) * 4);
    document.madeUpAlpha = channels != 2 && channels != 4;
    if (document.madeUpAlpha) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                document.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] =
                    uint8_t(x * 7 + y * 13 + 1);
    }

    document.mask.clear();
    if (mask.empty()) return true;
    int maskWidth = 0, maskHeight = 0, maskChannels = 0;
    StbPixels maskPixels(stbi_load(mask.c_str(), &maskWidth, &maskHeight, &maskChannels, 1));
    if (!maskPixels) {
        error = "cannot read mask '" + mask + "': " + stbi_failure_reason();
        return false;
    }
    if (maskWidth != width || maskHeight != height) {
        error = "mask '" + mask + "' is " + std::to_string(maskWidth) + " x " +
                std::to_string(maskHeight) + ", the picture " + std::to_string(width) + " x " +
                std::to_string(height);
        return false;
    }
    document.mask.assign(maskPixels.get(), maskPixels.get() + size_t(width) * size_t(height));
    return true;
}

bool SaveDocument(const std::string& path, const HostDocument& document, int lastPlane,
                  std::string& error) {
    const int channels = lastPlane + 1;
    std::vector<uint8_t> pixels(size_t(document.width) * size_t(document.height) * size_t(channels));
    for (size_t i = 0, n = size_t(document.width) * size_t(document.height); i < n; ++i)
        for (int c = 0; c < channels; ++c) pixels[i * size_t(channels) + size_t(c)] = document.rgba[i * 4 + size_t(c)];
    if (!stbi_write_png(path.c_str(), document.width, document.height, channels, pixels.data(),
                        document.width * channels)) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}
