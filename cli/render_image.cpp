#include "cli/render_image.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/picture_render.h"
#include "host_interface/plugin_interface.h"

int16_t RenderPicture(const Image& picture, const Image* mask,
                      const int32_t values[kParameterCount], Image& result,
                      const ProgressSink& progress, std::string& error) {
    result.width = picture.width;
    result.height = picture.height;
    result.channels = picture.channels;
    result.pixels.reset(static_cast<uint8_t*>(std::malloc(picture.ByteCount())));
    if (!result.pixels) {
        error = "not enough memory for the output picture";
        return memFullErr;
    }
    // Hosts hand the filter an output buffer that already holds the image.
    std::memcpy(result.pixels.get(), picture.pixels.get(), picture.ByteCount());

    PicturePixels pixels;
    pixels.width = picture.width;
    pixels.height = picture.height;
    pixels.planes = picture.channels;
    pixels.source = picture.pixels.get();
    pixels.sourceRowBytes = int32_t(picture.RowBytes());
    pixels.destination = result.pixels.get();
    pixels.destinationRowBytes = int32_t(result.RowBytes());
    if (mask) {
        pixels.mask = mask->pixels.get();
        pixels.maskRowBytes = int32_t(mask->RowBytes());
    }

    const PictureProgress forward = [&progress](int32_t done, int32_t total) {
        if (progress) progress(done, total);
    };
    // A context of its own for each render (large: on the heap); a batch
    // holds the next picture's pixels meanwhile, so the buffers go with it.
    std::unique_ptr<PictureRenderContext> context(new (std::nothrow) PictureRenderContext);
    const int16_t status =
        context ? RenderPicturePixels(*context, pixels, values, PictureRenderPath::Final, forward) : int16_t(memFullErr);
    context.reset();
    if (status != noErr) {
        result.pixels.reset();
        error = status == memFullErr ? "not enough memory for the render's work buffers"
                                     : "the render stopped with code " + std::to_string(status);
    }
    return status;
}
