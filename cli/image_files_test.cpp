// Image files through libvips: what the Linux CLI reads and writes, checked
// against fixtures made here and against other decoders.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <vips/vips8>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "cli/image_io.h"
#include "cli/torquel_cli.h"

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// Distinct values per channel and position, as in the CLI's other tests.
std::vector<uint8_t> Pattern(int width, int height, int channels) {
    std::vector<uint8_t> p(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                p[(size_t(y) * width + x) * channels + c] = uint8_t((x * 37 + y * 11 + c * 71 + x * y * (c + 1)) & 255);
    return p;
}

VImage FromBytes(const std::vector<uint8_t>& bytes, int width, int height, int channels) {
    return VImage::new_from_memory(const_cast<uint8_t*>(bytes.data()), bytes.size(), width, height, channels,
                                   VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation",
                                    channels >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W));
}

std::vector<uint8_t> Bytes(const Image& image) {
    return std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + image.ByteCount());
}

std::vector<uint8_t> StbPixels(const std::string& path, int& width, int& height, int& channels) {
    uint8_t* data = stbi_load(path.c_str(), &width, &height, &channels, 0);
    if (!data) return {};
    std::vector<uint8_t> pixels(data, data + size_t(width) * height * channels);
    stbi_image_free(data);
    return pixels;
}

class ImageFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("image_files_test"), 0); }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("torquel-files-" + std::string(info->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    int Render(std::vector<std::string> args, std::string* err = nullptr) const {
        std::vector<const char*> argv{"torquel", "render"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back("--quiet");
        std::ostringstream out, errors;
        const int code = RunTorquel(int(argv.size()), argv.data(), out, errors);
        if (err) *err = errors.str();
        return code;
    }

    Image Load(const std::string& path) const {
        Image image;
        std::string error;
        EXPECT_TRUE(LoadPicture(path, image, error)) << error;
        return image;
    }

    fs::path dir_;
};

// djpeg's output as interleaved RGB; empty when it fails.
std::vector<uint8_t> LibjpegDecode(const std::string& jpeg, const std::string& ppm, int& width, int& height) {
    const std::string command = "djpeg -ppm -outfile '" + ppm + "' '" + jpeg + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255) return {};
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
    return in ? pixels : std::vector<uint8_t>{};
}

TEST_F(ImageFiles, JpegDecodesAsLibjpegDoes) {
    // A photo at odd sizes, chroma subsampled, so upsampling at the edges
    // is exercised.
    for (const auto& [width, height, subsample] : {std::tuple<int, int, const char*>{61, 47, "on"}, {33, 50, "off"}}) {
        SCOPED_TRACE(width);
        VImage::new_from_file(TORQUEL_SAMPLE_PHOTO)
            .crop(100, 60, width, height)
            .jpegsave(Path("photo.jpg").c_str(),
                      VImage::option()->set("Q", 85)->set("subsample_mode", std::string(subsample) == "on"
                                                                                  ? VIPS_FOREIGN_SUBSAMPLE_ON
                                                                                  : VIPS_FOREIGN_SUBSAMPLE_OFF));
        int w = 0, h = 0;
        const std::vector<uint8_t> reference = LibjpegDecode(Path("photo.jpg"), Path("photo.ppm"), w, h);
        ASSERT_FALSE(reference.empty());
        const Image decoded = Load(Path("photo.jpg"));
        ASSERT_EQ(decoded.width, w);
        ASSERT_EQ(decoded.channels, 3);
        EXPECT_TRUE(Bytes(decoded) == reference);

        // So the render of the JPEG is the render of the same pixels from
        // a PNG.
        ASSERT_TRUE(stbi_write_png(Path("same.png").c_str(), w, h, 3, reference.data(), w * 3));
        ASSERT_EQ(Render({Path("photo.jpg"), Path("from-jpeg.png")}), 0);
        ASSERT_EQ(Render({Path("same.png"), Path("from-png.png")}), 0);
        int cw, ch, cc;
        EXPECT_TRUE(StbPixels(Path("from-jpeg.png"), cw, ch, cc) == StbPixels(Path("from-png.png"), cw, ch, cc));
    }
}

// Where the pixel shown at (x, y) of a width x height picture is stored in
// a file with each EXIF orientation (stored sides swapped for 5 to 8).
struct Stored {
    int x, y;
};
Stored StoredAt(int orientation, int x, int y, int width, int height) {
    switch (orientation) {
    case 2: return {width - 1 - x, y};
    case 3: return {width - 1 - x, height - 1 - y};
    case 4: return {x, height - 1 - y};
    case 5: return {y, x};
    case 6: return {y, width - 1 - x};
    case 7: return {height - 1 - y, width - 1 - x};
    case 8: return {height - 1 - y, x};
    default: return {x, y};
    }
}

TEST_F(ImageFiles, EveryExifOrientationComesOutUpright) {
    const int width = 7, height = 4;
    const std::vector<uint8_t> upright = Pattern(width, height, 3);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool swapped = orientation >= 5;
        const int sw = swapped ? height : width, sh = swapped ? width : height;
        std::vector<uint8_t> stored(upright.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Stored at = StoredAt(orientation, x, y, width, height);
                std::memcpy(&stored[(size_t(at.y) * sw + at.x) * 3], &upright[(size_t(y) * width + x) * 3], 3);
            }
        }
        VImage file = FromBytes(stored, sw, sh, 3);
        file.set(VIPS_META_ORIENTATION, orientation);
        file.tiffsave(Path("turned.tif").c_str());
        const Image loaded = Load(Path("turned.tif"));
        EXPECT_EQ(loaded.width, width);
        EXPECT_EQ(loaded.height, height);
        EXPECT_TRUE(Bytes(loaded) == upright);
    }
}

TEST_F(ImageFiles, PhoneJpegIsRenderedUprightAndKeepsItsExif) {
    VImage photo = VImage::new_from_file(TORQUEL_SAMPLE_PHOTO).crop(0, 0, 40, 30).copy();
    photo.set(VIPS_META_ORIENTATION, 6);
    photo.set("exif-ifd0-Artist", "Ada Example");
    photo.jpegsave(Path("phone.jpg").c_str());
    for (const char* output : {"out.jpg", "out.png", "out.webp"}) {
        SCOPED_TRACE(output);
        std::string err;
        ASSERT_EQ(Render({Path("phone.jpg"), Path(output)}, &err), 0) << err;
        VImage written = VImage::new_from_file(Path(output).c_str());
        EXPECT_EQ(written.width(), 30);
        EXPECT_EQ(written.height(), 40);
        // Shown as it is stored: nothing turns it a second time.
        EXPECT_EQ(written.get_typeof(VIPS_META_ORIENTATION) ? written.get_int(VIPS_META_ORIENTATION) : 1, 1);
        ASSERT_NE(written.get_typeof("exif-ifd0-Artist"), 0u);
        EXPECT_EQ(std::string(written.get_string("exif-ifd0-Artist")).rfind("Ada Example", 0), 0u);
    }
}

TEST_F(ImageFiles, ColourProfilesEndInSrgb) {
    const std::vector<uint8_t> pixels = Pattern(9, 6, 3);
    // The same pixels, tagged as Adobe RGB.
    std::ifstream in("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", std::ios::binary);
    const std::vector<char> profile{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(profile.empty());
    VImage adobe = FromBytes(pixels, 9, 6, 3).copy();
    vips_image_set_blob_copy(adobe.get_image(), VIPS_META_ICC_NAME, profile.data(), profile.size());
    adobe.pngsave(Path("adobe.png").c_str());

    const Image loaded = Load(Path("adobe.png"));
    const VImage expected = VImage::new_from_file(Path("adobe.png").c_str())
                                .icc_transform("srgb", VImage::option()->set("embedded", true)->set("depth", 8));
    size_t size = 0;
    void* data = expected.write_to_memory(&size);
    const std::vector<uint8_t> srgb(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    g_free(data);
    EXPECT_TRUE(Bytes(loaded) == srgb);
    EXPECT_FALSE(Bytes(loaded) == pixels);  // the conversion did something

    // The output says it is sRGB.
    ASSERT_EQ(Render({Path("adobe.png"), Path("out.png")}), 0);
    VImage written = VImage::new_from_file(Path("out.png").c_str());
    ASSERT_NE(written.get_typeof(VIPS_META_ICC_NAME), 0u);
    size_t writtenSize = 0;
    const char* writtenProfile = static_cast<const char*>(written.get_blob(VIPS_META_ICC_NAME, &writtenSize));
    EXPECT_NE(std::string(writtenProfile, writtenSize).find("sRGB"), std::string::npos);

    // A picture already tagged sRGB is taken as stored, so it renders as
    // any decoder that ignores profiles sees it.
    int w, h, c;
    const std::vector<uint8_t> plain = StbPixels(TORQUEL_SAMPLE_PHOTO, w, h, c);
    EXPECT_TRUE(Bytes(Load(TORQUEL_SAMPLE_PHOTO)) == plain);
}

TEST_F(ImageFiles, SixteenBitPicturesBecomeTheirEightBitPixels) {
    const int width = 6, height = 5;
    const struct {
        const char* file;
        int channels;       // in the file
        int loadedChannels;  // given to the filter
    } cases[] = {{"rgb16.png", 3, 3}, {"rgba16.tif", 4, 4}, {"grey16.png", 1, 3}, {"greya16.tif", 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> eight = Pattern(width, height, c.channels);
        // Low bytes that the reduction must drop, not round up.
        std::vector<uint16_t> sixteen(eight.size());
        for (size_t i = 0; i < eight.size(); ++i) sixteen[i] = uint16_t(eight[i] * 256 + (i * 53) % 256);
        const bool colour = c.channels >= 3;
        VImage file = VImage::new_from_memory(sixteen.data(), sixteen.size() * 2, width, height, c.channels,
                                              VIPS_FORMAT_USHORT)
                          .copy(VImage::option()->set("interpretation", colour ? VIPS_INTERPRETATION_RGB16
                                                                                : VIPS_INTERPRETATION_GREY16));
        file.write_to_file(Path(c.file).c_str());
        ASSERT_EQ(VImage::new_from_file(Path(c.file).c_str()).format(), VIPS_FORMAT_USHORT);

        const Image loaded = Load(Path(c.file));
        ASSERT_EQ(loaded.channels, c.loadedChannels);
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            const uint8_t* px = &eight[i * c.channels];
            for (int k = 0; k < 3; ++k) expected.push_back(colour ? px[k] : px[0]);
            if (c.loadedChannels == 4) expected.push_back(px[c.channels - 1]);
        }
        EXPECT_TRUE(Bytes(loaded) == expected);
    }
}

TEST_F(ImageFiles, OutputFormatFollowsTheExtension) {
    VImage::new_from_file(TORQUEL_SAMPLE_PHOTO).crop(20, 30, 48, 36).pngsave(Path("in.png").c_str());
    // Lossless formats hold the render's own pixels.
    ASSERT_EQ(Render({Path("in.png"), Path("out.png")}), 0);
    const std::vector<uint8_t> rendered = Bytes(Load(Path("out.png")));
    const struct {
        const char* file;
        const char* loader;
        bool lossless;
    } cases[] = {{"out.tif", "tiffload", true},
                 {"out.TIFF", "tiffload", true},
                 {"out.webp", "webpload", false},
                 {"out.jpeg", "jpegload", false},
                 {"out.ppm", "ppmload", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string err;
        ASSERT_EQ(Render({Path("in.png"), Path(c.file)}, &err), 0) << err;
        VImage written = VImage::new_from_file(Path(c.file).c_str());
        EXPECT_EQ(std::string(written.get_string("vips-loader")), c.loader);
        EXPECT_EQ(written.width(), 48);
        if (c.lossless) EXPECT_TRUE(Bytes(Load(Path(c.file))) == rendered);
    }

    // Encoder settings reach the encoder.
    ASSERT_EQ(Render({Path("in.png"), Path("q20.jpg"), "--quality", "20"}), 0);
    ASSERT_EQ(Render({Path("in.png"), Path("q98.jpg"), "--quality", "98"}), 0);
    EXPECT_LT(fs::file_size(Path("q20.jpg")), fs::file_size(Path("q98.jpg")));
    ASSERT_EQ(Render({Path("in.png"), Path("stored.png"), "--compression", "0"}), 0);
    EXPECT_GT(fs::file_size(Path("stored.png")), fs::file_size(Path("out.png")));
    EXPECT_TRUE(Bytes(Load(Path("stored.png"))) == rendered);
}

TEST_F(ImageFiles, MasksComeThroughTheSameReader) {
    // A 16-bit grey mask, stored turned: it must line up with the upright
    // picture.
    const int width = 8, height = 5;
    const std::vector<uint8_t> grey = Pattern(width, height, 1);
    std::vector<uint8_t> stored(grey.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Stored at = StoredAt(6, x, y, width, height);
            stored[size_t(at.y) * height + at.x] = grey[size_t(y) * width + x];
        }
    VImage mask = FromBytes(stored, height, width, 1).cast(VIPS_FORMAT_USHORT, VImage::option()->set("shift", true));
    mask = mask.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16));
    mask.set(VIPS_META_ORIENTATION, 6);
    mask.tiffsave(Path("mask.tif").c_str());
    Image loaded;
    std::string error;
    ASSERT_TRUE(LoadMask(Path("mask.tif"), loaded, error)) << error;
    ASSERT_EQ(loaded.channels, 1);
    ASSERT_EQ(loaded.width, width);
    EXPECT_EQ(Bytes(loaded), grey);
}

}  // namespace
