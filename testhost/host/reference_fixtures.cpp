// torquel-host-fixtures OUTDIR SAMPLE.png
// Writes the pictures that the Windows host tests hand the plug-in and that
// the native build renders with `torquel render` as their references:
//   large.png  the sample enlarged to twice its size (902 x 600), so that
//              the plug-in renders it at a scale above 1
//   one.png    1 x 1
//   wide.png   32767 x 1, the widest picture a host can describe
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool WritePattern(const std::string& path, int width, int height) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(uint8_t(x * 11 + y * 3));
            pixels.push_back(uint8_t(x * 5 + y * 17 + 40));
            pixels.push_back(uint8_t(x * x + y * 7 + 90));
        }
    return stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: torquel-host-fixtures OUTDIR SAMPLE.png\n");
        return 2;
    }
    const std::string folder = argv[1];
    int width = 0, height = 0, channels = 0;
    uint8_t* sample = stbi_load(argv[2], &width, &height, &channels, 3);
    if (!sample) {
        std::fprintf(stderr, "torquel-host-fixtures: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> large;
    for (int y = 0; y < height * 2; ++y)
        for (int x = 0; x < width * 2; ++x)
            for (int c = 0; c < 3; ++c) large.push_back(sample[(size_t(y / 2) * size_t(width) + size_t(x / 2)) * 3 + size_t(c)]);
    stbi_image_free(sample);
    const bool written = stbi_write_png((folder + "/large.png").c_str(), width * 2, height * 2, 3, large.data(),
                                        width * 6) != 0 &&
                         WritePattern(folder + "/one.png", 1, 1) && WritePattern(folder + "/wide.png", 32767, 1);
    if (!written) {
        std::fprintf(stderr, "torquel-host-fixtures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
