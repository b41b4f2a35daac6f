// Writes 16-bit PNG files, which the test host's codec library does not: the
// rows unfiltered in stored deflate blocks, so the file needs no compressor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `samples` holds width x height x channels values 0..65535, rows packed;
// channels 1 (grey), 3 (RGB) or 4 (RGBA). False when the file cannot be
// written.
bool WriteSixteenBitPng(const std::string& path, int width, int height, int channels,
                        const std::vector<uint16_t>& samples);
