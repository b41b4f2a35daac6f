// The Windows build's image files against the Linux build's: the native
// build wrote the fixtures and what libvips decodes from each
// (cross_fixtures_main.cpp); the imaging component must give the same.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/image_io.h"
#include "cli/render_files_test_fixture.h"
#include "cli/torquel_cli.h"

namespace fs = std::filesystem;

namespace {

// The folder comes from a macro that the build has to define.
const std::string kFixtures = TORQUEL_CLI_FIXTURES;

std::string Fixture(const std::string& name) { return kFixtures + "/" + name; }

// A file that cannot be opened reads as an empty string, which the profile comparison below relies
// on.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::string pixels;
};

// Parses the "W H C" line and takes the rest as raw pixels. If the file is missing the sizes stay
// 0, which the width check in the test catches.
Decoded ReadDecoded(const std::string& path) {
    Decoded d;
    std::ifstream in(path, std::ios::binary);
    in >> d.width >> d.height >> d.channels;
    // Drops exactly the newline that ends the header. Skipping whitespace in general would also
    // swallow leading pixels whose bytes happen to be blanks, such as 32 or 10.
    in.get();
    d.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return d;
}

std::string Pixels(const Image& image) {
    return std::string(reinterpret_cast<const char*>(image.pixels.get()), image.ByteCount());
}

class CrossPlatformFiles : public RenderFilesTest {
protected:
    CrossPlatformFiles() : RenderFilesTest("torquel-cross-") {}
    void SetUp() override {
        // The generator writes this render last, after the decoded pictures, so its presence
        // stands for a finished run. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(fs::exists(Fixture("tagged-photo.torsion-field.png")))
            << kFixtures << " is incomplete: the native build writes it (torquel-cli-fixtures)";
        RenderFilesTest::SetUp();
    }
};

TEST_F(CrossPlatformFiles, PicturesDecodeAsInTheLinuxBuild) {
    // Upright, 16 bits reduced, profiles found in JPEG (APP2) and PNG.
    for (const char* name : {"tagged-photo.png", "tagged.png", "tagged.jpg", "orientation-1.jpg",
                             "orientation-2.jpg", "orientation-3.jpg", "orientation-4.jpg", "orientation-5.jpg",
                             "orientation-6.jpg", "orientation-7.jpg", "orientation-8.jpg", "orientation-6.tif",
                             "rgb16.png", "rgba16.png", "palette.gif"}) {
        SCOPED_TRACE(name);
        const Decoded native = ReadDecoded(Fixture(std::string(name) + ".decoded"));
        ASSERT_GT(native.width, 0);
        Image image;
        std::string error;
        ASSERT_TRUE(LoadPicture(Fixture(name), image, error)) << error;
        EXPECT_EQ(image.width, native.width);
        EXPECT_EQ(image.height, native.height);
        ASSERT_EQ(image.channels, native.channels);
        // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing both pixel buffers,
        // as EXPECT_EQ would.
        EXPECT_TRUE(Pixels(image) == native.pixels);
        // The generator leaves no .icc file for a picture without a profile, so ReadFile gives ""
        // and the test then demands that PictureProfile be empty too.
        EXPECT_EQ(PictureProfile(image), ReadFile(Fixture(std::string(name) + ".icc")));
    }
}

TEST_F(CrossPlatformFiles, TaggedPhotoRendersAsInTheLinuxBuildAndKeepsItsProfile) {
    const std::string profile = ReadFile(Fixture("tagged.png.icc"));
    ASSERT_EQ(profile.compare(16, 4, "RGB "), 0);
    int w = 0, h = 0, c = 0;
    stbi_uc* reference = stbi_load(Fixture("tagged-photo.torsion-field.png").c_str(), &w, &h, &c, 0);
    ASSERT_NE(reference, nullptr);
    const std::string expected(reinterpret_cast<const char*>(reference), size_t(w) * h * c);
    stbi_image_free(reference);

    for (const char* output : {"out.png", "out.tif", "out.jpg", "out.bmp"}) {
        SCOPED_TRACE(output);
        std::string err;
        ASSERT_EQ(Render({Fixture("tagged-photo.png"), Path(output), "--preset", "Torsion Field"}, &err), 0) << err;
        Image written;
        ASSERT_TRUE(LoadPicture(Path(output), written, err)) << err;
        // BMP files hold no profile.
        EXPECT_TRUE(PictureProfile(written) == (std::string(output) == "out.bmp" ? "" : profile));
        ASSERT_EQ(written.width, w);
        if (std::string(output) != "out.jpg") {
            EXPECT_TRUE(Pixels(written) == expected);
        }
    }
    // A 16-bit picture renders to the Linux build's 16-bit pixels, in PNG
    // and TIFF; with --8-bit to 8 bits.
    for (const char* name : {"rgb16", "rgba16"}) {
        SCOPED_TRACE(name);
        int rw = 0, rh = 0, rc = 0;
        stbi_us* deep = stbi_load_16(Fixture(std::string(name) + ".rendered.png").c_str(), &rw, &rh, &rc, 0);
        ASSERT_NE(deep, nullptr);
        const std::string deepExpected(reinterpret_cast<const char*>(deep), size_t(rw) * rh * rc * 2);
        stbi_image_free(deep);
        LoadOptions keepDeep;
        keepDeep.keepDeep = true;
        for (const char* output : {"deep.png", "deep.tif"}) {
            SCOPED_TRACE(output);
            std::string err;
            ASSERT_EQ(Render({Fixture(std::string(name) + ".png"), Path(output), "--preset", "Torsion Field", "--set",
                              "Mix=60"}, &err), 0) << err;
            Image written;
            ASSERT_TRUE(LoadPicture(Path(output), written, err, keepDeep)) << err;
            ASSERT_EQ(written.bitsPerSample, 16);
            ASSERT_EQ(written.channels, rc);
            EXPECT_TRUE(Pixels(written) == deepExpected);
        }
        std::string err;
        ASSERT_EQ(Render({Fixture(std::string(name) + ".png"), Path("eight.png"), "--8-bit"}, &err), 0) << err;
        Image eight;
        ASSERT_TRUE(LoadPicture(Path("eight.png"), eight, err, keepDeep)) << err;
        EXPECT_EQ(eight.bitsPerSample, 8);
    }

    // Converting needs a colour engine this build does not have: said so,
    // nothing written.
    std::string err;
    EXPECT_EQ(Render({Fixture("tagged.png"), Path("srgb.png"), "--to-srgb"}, &err), kExitFailure);
    EXPECT_NE(err.find("--to-srgb is not available"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(Path("srgb.png")));
}

}  // namespace
