#include "engine/render_window.h"

#include <algorithm>
#include <cstring>

#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "settings/settings_record.h"

namespace {

int32_t Place(int32_t centre, int32_t size, int32_t extent) {
    const int32_t start = centre - size / 2;
    return std::max(0, std::min(start, extent - size));
}

// Renders as the final render does while it lives, and gives the dialog
// its own set-up back after.
class FinalPixels {
public:
    FinalPixels() : was_(FinalPixelsInDialog) { FinalPixelsInDialog = true; }
    ~FinalPixels() { FinalPixelsInDialog = was_; }
    FinalPixels(const FinalPixels&) = delete;
    FinalPixels& operator=(const FinalPixels&) = delete;

private:
    bool was_;
};

}  // namespace

PictureWindow WindowAround(int32_t centreX, int32_t centreY, int32_t width, int32_t height, int32_t pictureWidth,
                           int32_t pictureHeight) {
    PictureWindow window;
    window.width = std::max(0, std::min(width, pictureWidth));
    window.height = std::max(0, std::min(height, pictureHeight));
    window.x = Place(centreX, window.width, pictureWidth);
    window.y = Place(centreY, window.height, pictureHeight);
    return window;
}

int32_t RenderFinalWindow(FilterRun& run, const PictureWindow& window, uint8_t* out, int32_t outStride,
                          int32_t watchEveryMs, RenderWatch watch, void* context) {
    if (window.x < 0 || window.y < 0 || window.width <= 0 || window.height <= 0 ||
        window.x + window.width > run.width || window.y + window.height > run.height) {
        return -1;
    }
    if (int64_t(run.width) * run.height > WorkBufferPixelCapacity()) return -1;

    const FinalPixels finalPixels;
    PrepareRender(run);
    const int32_t stopped = RunPassesWatched(run, watchEveryMs, 32, watch, context, window.y,
                                             window.y + window.height);
    if (stopped != 0) return stopped;

    const size_t rowBytes = size_t(window.width) * size_t(run.bytesPerPixel);
    for (int32_t row = 0; row < window.height; ++row) {
        const uint8_t* from = run.destination + int64_t(window.y + row) * run.destinationStride +
                              int64_t(window.x) * run.bytesPerPixel;
        std::memcpy(out + int64_t(row) * outStride, from, rowBytes);
    }
    return 0;
}
