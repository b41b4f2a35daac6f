#include "gegl-op/op_render.h"

#include <memory>
#include <new>

#include "engine/picture_render.h"
#include "engine/reduced_picture.h"
#include "host_interface/plugin_interface.h"

namespace {

// Each call renders with an engine context of its own, so that GEGL may
// call from several threads at once.
int16_t Render(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t planes,
               const int32_t values[kParameterCount], PictureRenderPath path) {
    const std::vector<uint8_t> source = pixels;
    const PicturePixels picture = PackedPicture(width, height, planes, source.data(), pixels.data(), nullptr);
    std::unique_ptr<PictureRenderContext> context(new (std::nothrow) PictureRenderContext);
    if (!context) return memFullErr;
    return RenderPicturePixels(*context, picture, values, path);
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
