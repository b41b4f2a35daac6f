#include "cli/image_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stb_image.h>
#include <stb_image_write.h>

#include "cli/atomic_file.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Decodes `path` with `wantedChannels(native channel count)` channels.
template <typename ChooseChannels>
bool Decode(const std::string& path, const char* what, ChooseChannels wantedChannels, Image& image,
            std::string& error) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + std::string(what) + " '" + path + "': " + std::strerror(errno);
        return false;
    }
    int width = 0, height = 0, native = 0;
    if (!stbi_info_from_file(file.get(), &width, &height, &native)) {
        error = "'" + path + "' is not a readable PNG, JPEG, BMP or TGA image (" +
                stbi_failure_reason() + ")";
        return false;
    }
    // Checked before decoding, so an oversized picture is refused without
    // first allocating room for it.
    if (width > kMaxImageSide || height > kMaxImageSide) {
        error = "'" + path + "' is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; sides of at most " + std::to_string(kMaxImageSide) + " are supported";
        return false;
    }
    const int channels = wantedChannels(native);
    // The output has the picture's size and channels: refuse what could not
    // be written before spending the memory and time to decode and render it.
    if (channels > 1 && !CheckPngEncodable(width, height, channels, error)) return false;
    uint8_t* pixels = stbi_load_from_file(file.get(), &width, &height, &native, channels);
    if (!pixels) {
        error = "cannot decode '" + path + "': " + stbi_failure_reason();
        return false;
    }
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.reset(pixels);
    return true;
}

}  // namespace

bool LoadPicture(const std::string& path, Image& image, std::string& error) {
    // Grey becomes RGB and grey with alpha RGBA; colour keeps its alpha.
    return Decode(path, "image", [](int native) { return native == 2 || native == 4 ? 4 : 3; },
                  image, error);
}

bool LoadMask(const std::string& path, Image& mask, std::string& error) {
    return Decode(path, "mask", [](int) { return 1; }, mask, error);
}

bool CheckPngEncodable(int width, int height, int channels, std::string& error) {
    // Each PNG row carries one filter byte in front of its pixels.
    const int64_t filtered = (int64_t(width) * channels + 1) * height;
    if (filtered <= kMaxPngPixelBytes) return true;
    error = "a " + std::to_string(width) + " x " + std::to_string(height) +
            " picture is too large to write as PNG (at most " +
            std::to_string(kMaxPngPixelBytes / 1000000) + " MB of pixels)";
    return false;
}

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    if (!CheckPngEncodable(image.width, image.height, image.channels, error)) return false;
    return WriteFileAtomically(
        path,
        [&image](std::FILE* file) {
            struct Sink {
                std::FILE* file;
                bool ok;
            } sink{file, true};
            auto write = [](void* context, void* data, int size) {
                Sink* s = static_cast<Sink*>(context);
                if (s->ok && std::fwrite(data, 1, size_t(size), s->file) != size_t(size)) s->ok = false;
            };
            const int encoded = stbi_write_png_to_func(write, &sink, image.width, image.height,
                                                       image.channels, image.pixels.get(),
                                                       int(image.RowBytes()));
            if (encoded == 0) errno = ENOMEM;
            return encoded != 0 && sink.ok;
        },
        error);
}
