#include "engine/reduced_picture.h"

#include <algorithm>

#include "settings/settings_record.h"

void PreviewSize(int32_t width, int32_t height, int32_t& previewWidth, int32_t& previewHeight) {
    const float scale = PreviewScale(width, height);
    previewWidth = std::max(1, int32_t(float(width) / scale));
    previewHeight = std::max(1, int32_t(float(height) / scale));
}

void ResamplePicture(const uint8_t* from, int32_t width, int32_t height, int32_t planes, int32_t toWidth,
                     int32_t toHeight, std::vector<uint8_t>& to) {
    to.assign(size_t(toWidth) * size_t(toHeight) * size_t(planes), 0);
    for (int32_t y = 0; y < toHeight; ++y) {
        const int32_t y0 = int32_t(int64_t(y) * height / toHeight);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * height / toHeight));
        for (int32_t x = 0; x < toWidth; ++x) {
            const int32_t x0 = int32_t(int64_t(x) * width / toWidth);
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * width / toWidth));
            const uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            for (int32_t c = 0; c < planes; ++c) {
                uint64_t sum = 0;
                for (int32_t sy = y0; sy < y1; ++sy)
                    for (int32_t sx = x0; sx < x1; ++sx) sum += from[(size_t(sy) * size_t(width) + size_t(sx)) * size_t(planes) + size_t(c)];
                to[(size_t(y) * size_t(toWidth) + size_t(x)) * size_t(planes) + size_t(c)] = uint8_t((sum + count / 2) / count);
            }
        }
    }
}
