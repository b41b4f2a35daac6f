#include "gegl-op/op_render.h"

#include <mutex>

#include "engine/picture_render.h"
#include "engine/reduced_picture.h"

namespace {

// The engine's state is module-level: one render at a time in the process,
// whichever thread GEGL calls from.
std::mutex& EngineLock() {
    static std::mutex lock;
    return lock;
}

int16_t Render(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t planes,
               const int32_t values[kParameterCount], PictureRenderPath path) {
    const std::vector<uint8_t> source = pixels;
    const PicturePixels picture = PackedPicture(width, height, planes, source.data(), pixels.data(), nullptr);
    std::lock_guard<std::mutex> hold(EngineLock());
    // Each preview render may be of another picture than the last.
    if (path == PictureRenderPath::Preview) ResetPreviewEngine();
    const int16_t status = RenderPicturePixels(picture, values, path);
    ReleasePictureRenderBuffers();
    return status;
}

}  // namespace

int16_t RenderWholePicture(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t planes,
                           const int32_t values[kParameterCount]) {
    return Render(pixels, width, height, planes, values, PictureRenderPath::Final);
}

int16_t RenderReducedLevel(std::vector<uint8_t>& pixels, int32_t levelWidth, int32_t levelHeight,
                           int32_t planes, int32_t fullWidth, int32_t fullHeight,
                           const int32_t values[kParameterCount]) {
    int32_t previewWidth = 0, previewHeight = 0;
    PreviewSize(fullWidth, fullHeight, previewWidth, previewHeight);
    std::vector<uint8_t> preview;
    ResamplePicture(pixels.data(), levelWidth, levelHeight, planes, previewWidth, previewHeight, preview);
    const int16_t status = Render(preview, previewWidth, previewHeight, planes, values, PictureRenderPath::Preview);
    if (status != 0) return status;
    ResamplePicture(preview.data(), previewWidth, previewHeight, planes, levelWidth, levelHeight, pixels);
    return 0;
}
