// Profiles and orientation at the byte level, checked against libvips as an
// independent reader of the files.
#include "cli/embedded_profile.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <vips/vips8>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// An absent file gives an empty string instead of an error, so SetUp checks the size of the
// profile it reads.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the file is complete before a test
// opens it again.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// True when every chunk of a PNG file has the right CRC: libvips's reader
// does not check those of ancillary chunks, other readers drop such chunks.
bool PngChunksIntact(const std::string& png) {
    // The walk starts behind the 8-byte signature. A chunk takes 12 bytes besides its data:
    // length, type and CRC, 4 each.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const Bytef*>(png.data() + at);
        const uint32_t length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        // The loop condition keeps this subtraction from wrapping, so a huge length field fails
        // here before the CRC is looked up behind the data.
        if (length > png.size() - at - 12) return false;
        const Bytef* stored = p + 8 + length;
        const uint32_t crc = uint32_t(stored[0]) << 24 | uint32_t(stored[1]) << 16 | uint32_t(stored[2]) << 8 | stored[3];
        // The CRC covers type and data but not the length field: for 13 bytes of data, 17 bytes
        // from p + 4.
        if (crc32(0, p + 4, length + 4) != crc) return false;
        at += length + 12;
    }
    // Leftover bytes too few for a chunk, or a file shorter than the signature, end up here as a
    // mismatch.
    return at == png.size();
}

// get_blob throws for a missing field, so its presence is asked first. The blob stays the image's
// own, hence the copy into a string.
std::string ProfileOf(const VImage& image) {
    if (image.get_typeof(VIPS_META_ICC_NAME) == 0) return "";
    size_t size = 0;
    const void* data = image.get_blob(VIPS_META_ICC_NAME, &size);
    return std::string(static_cast<const char*>(data), size);
}

std::string PixelsOf(const VImage& image) {
    size_t size = 0;
    // This runs the whole pipeline, reading the file behind the image to its end. The buffer
    // belongs to the caller and is released with g_free once copied.
    void* data = image.write_to_memory(&size);
    std::string pixels(static_cast<const char*>(data), size);
    g_free(data);
    return pixels;
}

class EmbeddedProfile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(VIPS_INIT("embedded_profile_test"), 0);
        // Files are rewritten under the same names: nothing may come from
        // the cache of earlier loads.
        vips_cache_set_max(0);
    }
    void SetUp() override {
        // Named after the test, so different tests do not overwrite each other's files when run in
        // parallel; leftovers of an earlier run are removed first.
        dir_ = fs::temp_directory_path() /
               ("torquel-profile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        adobe_ = ReadFile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty profile.
        ASSERT_EQ(adobe_.size(), 580u);
        // A picture with an EXIF block, which a profile must not displace.
        picture_ = VImage::black(23, 17, VImage::option()->set("bands", 3)).copy();
        // Each band of the black picture gets its own constant. The sum is no longer 8-bit, so it
        // is cast back.
        picture_ = (picture_ + std::vector<double>{40, 120, 200}).cast(VIPS_FORMAT_UCHAR);
        picture_ = picture_.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        picture_.set("exif-ifd0-Artist", "Ada Example");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::string adobe_;
    VImage picture_;
};

TEST_F(EmbeddedProfile, StoredProfileIsWhatReadersFind) {
    // A profile past one JPEG segment and one stored deflate block: its size
    // field says so, the rest is padding.
    std::string large = adobe_ + std::string(150000, '\0');
    // Bytes 0 to 3 of an ICC profile hold its size, high byte first: 580 + 150000 = 150580 becomes
    // 00 02 4C 34.
    large[0] = char(large.size() >> 24);
    large[1] = char(large.size() >> 16 & 0xFF);
    large[2] = char(large.size() >> 8 & 0xFF);
    large[3] = char(large.size() & 0xFF);
    for (const char* name : {"plain.png", "plain.jpg", "plain.tif"}) {
        for (const std::string* profile : {&adobe_, &large}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(profile->size()));
            // Written afresh for each profile; otherwise the second round would start from a file
            // that already has one, and embedding would change nothing.
            picture_.write_to_file(Path(name).c_str());
            // The reference is the decoded file, not picture_, because JPEG does not give back
            // exact values. It is read in full before the file is overwritten below.
            const std::string pixels = PixelsOf(VImage::new_from_file(Path(name).c_str()));
            std::string file = ReadFile(Path(name));
            ASSERT_TRUE(EmbedIccProfile(file, *profile));
            WriteFile(Path(name), file);
            if (std::string(name) == "plain.png") {
                EXPECT_TRUE(PngChunksIntact(file));
            }
            const VImage back = VImage::new_from_file(Path(name).c_str());
            EXPECT_TRUE(ProfileOf(back) == *profile);
            EXPECT_TRUE(PixelsOf(back) == pixels);
            if (std::string(name) == "plain.jpg") {
                EXPECT_NE(back.get_typeof("exif-ifd0-Artist"), 0u);
            }
            // A file that has a profile keeps it.
            const std::string before = file;
            // A profile already present counts as success, so the unchanged bytes, not the return
            // value, show that "other" was not stored.
            EXPECT_TRUE(EmbedIccProfile(file, "other"));
            EXPECT_TRUE(file == before);
        }
    }

    std::string bmp = "BM" + std::string(60, '\0');
    EXPECT_FALSE(EmbedIccProfile(bmp, adobe_));
}

TEST_F(EmbeddedProfile, JpegOrientationAndProfileAreRead) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        VImage turned = picture_.copy();
        turned.set(VIPS_META_ORIENTATION, orientation);
        // Odd orientations carry a profile and even ones none, so the test also sees that neither
        // fact depends on the other.
        if (orientation % 2) {
            vips_image_set_blob_copy(turned.get_image(), VIPS_META_ICC_NAME, adobe_.data(), adobe_.size());
        }
        turned.jpegsave(Path("turned.jpg").c_str());
        const std::string file = ReadFile(Path("turned.jpg"));
        const JpegFacts facts = ReadJpegFacts(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        EXPECT_EQ(facts.orientation, orientation);
        EXPECT_TRUE(facts.icc == (orientation % 2 ? adobe_ : ""));
    }

    // Several chunks, in their order; a chunk missing leaves no profile.
    picture_.jpegsave(Path("plain.jpg").c_str());
    std::string file = ReadFile(Path("plain.jpg"));
    std::string large = adobe_ + std::string(150000, 'x');
    ASSERT_TRUE(EmbedIccProfile(file, large));
    auto facts = [](const std::string& bytes) {
        return ReadJpegFacts(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    EXPECT_TRUE(facts(file).icc == large);
    std::string gap = file;
    // The identifier with its closing zero is 12 bytes long and the chunk number follows it, so
    // second + 12 is the number of chunk 2.
    const size_t second = gap.find(std::string("ICC_PROFILE") + '\0' + '\x02');
    ASSERT_NE(second, std::string::npos);
    gap[second + 12] = '\x03';  // chunk 3 twice, chunk 2 missing
    EXPECT_TRUE(facts(gap).icc.empty());

    // Damaged and cut files are read as far as they go, never past their end.
    for (size_t size = 0; size < 700; ++size) {
        // The results are not compared: the loop passes if no call crashes. Each prefix has its
        // own buffer, so a memory checker can notice a read past its end.
        const std::string cut = file.substr(0, size);
        facts(cut);
        std::string copy = cut;
        EmbedIccProfile(copy, adobe_);
    }
    for (const char* name : {"plain.png", "plain.tif"}) {
        picture_.write_to_file(Path(name).c_str());
        const std::string whole = ReadFile(Path(name));
        // A step of 7 shares no factor with 2 or 4, so the cuts fall at all alignments of the
        // fields.
        for (size_t size = 0; size < whole.size(); size += 7) {
            std::string copy = whole.substr(0, size);
            EmbedIccProfile(copy, adobe_);
            uint32_t width = 0, height = 0;
            ReadHeaderSize(reinterpret_cast<const uint8_t*>(copy.data()), copy.size(), width, height);
        }
    }
}

TEST_F(EmbeddedProfile, HeaderSizeIsReadWithoutDecoding) {
    const std::vector<uint8_t> pixels(size_t(23) * 17 * 3, 99);
    ASSERT_TRUE(stbi_write_bmp(Path("p.bmp").c_str(), 23, 17, 3, pixels.data()));
    for (const char* name : {"p.png", "p.jpg", "p.tif", "p.gif", "p.bmp"}) {
        SCOPED_TRACE(name);
        // stb_image_write has already made the BMP above. All five files are 23 x 17, with unequal
        // sides so that swapped ones would show.
        if (std::string(name) != "p.bmp") picture_.write_to_file(Path(name).c_str());
        const std::string file = ReadFile(Path(name));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(ReadHeaderSize(reinterpret_cast<const uint8_t*>(file.data()), file.size(), width, height));
        EXPECT_EQ(width, 23u);
        EXPECT_EQ(height, 17u);
    }
    uint32_t width = 0, height = 0;
    // 13 is the length of the text without its closing zero.
    EXPECT_FALSE(ReadHeaderSize(reinterpret_cast<const uint8_t*>("not a picture"), 13, width, height));
}

}  // namespace
