/*
 * Reads and writes pictures with stb_image and stb_image_write through C file handles. Loading a
 * picture and loading a mask share one decoding routine and differ only in how they choose the
 * channel count. Saving picks an encoder from the path's extension and passes its output through a
 * callback into the file that WriteFileAtomically supplies. Failures come back as false.
 */
#include "cli/image_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stb_image.h>
#include <stb_image_write.h>

#include "settings/atomic_file.h"

// The built-in codecs carry no metadata over.
struct PictureMetadata {};

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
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
    // This parses only the header and puts the file position back, so the decoder below starts
    // from the same place.
    if (!stbi_info_from_file(file.get(), &width, &height, &native)) {
        error = "'" + path + "' is not a readable image (" + stbi_failure_reason() + ")";
        return false;
    }
    // Checked before decoding, so an oversized picture is refused without
    // first allocating room for it.
    const int channels = wantedChannels(native);
    if (!CheckPictureSize(width, height, channels, error)) {
        error = "'" + path + "' " + error;
        return false;
    }
    // The buffer has the requested number of channels, while native still reports the file's own
    // count; the image must therefore record channels.
    uint8_t* pixels = stbi_load_from_file(file.get(), &width, &height, &native, channels);
    if (!pixels) {
        error = "cannot decode '" + path + "': " + stbi_failure_reason();
        return false;
    }
    // The image is filled in only after decoding succeeded, so a failed load leaves the caller's
    // picture as it was.
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.reset(pixels);
    image.metadata.reset();
    return true;
}

enum class Format { Png, Jpeg, Bmp, Tga, Unknown };

// Expects a lower-case extension with its dot, as PathExtension returns it.
Format FormatOf(const std::string& extension) {
    if (extension == ".png") return Format::Png;
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe") return Format::Jpeg;
    if (extension == ".bmp") return Format::Bmp;
    if (extension == ".tga") return Format::Tga;
    return Format::Unknown;
}

struct Sink {
    std::FILE* file;
    bool ok;
};

// The callback returns nothing, so the encoder cannot be stopped on a full disk. The first short
// write clears ok, and later blocks are dropped.
void WriteToSink(void* context, void* data, int size) {
    Sink* s = static_cast<Sink*>(context);
    if (s->ok && std::fwrite(data, 1, size_t(size), s->file) != size_t(size)) s->ok = false;
}

}  // namespace

const char* ImageLibraryName() { return "built-in"; }
const char* ReadableFormats() { return "PNG, JPEG, BMP, TGA"; }
const char* WritableFormats() { return "PNG, JPEG, BMP, TGA"; }

bool LoadPicture(const std::string& path, Image& image, std::string& error) {
    // Grey becomes RGB and grey with alpha RGBA; colour keeps its alpha.
    return Decode(path, "image", [](int native) { return native == 2 || native == 4 ? 4 : 3; },
                  image, error);
}

// Asking for one channel makes stb_image reduce colour to luminance and ignore alpha.
bool LoadMask(const std::string& path, Image& mask, std::string& error) {
    return Decode(path, "mask", [](int) { return 1; }, mask, error);
}

bool CanWriteExtension(const std::string& extension) {
    // A bare ".png" would count as a hidden file with no extension; "x.png" yields ".png".
    return FormatOf(PathExtension("x" + extension)) != Format::Unknown;
}

bool SavePicture(const std::string& path, const Image& image, const SaveOptions& options,
                 std::string& error) {
    const Format format = FormatOf(PathExtension(path));
    if (format == Format::Unknown) {
        error = "cannot write '" + path + "': unknown output format (use " + WritableFormats() + ")";
        return false;
    }
    if (!CheckPictureSize(image.width, image.height, image.channels, error)) {
        error = "'" + path + "': the picture " + error;
        return false;
    }
    // Zero falls back to 90 as well, whereas a compression of 0 is a valid level and is passed on.
    const int quality = options.quality > 0 ? options.quality : 90;
    if (options.compression >= 0) stbi_write_png_compression_level = options.compression;
    return WriteFileAtomically(
        path,
        [&](std::FILE* file) {
            Sink sink{file, true};
            const int w = image.width, h = image.height, c = image.channels;
            const void* px = image.pixels.get();
            int encoded = 0;
            switch (format) {
            case Format::Png:
                // Rows are packed, so the stride is RowBytes; after the size check it is at most
                // 32767 * 4 = 131068 for four channels and fits an int.
                encoded = stbi_write_png_to_func(WriteToSink, &sink, w, h, c, px, int(image.RowBytes()));
                break;
            case Format::Jpeg:
                encoded = stbi_write_jpg_to_func(WriteToSink, &sink, w, h, c, px, quality);
                break;
            case Format::Bmp:
                encoded = stbi_write_bmp_to_func(WriteToSink, &sink, w, h, c, px);
                break;
            case Format::Tga:
                encoded = stbi_write_tga_to_func(WriteToSink, &sink, w, h, c, px);
                break;
            case Format::Unknown:
                break;
            }
            if (encoded == 0) errno = ENOMEM;
            // The encoder's result does not reflect failed writes, so both it and the sink must
            // report success.
            return encoded != 0 && sink.ok;
        },
        error);
}
