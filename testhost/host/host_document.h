// The picture the test host filters: RGB with a transparency plane and an
// optional selection mask, as an image editor keeps a layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostDocument {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes per pixel, rows without padding
    std::vector<uint8_t> mask;  // 1 byte per pixel; empty: no selection
    bool madeUpAlpha = false;   // the file had no alpha channel
};

// Loads IN (and MASK when given, which must be IN's size). A picture without
// alpha gets a made-up, position-dependent transparency plane, so that a
// filter that does not keep it shows. Sizes beyond the interface's 32767
// are refused.
bool LoadDocument(const std::string& input, const std::string& mask, HostDocument& document,
                  std::string& error);

// Writes planes 0 .. lastPlane (0: grey, 2: RGB, 3: RGBA) as PNG.
bool SaveDocument(const std::string& path, const HostDocument& document, int lastPlane,
                  std::string& error);
