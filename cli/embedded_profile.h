// What an image file says about its pixels outside the pixels themselves,
// read and written at the byte level: for codecs that decode pixels but do
// not hand out a JPEG's orientation or colour profile, or cannot store a
// profile in what they encode. Nothing here throws or reads past `size`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct JpegFacts {
    int orientation = 1;  // EXIF orientation 1..8 (1 when absent or invalid)
    std::string icc;      // the ICC profile of the APP2 chunks; empty when absent or incomplete
};

// Reads the marker segments of a JPEG file up to its first scan.
JpegFacts ReadJpegFacts(const uint8_t* data, size_t size);

// The orientation tag of IFD0 of a TIFF structure (the body of an EXIF
// segment, or a TIFF file): 1..8, or 1 when absent or invalid.
int TiffOrientation(const uint8_t* tiff, size_t size);

// The picture size a PNG, JPEG, GIF, BMP or TIFF file's header gives, read
// before anything is decoded. False when the file is none of these or its
// header is cut short.
bool ReadHeaderSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

// Stores `icc` in an encoded PNG, JPEG or TIFF file (told by its signature)
// that carries no profile yet. True when the file carries a profile after
// the call: `icc`, stored now (the file grows), or the one it had, kept (the
// file unchanged). False, the file unchanged, for other formats and for
// files too damaged or too large to extend.
bool EmbedIccProfile(std::string& file, const std::string& icc);
