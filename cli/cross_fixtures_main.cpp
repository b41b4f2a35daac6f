// Writes the pictures the Windows build's tests decode and render, with what
// this (libvips) build makes of each: the two builds must agree.
//
//   torquel-cli-fixtures SAMPLE_PHOTO FOLDER
//
// For each fixture NAME it writes NAME (the file), NAME.decoded ("W H C\n"
// and the pixels LoadPicture gives) and NAME.icc (the profile the output
// carries) when there is one; and tagged-photo.torsion-field.png, the render
// of the profile-tagged photo with "Torsion Field".
#include <vips/vips8>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/image_io.h"
#include "cli/torquel_cli.h"

using vips::VImage;

namespace {

std::string folder;

std::string At(const std::string& name) { return folder + "/" + name; }

VImage WithProfile(VImage image, const std::string& icc) {
    image = image.copy();
    vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, icc.data(), icc.size());
    return image;
}

// JPEGs with every chroma sample kept: decoders agree on those to the bit.
void SaveJpeg(const VImage& image, const std::string& name) {
    image.jpegsave(At(name).c_str(),
                   VImage::option()->set("Q", 90)->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF));
}

bool Describe(const std::string& name) {
    Image image;
    std::string error;
    if (!LoadPicture(At(name), image, error)) {
        std::fprintf(stderr, "torquel-cli-fixtures: %s\n", error.c_str());
        return false;
    }
    std::ofstream decoded(At(name + ".decoded"), std::ios::binary);
    decoded << image.width << ' ' << image.height << ' ' << image.channels << '\n';
    decoded.write(reinterpret_cast<const char*>(image.pixels.get()), std::streamsize(image.ByteCount()));
    const std::string icc = PictureProfile(image);
    std::remove(At(name + ".icc").c_str());
    if (!icc.empty()) std::ofstream(At(name + ".icc"), std::ios::binary) << icc;
    return bool(decoded);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: torquel-cli-fixtures SAMPLE_PHOTO FOLDER\n");
        return 2;
    }
    if (VIPS_INIT(argv[0]) != 0) return 1;
    folder = argv[2];
    std::ifstream in("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", std::ios::binary);
    const std::string adobe{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (adobe.empty()) {
        std::fprintf(stderr, "torquel-cli-fixtures: the Adobe RGB compatible profile is missing (icc-profiles-free)\n");
        return 1;
    }

    const VImage photo = VImage::new_from_file(argv[1]);
    const VImage crop = photo.crop(100, 60, 61, 47);
    std::vector<std::string> names;

    WithProfile(photo, adobe).pngsave(At("tagged-photo.png").c_str());
    WithProfile(crop, adobe).pngsave(At("tagged.png").c_str());
    SaveJpeg(WithProfile(crop, adobe), "tagged.jpg");
    names = {"tagged-photo.png", "tagged.png", "tagged.jpg"};

    // A phone photo's every EXIF orientation, and one TIFF.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        VImage turned = crop.copy();
        turned.set(VIPS_META_ORIENTATION, orientation);
        const std::string name = "orientation-" + std::to_string(orientation) + ".jpg";
        SaveJpeg(turned, name);
        names.push_back(name);
    }
    VImage turned = crop.copy();
    turned.set(VIPS_META_ORIENTATION, 6);
    turned.tiffsave(At("orientation-6.tif").c_str());
    names.push_back("orientation-6.tif");

    // 16-bit pictures: low bytes that the reduction must drop.
    for (const int bands : {3, 4}) {
        std::vector<uint16_t> wide(size_t(29) * 13 * bands);
        for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint16_t((i * 2654435761u) >> 7);
        const std::string name = bands == 3 ? "rgb16.png" : "rgba16.png";
        VImage::new_from_memory(wide.data(), wide.size() * 2, 29, 13, bands, VIPS_FORMAT_USHORT)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
            .pngsave(At(name).c_str());
        names.push_back(name);
    }

    // A palette picture.
    crop.gifsave(At("palette.gif").c_str());
    names.push_back("palette.gif");

    for (const std::string& name : names) {
        if (!Describe(name)) return 1;
    }

    std::ostringstream out, err;
    const std::string input = At("tagged-photo.png"), output = At("tagged-photo.torsion-field.png");
    const char* args[] = {"torquel", "render", input.c_str(), output.c_str(), "--preset", "Torsion Field", "--quiet"};
    int code = RunTorquel(7, args, out, err);
    // The 16-bit pictures rendered at 16 bits.
    for (const char* name : {"rgb16", "rgba16"}) {
        const std::string in16 = At(std::string(name) + ".png"), out16 = At(std::string(name) + ".rendered.png");
        const char* deepArgs[] = {"torquel", "render", in16.c_str(), out16.c_str(), "--preset", "Torsion Field",
                                  "--set", "Mix=60", "--quiet"};
        if (code == 0) code = RunTorquel(9, deepArgs, out, err);
    }
    if (code != 0) std::fprintf(stderr, "%s", err.str().c_str());
    return code;
}
