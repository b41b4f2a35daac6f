// Reading pictures for the renderer and writing its output.
//
// Pictures come in as interleaved RGB or RGBA, 8 bits a sample, or 16 (native
// byte order) when the file holds 16 and the caller keeps them: greyscale is
// expanded to RGB and grey with alpha to RGBA, so the filter always sees three
// or four planes. Masks come in as one byte per pixel. Nothing here throws: every
// failure is a false result with a one-line reason in `error`.
//
// A picture's values are rendered as stored: a colour profile is not applied
// but carried over to the output, as image editors keep an embedded profile.
// On request (--to-srgb) a profiled picture is converted to sRGB first and
// the output tagged sRGB.
//
// Two implementations share this interface, chosen at build time:
//  - libvips (image_io_vips.cpp, the Linux CLI): every format libvips reads;
//    pictures are turned upright by their EXIF orientation, float ones (and
//    16-bit ones unless kept) reduced to 8 bits; the output format follows
//    the file's extension and carries the input's metadata.
//  - the Windows Imaging Component (image_io_wic.cpp, the Windows build):
//    JPEG, PNG, TIFF, BMP and GIF in, PNG, JPEG, TIFF and BMP out; turned
//    upright by the EXIF orientation, 16-bit pictures kept or reduced to 8
//    bits, the colour profile carried over.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// Sides beyond this cannot be described to the filter, whose image size is
// a pair of 16-bit values.
constexpr int kMaxImageSide = 32767;

// Pictures with more pixel bytes than this are refused from their header,
// before any memory is spent on decoding them.
constexpr int64_t kMaxPictureBytes = 900000000;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using PixelBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// What a file carried besides its pixels (EXIF, XMP, IPTC, colour profile,
// resolution), kept by the implementation that read it and written on by
// SavePicture. Empty for pictures made in memory.
struct PictureMetadata;
using MetadataHandle = std::shared_ptr<const PictureMetadata>;

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 or 4 for pictures, 1 for masks
    int bitsPerSample = 8;  // 8, or 16 for a deep picture
    PixelBuffer pixels;
    MetadataHandle metadata;

    size_t RowBytes() const { return size_t(width) * size_t(channels) * size_t(bitsPerSample / 8); }
    size_t ByteCount() const { return RowBytes() * size_t(height); }
};

// Encoder settings; -1 leaves the implementation's default.
struct SaveOptions {
    int quality = -1;      // JPEG and WebP, 1..100 (default 90)
    int compression = -1;  // PNG, the zlib level 0..9 (default chosen for speed)
};

// The ICC profile a loaded picture carries on to its output, or "".
std::string PictureProfile(const Image& image);

// Decoding choices of LoadPicture.
struct LoadOptions {
    bool toSrgb = false;  // convert a profiled picture to sRGB and tag it so
    bool keepDeep = false;  // a 16-bit picture comes in at 16 bits, else at 8
};

// True when pictures written in the format of `extension` keep 16 bits a
// sample (PNG and TIFF where the image library writes them).
bool ExtensionHoldsDeep(const std::string& extension);

// "libvips" or "Windows Imaging Component"; and the formats read and
// written, for --help.
const char* ImageLibraryName();
const char* ReadableFormats();
const char* WritableFormats();

// True when LoadOptions::toSrgb can be honoured.
bool CanConvertToSrgb();

// Reads a picture file as RGB or RGBA, upright. Pictures beyond the limits
// above are refused before they are decoded.
bool LoadPicture(const std::string& path, Image& image, std::string& error,
                 const LoadOptions& options = LoadOptions{});

// Reads a selection mask: any readable file, reduced to one grey byte per
// pixel (255 fully selected); colour masks are converted to luminance.
bool LoadMask(const std::string& path, Image& mask, std::string& error);

// True when pictures can be written in the format named by `extension`
// (".png", ".JPG", ...).
bool CanWriteExtension(const std::string& extension);

// The lower-cased extension of `path` with its dot, or "" when it has none.
std::string PathExtension(const std::string& path);

// The limits above: the sides alone, and the sides with the pixel bytes of
// `channels` (bytes a pixel: twice the channels of a 16-bit picture); false
// with a reason that follows the picture's name.
bool CheckPictureSides(int width, int height, std::string& error);
bool CheckPictureSize(int width, int height, int channels, std::string& error);

// Encodes the image in the format of the extension of `path` into a new file
// beside it and renames that into place, so `path` is either untouched or
// completely written.
bool SavePicture(const std::string& path, const Image& image, const SaveOptions& options,
                 std::string& error);

inline bool SavePng(const std::string& path, const Image& image, std::string& error) {
    return SavePicture(path, image, SaveOptions{}, error);
}
