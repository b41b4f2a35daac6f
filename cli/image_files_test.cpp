// Image files through libvips: what the Linux CLI reads and writes, checked
// against fixtures made here and against other decoders.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <vips/vips8>

#include <algorithm>
#include <cmath>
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
#include "cli/render_files_test_fixture.h"
#include "cli/torquel_cli.h"

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// Distinct values per channel and position, as in the CLI's other tests.
std::vector<uint8_t> Pattern(int width, int height, int channels) {
    // The mask wraps the sum to a byte: x = 6, y = 3, c = 2 gives 222 + 33 + 142 + 54 = 451,
    // stored as 195. The x * y term keeps rows from being plain shifts of each other, so a
    // misplaced pixel is likely to show.
    std::vector<uint8_t> p(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                p[(size_t(y) * width + x) * channels + c] = uint8_t((x * 37 + y * 11 + c * 71 + x * y * (c + 1)) & 255);
    return p;
}

VImage FromBytes(const std::vector<uint8_t>& bytes, int width, int height, int channels) {
    // libvips refers to the vector's memory instead of copying it, so `bytes` must outlive the
    // image and whatever is still to be computed from it. The const_cast just satisfies the
    // signature. One or two channels are marked as grey, three or four as sRGB.
    return VImage::new_from_memory(const_cast<uint8_t*>(bytes.data()), bytes.size(), width, height, channels,
                                   VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation",
                                    channels >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W));
}

std::vector<uint8_t> Bytes(const Image& image) {
    return std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + image.ByteCount());
}

std::vector<uint8_t> StbPixels(const std::string& path, int& width, int& height, int& channels) {
    // The final 0 asks for the channels the file has, so `channels` describes both the file and
    // the returned pixels. A file that stb cannot decode gives an empty vector.
    uint8_t* data = stbi_load(path.c_str(), &width, &height, &channels, 0);
    if (!data) return {};
    std::vector<uint8_t> pixels(data, data + size_t(width) * height * channels);
    stbi_image_free(data);
    return pixels;
}

class ImageFiles : public RenderFilesTest {
protected:
    ImageFiles() : RenderFilesTest("torquel-files-") {}
    // libvips has to be started before the first VImage is made; gtest calls this once, ahead of
    // the suite's tests.
    static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("image_files_test"), 0); }

    Image Load(const std::string& path) const {
        Image image;
        std::string error;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is
        // recorded and the test goes on with whatever the image holds. Callers that index into the
        // pixels assert the channel count first.
        EXPECT_TRUE(LoadPicture(path, image, error)) << error;
        return image;
    }
};

// djpeg's output as interleaved RGB; empty when it fails.
std::vector<uint8_t> LibjpegDecode(const std::string& jpeg, const std::string& ppm, int& width, int& height) {
    const std::string command = "djpeg -ppm -outfile '" + ppm + "' '" + jpeg + "'";
    // A missing djpeg also ends with a nonzero status, so it shows up as an empty result, which
    // the test asserts against.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // The extraction stops right after the maximum value. The single whitespace byte behind it
    // must be consumed, or the pixels would all be read one byte off.
    in.get();
    // P6 with a maximum of 255 means three channels of one byte each, which the size computed
    // below relies on. Grey output would be P5.
    if (magic != "P6" || maxValue != 255) return {};
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
    // A file that ends early sets the stream's fail state, so a partly filled buffer is not
    // returned.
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
        // The height needs no check of its own: with width and channels equal, the vectors below
        // can match only if the heights do too.
        ASSERT_EQ(decoded.width, w);
        ASSERT_EQ(decoded.channels, 3);
        EXPECT_TRUE(Bytes(decoded) == reference);

        // So the render of the JPEG is the render of the same pixels from
        // a PNG.
        ASSERT_TRUE(stbi_write_png(Path("same.png").c_str(), w, h, 3, reference.data(), w * 3));
        // Both renders are written as PNG, which is lossless, so a difference in the outputs would
        // come from the input or the render and not from the encoder.
        ASSERT_EQ(Render({Path("photo.jpg"), Path("from-jpeg.png")}), 0);
        ASSERT_EQ(Render({Path("same.png"), Path("from-png.png")}), 0);
        int cw, ch, cc;
        // Both calls write the same three size variables, in an unspecified order, so the pixels
        // are compared and the sizes are not used.
        EXPECT_TRUE(StbPixels(Path("from-jpeg.png"), cw, ch, cc) == StbPixels(Path("from-png.png"), cw, ch, cc));
    }
}

// Where the pixel shown at (x, y) of a width x height picture is stored in
// a file with each EXIF orientation (stored sides swapped for 5 to 8).
struct Stored {
    int x, y;
};
// `width` and `height` are those of the upright picture. For a 7 x 4 picture with orientation 6,
// the file is 4 wide and 7 high: shown (6, 0) is stored at (0, 0), and shown (0, 0) at (0, 6), the
// start of its last row.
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
    // Unequal sides make a missing swap visible in the size, and the few pixels still differ
    // enough to reveal a wrong mirror.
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
                // Rows of the file are `sw` pixels long, not `width`. StoredAt maps the 28 shown
                // pixels to 28 different places, so no zero from the vector's construction
                // remains.
                std::memcpy(&stored[(size_t(at.y) * sw + at.x) * 3], &upright[(size_t(y) * width + x) * 3], 3);
            }
        }
        VImage file = FromBytes(stored, sw, sh, 3);
        // The tag tells a reader how to turn the picture and leaves the stored pixels alone. TIFF
        // keeps both the tag and the exact values, so the loaded bytes can be compared with the
        // upright pattern.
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
    // Orientation 6 is a quarter turn: the stored 40 x 30 has to come out as 30 x 40, as checked
    // for each output below.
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
        // Fatal, because get_string on the next line throws when the field is absent.
        ASSERT_NE(written.get_typeof("exif-ifd0-Artist"), 0u);
        // rfind with position 0 tests for a prefix. libvips appends the tag's type and length to
        // the text it reads from EXIF, so the whole string would not be equal.
        EXPECT_EQ(std::string(written.get_string("exif-ifd0-Artist")).rfind("Ada Example", 0), 0u);
    }
}

std::string ReadProfile(const std::string& name) {
    std::ifstream in("/usr/share/color/icc/" + name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

VImage Tagged(VImage image, const std::string& profile) {
    // A VImage passed by value still shares the underlying image with the caller. Without this
    // copy, the blob would be attached to the caller's picture too, and `photo` would no longer
    // serve as the untagged source.
    image = image.copy();
    vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, profile.data(), profile.size());
    return image;
}

// The ICC profile a file carries, or "" for none.
std::string ProfileOf(const std::string& path) {
    VImage image = VImage::new_from_file(path.c_str());
    if (image.get_typeof(VIPS_META_ICC_NAME) == 0) return "";
    size_t size = 0;
    // The blob belongs to `image`, which ends with this function, so its bytes are copied into the
    // returned string.
    const void* data = image.get_blob(VIPS_META_ICC_NAME, &size);
    return std::string(static_cast<const char*>(data), size);
}

// Whether an ICC profile's colorants are sRGB's primaries (adapted to D50,
// as profiles store them): what makes it an sRGB profile, whatever its
// description says or how it is encoded.
bool HasSrgbColorants(const std::string& profile) {
    auto be32 = [&profile](size_t at) {
        return at + 4 <= profile.size() ? uint32_t(uint8_t(profile[at])) << 24 | uint32_t(uint8_t(profile[at + 1])) << 16 |
                                              uint32_t(uint8_t(profile[at + 2])) << 8 | uint32_t(uint8_t(profile[at + 3]))
                                        : 0u;
    };
    const struct {
        const char* tag;
        double xyz[3];
    } expected[] = {{"rXYZ", {0.4361, 0.2225, 0.0139}},
                    {"gXYZ", {0.3851, 0.7169, 0.0971}},
                    {"bXYZ", {0.1431, 0.0606, 0.7141}}};
    const uint32_t tags = be32(128);
    for (const auto& colorant : expected) {
        bool found = false;
        for (uint32_t i = 0; i < tags && !found; ++i) {
            const size_t entry = 132 + size_t(i) * 12;
            if (profile.compare(entry, 4, colorant.tag) != 0) continue;
            const size_t data = be32(entry + 4);
            if (profile.compare(data, 4, "XYZ ") != 0) return false;
            for (int c = 0; c < 3; ++c) {
                const double value = int32_t(be32(data + 8 + size_t(c) * 4)) / 65536.0;
                if (std::abs(value - colorant.xyz[c]) > 0.002) return false;
            }
            found = true;
        }
        if (!found) return false;
    }
    return true;
}

std::vector<uint8_t> Pixels(const VImage& image) {
    size_t size = 0;
    void* data = image.write_to_memory(&size);
    const std::vector<uint8_t> pixels(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    g_free(data);
    return pixels;
}

TEST_F(ImageFiles, ProfiledPicturesRenderTheirStoredValuesAndKeepTheProfile) {
    const std::string adobe = ReadProfile("compatibleWithAdobeRGB1998.icc");
    ASSERT_FALSE(HasSrgbColorants(adobe));
    ASSERT_EQ(adobe.substr(16, 4), "RGB ");
    const VImage photo = VImage::new_from_file(TORQUEL_SAMPLE_PHOTO).crop(90, 50, 45, 31);
    // The same values with and without the profile: a JPEG's profile does
    // not change its compressed data.
    photo.pngsave(Path("plain.png").c_str());
    Tagged(photo, adobe).pngsave(Path("tagged.png").c_str());
    photo.jpegsave(Path("plain.jpg").c_str());
    Tagged(photo, adobe).jpegsave(Path("tagged.jpg").c_str());

    for (const char* format : {"png", "jpg"}) {
        SCOPED_TRACE(format);
        const std::string plain = Path(std::string("plain.") + format);
        const std::string tagged = Path(std::string("tagged.") + format);
        ASSERT_EQ(ProfileOf(tagged), adobe);
        EXPECT_TRUE(Bytes(Load(tagged)) == Bytes(Load(plain)));

        // The render is the untagged values' render, and says what space its
        // values are in, whatever the output's format.
        ASSERT_EQ(Render({plain, Path("plain-out.png")}), 0);
        for (const char* output : {"out.png", "out.jpg", "out.tif", "out.webp"}) {
            SCOPED_TRACE(output);
            std::string err;
            ASSERT_EQ(Render({tagged, Path(output)}, &err), 0) << err;
            EXPECT_EQ(ProfileOf(Path(output)), adobe);
        }
        EXPECT_TRUE(Bytes(Load(Path("out.png"))) == Bytes(Load(Path("plain-out.png"))));

        // On request, the values are converted to sRGB first and the output
        // tagged so.
        const std::vector<uint8_t> converted = Pixels(VImage::new_from_file(tagged.c_str())
                                                          .icc_transform("srgb", VImage::option()
                                                                                     ->set("embedded", true)
                                                                                     ->set("depth", 8)));
        Image loaded;
        std::string error;
        LoadOptions toSrgb;
        toSrgb.toSrgb = true;
        ASSERT_TRUE(LoadPicture(tagged, loaded, error, toSrgb)) << error;
        EXPECT_TRUE(Bytes(loaded) == converted);
        EXPECT_FALSE(Bytes(loaded) == Bytes(Load(plain)));  // the conversion did something
        FromBytes(converted, loaded.width, loaded.height, 3).pngsave(Path("converted.png").c_str());
        ASSERT_EQ(Render({Path("converted.png"), Path("converted-out.png")}), 0);
        ASSERT_EQ(Render({tagged, Path("srgb-out.png"), "--to-srgb"}), 0);
        EXPECT_TRUE(Bytes(Load(Path("srgb-out.png"))) == Bytes(Load(Path("converted-out.png"))));
        const std::string written = ProfileOf(Path("srgb-out.png"));
        EXPECT_EQ(written.substr(16, 4), "RGB ");
        EXPECT_TRUE(HasSrgbColorants(written));
    }

    // A grey profile cannot describe the RGB the grey values are rendered
    // as: the values are kept, the profile is not written.
    const std::vector<uint8_t> grey = Pattern(9, 6, 1);
    Tagged(FromBytes(grey, 9, 6, 1), ReadProfile("Gray.icc")).pngsave(Path("grey.png").c_str());
    ASSERT_EQ(ProfileOf(Path("grey.png")).substr(16, 4), "GRAY");
    const Image loaded = Load(Path("grey.png"));
    ASSERT_EQ(loaded.channels, 3);
    for (size_t i = 0; i < grey.size(); ++i) ASSERT_EQ(loaded.pixels[i * 3 + 1], grey[i]);
    ASSERT_EQ(Render({Path("grey.png"), Path("grey-out.png")}), 0);
    EXPECT_EQ(ProfileOf(Path("grey-out.png")), "");

    // A picture already tagged sRGB is taken as stored either way, so it
    // renders as any decoder that ignores profiles sees it.
    int w, h, c;
    const std::vector<uint8_t> plain = StbPixels(TORQUEL_SAMPLE_PHOTO, w, h, c);
    EXPECT_TRUE(Bytes(Load(TORQUEL_SAMPLE_PHOTO)) == plain);
    Image sample;
    std::string error;
    LoadOptions toSrgb;
    toSrgb.toSrgb = true;
    ASSERT_TRUE(LoadPicture(TORQUEL_SAMPLE_PHOTO, sample, error, toSrgb)) << error;
    EXPECT_TRUE(Bytes(sample) == plain);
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

        // Kept at 16 bits, the samples are the file's.
        Image kept;
        std::string error;
        LoadOptions keepDeep;
        keepDeep.keepDeep = true;
        ASSERT_TRUE(LoadPicture(Path(c.file), kept, error, keepDeep)) << error;
        ASSERT_EQ(kept.bitsPerSample, 16);
        ASSERT_EQ(kept.channels, c.loadedChannels);
        std::vector<uint16_t> expectedDeep;
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            const uint16_t* px = &sixteen[i * c.channels];
            for (int k = 0; k < 3; ++k) expectedDeep.push_back(colour ? px[k] : px[0]);
            if (c.loadedChannels == 4) expectedDeep.push_back(px[c.channels - 1]);
        }
        std::vector<uint16_t> keptSamples(expectedDeep.size());
        ASSERT_EQ(kept.ByteCount(), keptSamples.size() * 2);
        std::memcpy(keptSamples.data(), kept.pixels.get(), kept.ByteCount());
        EXPECT_EQ(keptSamples, expectedDeep);
    }
}

// A 16-bit picture written as PNG or TIFF is rendered as the 8-bit picture
// it rounds to and written at 16 bits; every sample the effect left as it
// was (outside the mask, the alpha channel) keeps its own value. Other
// formats, and --8-bit, get the 8-bit render of the high bytes, as before.
TEST_F(ImageFiles, SixteenBitPicturesRenderAtSixteenBits) {
    const int width = 41, height = 23;
    const std::vector<uint8_t> maskBytes = [&] {
        std::vector<uint8_t> m(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) m[size_t(y) * width + x] = x < 12 ? 0 : uint8_t(std::min(255, x * 9 + y));
        return m;
    }();
    FromBytes(maskBytes, width, height, 1).pngsave(Path("mask.png").c_str());
    const std::string settings = "Line Width=30,Mix=85";

    for (const auto& c : {std::make_pair("rgb16.png", 3), std::make_pair("rgba16.tif", 4)}) {
        SCOPED_TRACE(c.first);
        const int channels = c.second;
        const std::vector<uint8_t> eight = Pattern(width, height, channels);
        std::vector<uint16_t> deep(eight.size());
        for (size_t i = 0; i < deep.size(); ++i) deep[i] = uint16_t(eight[i] * 256 + (i * 53) % 256);
        VImage::new_from_memory(deep.data(), deep.size() * 2, width, height, channels, VIPS_FORMAT_USHORT)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
            .write_to_file(Path(c.first).c_str());
        // The same picture at 8 bits, rounded and by its high bytes.
        std::vector<uint8_t> rounded, high;
        for (uint16_t v : deep) {
            rounded.push_back(uint8_t((v * 255 + 32767) / 65535));
            high.push_back(uint8_t(v >> 8));
        }
        FromBytes(rounded, width, height, channels).pngsave(Path("rounded.png").c_str());
        FromBytes(high, width, height, channels).pngsave(Path("high.png").c_str());
        ASSERT_EQ(Render({Path("rounded.png"), Path("rounded-out.png"), "--set", settings, "--mask", Path("mask.png")}), 0);
        ASSERT_EQ(Render({Path("high.png"), Path("high-out.png"), "--set", settings, "--mask", Path("mask.png")}), 0);
        const std::vector<uint8_t> renderedRounded = Bytes(Load(Path("rounded-out.png")));
        const std::vector<uint8_t> renderedHigh = Bytes(Load(Path("high-out.png")));

        const std::string out = Path(std::string("out-") + c.first);
        std::string err;
        ASSERT_EQ(Render({Path(c.first), out, "--set", settings, "--mask", Path("mask.png")}, &err), 0) << err;
        VImage written = VImage::new_from_file(out.c_str());
        ASSERT_EQ(written.format(), VIPS_FORMAT_USHORT);
        ASSERT_EQ(written.bands(), channels);
        size_t size = 0;
        void* memory = written.write_to_memory(&size);
        ASSERT_EQ(size, deep.size() * 2);
        std::vector<uint16_t> result(deep.size());
        std::memcpy(result.data(), memory, size);
        g_free(memory);
        int changed = 0;
        for (size_t i = 0; i < deep.size(); ++i) {
            const uint8_t r = renderedRounded[i];
            const bool left = r == rounded[i];
            ASSERT_EQ(result[i], left ? deep[i] : uint16_t(r * 257)) << "sample " << i;
            changed += !left;
            if ((channels == 4 && i % 4 == 3) || maskBytes[i / size_t(channels)] == 0) {
                ASSERT_EQ(result[i], deep[i]) << i;
            }
        }
        EXPECT_GT(changed, int(deep.size()) / 3);

        // Asked for 8 bits, or written where 16 do not fit: as before.
        ASSERT_EQ(Render({Path(c.first), Path("eight.png"), "--set", settings, "--mask", Path("mask.png"), "--8-bit"}), 0);
        EXPECT_EQ(VImage::new_from_file(Path("eight.png").c_str()).format(), VIPS_FORMAT_UCHAR);
        EXPECT_TRUE(Bytes(Load(Path("eight.png"))) == renderedHigh);
        if (channels == 3) {
            ASSERT_EQ(Render({Path(c.first), Path("eight.ppm"), "--set", settings, "--mask", Path("mask.png")}), 0);
            EXPECT_TRUE(Bytes(Load(Path("eight.ppm"))) == renderedHigh);
        }
    }
}

TEST_F(ImageFiles, OutputFormatFollowsTheExtension) {
    VImage::new_from_file(TORQUEL_SAMPLE_PHOTO).crop(20, 30, 48, 36).pngsave(Path("in.png").c_str());
    // Lossless formats hold the render's own pixels.
    ASSERT_EQ(Render({Path("in.png"), Path("out.png")}), 0);
    const std::vector<uint8_t> rendered = Bytes(Load(Path("out.png")));
    // "out.TIFF" checks that the case of the extension does not matter. The loader name shows what
    // was really written, since libvips picks its loader by a file's contents and not by its name.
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
        // JPEG and WebP outputs are lossy, so for them the format and width are all that is
        // compared.
        if (c.lossless) {
            EXPECT_TRUE(Bytes(Load(Path(c.file))) == rendered);
        }
    }

    // Encoder settings reach the encoder.
    ASSERT_EQ(Render({Path("in.png"), Path("q20.jpg"), "--quality", "20"}), 0);
    ASSERT_EQ(Render({Path("in.png"), Path("q98.jpg"), "--quality", "98"}), 0);
    // The sizes are compared with each other instead of fixed numbers, which would depend on the
    // encoder's version.
    EXPECT_LT(fs::file_size(Path("q20.jpg")), fs::file_size(Path("q98.jpg")));
    ASSERT_EQ(Render({Path("in.png"), Path("stored.png"), "--compression", "0"}), 0);
    // Level 0 stores the data without compressing it, so the file grows while the pixels, checked
    // next, stay the same.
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
            // The stored mask is 5 wide and 8 high, so a row is `height` values long. Shown (0, 0)
            // is stored at (0, 7), which is index 7 * 5 + 0 = 35.
            stored[size_t(at.y) * height + at.x] = grey[size_t(y) * width + x];
        }
    // The sides are passed swapped, as stored. With "shift" the values move up into the high byte;
    // a plain cast would leave them at 0 to 255, and the reduction to 8 bits would turn them all
    // into 0.
    VImage mask = FromBytes(stored, height, width, 1).cast(VIPS_FORMAT_USHORT, VImage::option()->set("shift", true));
    // The cast changes the sample format but not the interpretation FromBytes set for 8-bit grey,
    // so the image is marked as 16-bit grey here.
    mask = mask.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16));
    mask.set(VIPS_META_ORIENTATION, 6);
    mask.tiffsave(Path("mask.tif").c_str());
    Image loaded;
    std::string error;
    ASSERT_TRUE(LoadMask(Path("mask.tif"), loaded, error)) << error;
    // A mask stays at one channel, whereas LoadPicture turns grey into three, so its bytes can be
    // compared directly with the upright grey values.
    ASSERT_EQ(loaded.channels, 1);
    ASSERT_EQ(loaded.width, width);
    EXPECT_EQ(Bytes(loaded), grey);
}

}  // namespace
