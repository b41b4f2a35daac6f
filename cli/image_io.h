// Reading pictures for the renderer and writing its PNG output.
//
// Pictures come in as 8-bit interleaved RGB or RGBA: greyscale is expanded
// to RGB and grey with alpha to RGBA, so the filter always sees three or four
// planes. Masks come in as one byte per pixel. Nothing here throws: every
// failure is a false result with a one-line reason in `error`.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// Sides beyond this cannot be described to the filter, whose image size is
// a pair of 16-bit values.
constexpr int kMaxImageSide = 32767;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using PixelBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 or 4 for pictures, 1 for masks
    PixelBuffer pixels;

    size_t RowBytes() const { return size_t(width) * size_t(channels); }
    size_t ByteCount() const { return RowBytes() * size_t(height); }
};

// Reads a PNG, JPEG, BMP or TGA file as RGB or RGBA. Pictures too large to
// write back as PNG are refused before they are decoded.
bool LoadPicture(const std::string& path, Image& image, std::string& error);

// Reads a selection mask: any supported file, reduced to one grey byte per
// pixel (255 fully selected); colour masks are converted to luminance.
bool LoadMask(const std::string& path, Image& mask, std::string& error);

// The PNG encoder keeps the whole file in memory with 32-bit sizes; larger
// pictures than this are refused before any work is done.
constexpr int64_t kMaxPngPixelBytes = 900000000;
bool CheckPngEncodable(int width, int height, int channels, std::string& error);

// Encodes the image as PNG into a new file beside `path` and renames it into
// place, so `path` is either untouched or completely written.
bool SavePng(const std::string& path, const Image& image, std::string& error);
