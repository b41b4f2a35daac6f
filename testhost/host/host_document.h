// The picture the test host filters: RGB with a transparency plane and an
// optional selection mask, as an image editor keeps a layer; at 8 bits a
// sample, or at 16 in the range 0..32768 such an editor's 16-bit documents
// use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kDeepSampleMax = 32768;

struct HostDocument {
    int width = 0;
    int height = 0;
    int depth = 8;              // bits a sample: 8, or 16 (deep and deepMask)
    std::vector<uint8_t> rgba;  // 4 bytes per pixel, rows without padding (8 bits)
    std::vector<uint8_t> mask;  // 1 byte per pixel; empty: no selection (at 16 bits: nonzero
                                // where deepMask is)
    std::vector<uint16_t> deep;      // 16 bits: 4 samples per pixel, 0..32768
    std::vector<uint16_t> deepMask;  // 16 bits: 1 sample per pixel, 0..32768
    bool madeUpAlpha = false;   // the file had no alpha channel
};

// Loads IN (and MASK when given, which must be IN's size) at `depth` bits:
// at 16, a file's 0..65535 (an 8-bit file's values times 257) become
// 0..32768, rounded. A picture without alpha gets a made-up,
// position-dependent transparency plane, so that a filter that does not
// keep it shows. Sizes beyond the interface's 32767 are refused.
bool LoadDocument(const std::string& input, const std::string& mask, int depth, HostDocument& document,
                  std::string& error);

// Writes planes 0 .. lastPlane (0: grey, 2: RGB, 3: RGBA) as PNG, at 16
// bits for a 16-bit document (0..32768 back to 0..65535, rounded).
bool SaveDocument(const std::string& path, const HostDocument& document, int lastPlane,
                  std::string& error);
