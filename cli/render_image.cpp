#include "cli/render_image.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/deep_samples.h"
#include "engine/picture_render.h"
#include "host_interface/plugin_interface.h"

namespace {

PixelBuffer Allocate(size_t bytes) { return PixelBuffer(static_cast<uint8_t*>(std::malloc(bytes))); }

// The 8-bit render of `picture` into rows `destinationRowBytes` apart that
// already hold the picture's pixels.
int16_t RenderEightBits(const Image& picture, const Image* mask, const int32_t values[kParameterCount],
                        uint8_t* destination, size_t destinationRowBytes, const ProgressSink& progress) {
    PicturePixels pixels;
    pixels.width = picture.width;
    pixels.height = picture.height;
    pixels.planes = picture.channels;
    pixels.source = picture.pixels.get();
    pixels.sourceRowBytes = int32_t(picture.RowBytes());
    pixels.destination = destination;
    pixels.destinationRowBytes = int32_t(destinationRowBytes);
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
    if (!context) return memFullErr;
    return RenderPicturePixels(*context, pixels, values, PictureRenderPath::Final, forward);
}

}  // namespace

int16_t RenderPicture(const Image& picture, const Image* mask,
                      const int32_t values[kParameterCount], Image& result,
                      const ProgressSink& progress, std::string& error) {
    result.width = picture.width;
    result.height = picture.height;
    result.channels = picture.channels;
    result.bitsPerSample = picture.bitsPerSample;
    result.pixels = Allocate(picture.ByteCount());
    if (!result.pixels) {
        error = "not enough memory for the output picture";
        return memFullErr;
    }

    int16_t status = noErr;
    if (picture.bitsPerSample == 16) {
        // The 8-bit picture it rounds to is rendered, in the first half of
        // the output's memory, and written back at 16 bits.
        Image reduced;
        reduced.width = picture.width;
        reduced.height = picture.height;
        reduced.channels = picture.channels;
        reduced.pixels = Allocate(reduced.ByteCount());
        if (!reduced.pixels) {
            result.pixels.reset();
            error = "not enough memory for the output picture";
            return memFullErr;
        }
        const int32_t samples = int32_t(reduced.RowBytes());
        const int64_t deepRowBytes = int64_t(picture.RowBytes());
        ReduceDeepRows(picture.pixels.get(), deepRowBytes, reduced.pixels.get(), samples, samples, picture.height,
                       kFileDeepMax);
        uint8_t* out = result.pixels.get();
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(out + y * deepRowBytes, reduced.pixels.get() + int64_t(y) * samples, size_t(samples));
        status = RenderEightBits(reduced, mask, values, out, size_t(deepRowBytes), progress);
        if (status == noErr) {
            WriteBackDeepRows(picture.pixels.get(), deepRowBytes, out, deepRowBytes, out, deepRowBytes, samples,
                              picture.height, kFileDeepMax);
        }
    } else {
        // Hosts hand the filter an output buffer that already holds the image.
        std::memcpy(result.pixels.get(), picture.pixels.get(), picture.ByteCount());
        status = RenderEightBits(picture, mask, values, result.pixels.get(), result.RowBytes(), progress);
    }
    if (status != noErr) {
        result.pixels.reset();
        error = status == memFullErr ? "not enough memory for the render's work buffers"
                                     : "the render stopped with code " + std::to_string(status);
    }
    return status;
}
