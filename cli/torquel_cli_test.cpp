#include "cli/torquel_cli.h"
#include "settings/registry_script.h"
#include "cli/command_line.h"
#include "settings/suggest.h"
#include "cli/usage.h"
#include "torquel_version.h"

#include "cli/image_io.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "settings/settings_record.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "host_interface/plugin_interface.h"
#include "settings/builtin_presets.h"
#include "settings/preset_record.h"
#include "settings/script_presets.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// Distinct, uneven values per channel, so a swapped channel, a transposed
// index or a wrong stride shows in the output.
Picture MakePicture(int width, int height, int channels) {
    // The pixels depend on position alone, so the same size gives the same picture in each call,
    // and a test can build its reference from a second one.
    Picture p{width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.pixels[(size_t(y) * width + x) * channels];
            const int v[4] = {(x * 37 + y * 11) & 255, (x * x + 3 * y * y + 40) & 255,
                              ((x ^ y) * 23 + 90) & 255, (x * 9 + y * 5 + 7) & 255};
            // With two channels the second is alpha and takes the fourth formula. At x = 1, y = 2
            // the formulas give 59, 53, 159 and 26, so the pixel is (59, 26) in grey with alpha
            // and (59, 53, 159) in RGB.
            for (int c = 0; c < channels; ++c) px[c] = uint8_t(channels <= 2 && c == 1 ? v[3] : v[c]);
        }
    }
    return p;
}

// A ramp from 0 to 255 across the width, with the low four bits flipped in odd rows so that the
// rows differ. The division needs a width of at least 2. At width 21 and x = 10 the ramp is 2550 /
// 20 = 127, which an odd row turns into 112.
Picture MakeMask(int width, int height) {
    Picture m{width, height, 1, std::vector<uint8_t>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) m.pixels[size_t(y) * width + x] = uint8_t((x * 255 / (width - 1)) ^ (y & 1 ? 0x0F : 0));
    return m;
}

// A failed ASSERT leaves this helper only, so the calling test goes on after it. The stride given
// is that of rows without padding.
void WritePng(const fs::path& path, const Picture& p) {
    ASSERT_TRUE(stbi_write_png(path.string().c_str(), p.width, p.height, p.channels, p.pixels.data(),
                               p.width * p.channels));
}

// Asking for 0 channels makes stb_image keep the file's own count, which the tests on alpha and
// grey compare. A file that cannot be read gives a picture without pixels, which then differs from
// any real reference.
Picture ReadPng(const fs::path& path) {
    Picture p;
    uint8_t* data = stbi_load(path.string().c_str(), &p.width, &p.height, &p.channels, 0);
    if (!data) return p;
    p.pixels.assign(data, data + size_t(p.width) * p.height * p.channels);
    stbi_image_free(data);
    return p;
}

// Reads in binary, so that no byte is translated. A missing file gives an empty vector instead of
// an error.
std::vector<char> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The filter's final render driven by hand, as a host would drive it: whole
// image, one Continue, first run of a freshly loaded module.
std::vector<uint8_t> DirectRender(const Picture& source, const int32_t values[kParameterCount],
                                  const Picture* mask) {
    const int planes = source.channels;
    std::vector<uint8_t> output = source.pixels;
    FilterRecord record{};
    record.abortProc = [](void) -> Boolean { return false; };
    record.progressProc = [](int32_t, int32_t) {};
    record.imageSize = {int16_t(source.height), int16_t(source.width)};
    record.planes = int16_t(planes);
    record.haveMask = mask ? 1 : 0;
    record.inData = const_cast<uint8_t*>(source.pixels.data());
    record.inRowBytes = source.width * planes;
    record.outData = output.data();
    record.outRowBytes = source.width * planes;
    if (mask) {
        record.maskData = const_cast<uint8_t*>(mask->pixels.data());
        record.maskRowBytes = mask->width;
    }

    SettingsStore store;
    InitSettingsStore(store, &record, kSettingsSubkey);
    PackParameters(store.record, values);
    SealRecord(store.record, true);
    store.planes = planes;
    store.renderScale = float(std::max(1.0, std::max(source.width, source.height) / 600.0));
    // A module loaded afresh, after its first Continue.
    auto engine = std::make_unique<RenderContext>();
    engine->invocationCounter = 1;
    FilterRun run;
    run.store = &store;
    run.context = engine.get();
    store.run = &run;
    EXPECT_TRUE(AllocateWorkBuffers(engine->buffers, int64_t(source.width) * source.height));
    EXPECT_EQ(RenderEffect(run), 0);
    return output;
}

// A PNG that declares the given size and colour type (2 RGB, 6 RGBA, 0 grey,
// 4 grey and alpha) but holds no pixels: enough for a reader's header
// check, never decodable.
void WritePngHeaderOnly(const std::string& path, uint32_t width, uint32_t height, uint8_t colourType = 2) {
    auto crc32 = [](const std::vector<uint8_t>& bytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (uint8_t b : bytes) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        put32(file, uint32_t(data.size()));
        file.insert(file.end(), body.begin(), body.end());
        put32(file, crc32(body));
    };
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", {});
    chunk("IEND", {});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

struct RunResult {
    int code;
    std::string out;
    std::string err;
};

class TorquelCli : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the test alone, so two runs of the same test at the same time
        // would share it and disturb each other.
        dir_ = fs::temp_directory_path() / ("torquel-cli-" + std::string(info->name()));
        // Whatever a run that was cut short left behind would otherwise turn up in Entries().
        fs::remove_all(dir_);
        fs::create_directories(dir_);
#if !defined(_WIN32)
        // The user's own presets file stays out of the tests.
        setenv("XDG_CONFIG_HOME", (dir_ / "config").string().c_str(), 1);
#endif
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // argv holds pointers into `args`, which is taken by value and so lives until the call is
    // over. The streams are new for each run, so the result holds the output of this run alone.
    RunResult Run(std::vector<std::string> args, bool terminal = false) const {
        std::vector<const char*> argv{"torquel"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const int code = RunTorquel(int(argv.size()), argv.data(), out, err, terminal);
        return {code, out.str(), err.str()};
    }

    // Sorted, because the iterator's order is not fixed and the tests compare whole lists. Folders
    // are listed by name without their contents.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(TorquelCli, OutputEqualsADirectRenderOfTheFilter) {
    const struct {
        const char* label;
        int width, height, channels;
        std::vector<std::string> options;
        const int32_t* values;  // null: defaults with the preset/set below
        bool mask;
    } cases[] = {
        {"defaults", 23, 17, 3, {}, nullptr, false},
        {"preset", 19, 21, 3, {"--preset", "torsion field"}, kBuiltinPresets[6].values, false},
        {"rgba with set", 18, 13, 4, {"--preset=Emboss", "--set", "Mix=100,Line Width=5"}, nullptr, false},
        {"mask", 21, 16, 3, {"--preset", "STAMPING", "--mask", "MASK"}, kBuiltinPresets[5].values, true},
        // Longer side over 600: the effect's sizes grow with the scale.
        {"scaled", 1201, 2, 3, {"--preset", "Floral"}, kBuiltinPresets[3].values, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Picture source = MakePicture(c.width, c.height, c.channels);
        WritePng(Path("in.png"), source);
        const Picture mask = MakeMask(c.width, c.height);
        if (c.mask) WritePng(Path("mask.png"), mask);
        std::vector<std::string> args{"render", Path("in.png"), Path("out.png")};
        // The table cannot hold the mask's path, which depends on the fixture's folder, so the
        // word MASK is exchanged for it here.
        for (const std::string& o : c.options) args.push_back(o == "MASK" ? Path("mask.png") : o);

        const RunResult r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // Run passes `terminal` as false by default, so no progress bar is drawn and a good render
        // leaves the error stream empty.
        EXPECT_EQ(r.err, "");

        int32_t values[kParameterCount];
        // The last branch serves "rgba with set", the one case with options but no values. Another
        // case of that kind needs a branch of its own, or it would be compared with Emboss.
        if (c.values) {
            std::copy(c.values, c.values + kParameterCount, values);
        } else if (c.options.empty()) {
            DefaultParameters(values);
        } else {  // Emboss, then Mix 100 and Line Width 5
            std::copy(kBuiltinPresets[2].values, kBuiltinPresets[2].values + kParameterCount, values);
            values[Mix] = 100;
            values[LineWidth] = 5;
        }
        const Picture written = ReadPng(Path("out.png"));
        ASSERT_EQ(written.width, c.width);
        ASSERT_EQ(written.height, c.height);
        ASSERT_EQ(written.channels, c.channels);
        const std::vector<uint8_t> expected = DirectRender(source, values, c.mask ? &mask : nullptr);
        EXPECT_TRUE(written.pixels == expected);
        // DirectRender starts from a copy of the source, so without this check the test would also
        // pass if neither side changed a pixel.
        EXPECT_FALSE(written.pixels == source.pixels);

        // Again, right after a render of the same settings: nothing of it
        // may carry over.
        ASSERT_EQ(Run(args).code, 0);
        EXPECT_TRUE(ReadPng(Path("out.png")).pixels == expected);
    }
}

TEST_F(TorquelCli, AlphaIsKeptAndGreyIsExpanded) {
    // Grey without alpha is expected back as three channels and grey with alpha as four, so the
    // output never has one or two.
    const struct {
        int channels;  // of the input file
        int expectedChannels;
    } cases[] = {{4, 4}, {1, 3}, {2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const Picture input = MakePicture(15, 11, c.channels);
        WritePng(Path("in.png"), input);
        const RunResult r = Run({"render", Path("in.png"), Path("out.png"), "--preset", "braided"});
        ASSERT_EQ(r.code, 0) << r.err;
        const Picture written = ReadPng(Path("out.png"));
        ASSERT_EQ(written.channels, c.expectedChannels);

        // What the filter is given: grey copied into R, G and B.
        Picture expanded{input.width, input.height, c.expectedChannels, {}};
        // A grey pixel with alpha (59, 26) becomes (59, 59, 59, 26) here, while an RGBA pixel
        // stays as it is.
        for (size_t i = 0; i < size_t(input.width) * input.height; ++i) {
            const uint8_t* px = &input.pixels[i * c.channels];
            const uint8_t grey = px[0];
            for (int k = 0; k < 3; ++k) expanded.pixels.push_back(c.channels >= 3 ? px[k] : grey);
            // Alpha is the last channel in both layouts: index 1 of two and index 3 of four.
            if (c.expectedChannels == 4) expanded.pixels.push_back(px[c.channels - 1]);
        }
        EXPECT_TRUE(written.pixels == DirectRender(expanded, kBuiltinPresets[1].values, nullptr));
        // Compared with the input file as well, because the check above would also pass if both
        // renders changed alpha in the same way.
        if (c.expectedChannels == 4) {
            for (size_t i = 0; i < size_t(input.width) * input.height; ++i)
                ASSERT_EQ(written.pixels[i * 4 + 3], input.pixels[i * c.channels + c.channels - 1]) << i;
        }
    }
}

TEST_F(TorquelCli, ReadsBmpTgaAndJpeg) {
    const Picture input = MakePicture(14, 9, 3);
    const std::string bmp = Path("in.bmp"), tga = Path("in.tga"), jpg = Path("in.jpg");
    ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 14, 9, 3, input.pixels.data()));
    ASSERT_TRUE(stbi_write_tga(tga.c_str(), 14, 9, 3, input.pixels.data()));
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 14, 9, 3, input.pixels.data(), 95));
    int32_t defaults[kParameterCount];
    DefaultParameters(defaults);
    // One reference serves the lossless files; the JPEG gets its own inside the loop, from the
    // pixels the decoder gives.
    const std::vector<uint8_t> expected = DirectRender(input, defaults, nullptr);
    std::vector<std::string> inputs{bmp, jpg};
#ifndef _WIN32
    // libvips reads TGA too; the Windows Imaging Component has no decoder for it.
    inputs.push_back(tga);
#endif
    for (const std::string& in : inputs) {
        const RunResult r = Run({"render", in, Path("out.png"), "-q"});
        ASSERT_EQ(r.code, 0) << in << ": " << r.err;
        const Picture written = ReadPng(Path("out.png"));
        // The sides differ, 14 by 9, so exchanged dimensions would be noticed.
        ASSERT_EQ(written.width, 14);
        ASSERT_EQ(written.height, 9);
        if (in != jpg) {
            // Lossless: rows in their order, channels in theirs.
            EXPECT_TRUE(written.pixels == expected) << in;
        } else {
            // Lossy: the render of what the CLI's decoder makes of the file
            // (libjpeg's pixels on Linux, the imaging component's on Windows).
            Image image;
            std::string error;
            ASSERT_TRUE(LoadPicture(jpg, image, error)) << error;
            Picture decoded;
            decoded.width = image.width;
            decoded.height = image.height;
            decoded.channels = image.channels;
            // The size is written out as 14 x 9 x 3 = 378 bytes, which relies on the decoder
            // giving three channels for this file.
            decoded.pixels.assign(image.pixels.get(), image.pixels.get() + 14 * 9 * 3);
            EXPECT_TRUE(written.pixels == DirectRender(decoded, defaults, nullptr));
        }
    }
}

TEST_F(TorquelCli, BadInputGivesOneLineErrorAndNoFile) {
    WritePng(Path("in.png"), MakePicture(12, 10, 3));
    WritePng(Path("small-mask.png"), MakeMask(11, 10));
    WritePng(Path("wide.png"), MakePicture(32768, 1, 3));
    std::ofstream(Path("text.png")) << "this is not a picture\n";
    const std::vector<char> png = FileBytes(Path("in.png"));
    std::ofstream(Path("cut.png"), std::ios::binary).write(png.data(), std::streamsize(png.size() / 2));
    fs::create_directory(Path("folder.png"));
    // Within the decoders' own limits, beyond the CLI's.
    WritePngHeaderOnly(Path("huge.png"), 30000, 10300);
    // 720 MB of pixels as RGB (grey is rendered as RGB), 960 MB with alpha:
    // too large, but the imaging component decodes as it opens a file, before
    // its planes are known, and finds the pixels missing first.
#if defined(_WIN32)
    const char* const kRefusedWithAlpha = "cannot decode";
#else
    const char* const kRefusedWithAlpha = "is too large";
#endif
    WritePngHeaderOnly(Path("rgb.png"), 16000, 15000, 2);
    WritePngHeaderOnly(Path("grey.png"), 16000, 15000, 0);
    WritePngHeaderOnly(Path("rgba.png"), 16000, 15000, 6);
    WritePngHeaderOnly(Path("grey-alpha.png"), 16000, 15000, 4);
    {
        // A Huffman table whose counts add up to more symbols than a table
        // holds: the decoder must refuse it, not write past its tables.
        const Picture p = MakePicture(8, 8, 3);
        ASSERT_TRUE(stbi_write_jpg(Path("tables.jpg").c_str(), 8, 8, 3, p.pixels.data(), 90));
        std::vector<char> jpg = FileBytes(Path("tables.jpg"));
        const char dht[] = {char(0xFF), char(0xC4)};
        auto at = std::search(jpg.begin(), jpg.end(), dht, dht + 2);
        ASSERT_NE(at, jpg.end());
        at[20] = char(200);  // the last two of the first table's sixteen counts
        at[19] = char(100);
        std::ofstream(Path("tables.jpg"), std::ios::binary).write(jpg.data(), std::streamsize(jpg.size()));
    }
    const std::string in = Path("in.png"), out = Path("out.png");

    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{}, kExitUsage, "no command given"},
        {{"paint"}, kExitUsage, "unknown command 'paint'"},
        {{"render", in}, kExitUsage, "needs an input and an output"},
        {{"render", in, out, "--quality", "0"}, kExitUsage, "--quality must be between 1 and 100"},
        {{"render", in, out, "--compression", "10"}, kExitUsage, "--compression must be between 0 and 9"},
        {{"render", in, out, "--format", "jpg"}, kExitUsage, "--format goes with -o DIR"},
        {{"render", "-o", Path("batch")}, kExitUsage, "needs at least one input"},
        {{"render", in, out, "-o", "a", "--output-dir", "b"}, kExitUsage, "-o given twice"},
        {{"render", in, Path("out.xyz")}, kExitFailure, "cannot write '" + Path("out.xyz") + "': unknown output format"},
        {{"render", in, out, "extra"}, kExitUsage, "unexpected argument 'extra'"},
        {{"render", in, out, "--fast"}, kExitUsage, "unknown option '--fast'"},
        {{"render", in, out, "--preset"}, kExitUsage, "--preset needs a value"},
        {{"render", in, out, "--preset", "a", "--preset", "b"}, kExitUsage, "--preset given twice"},
        {{"render", in, out, "--preset", "Swirl"}, kExitUsage,
         "unknown preset 'Swirl'; presets are Beauty And The Beast, Braided, Emboss, Floral, Shaggy, "
         "Stamping, Torsion Field"},
        {{"render", in, out, "--set", "Speed=3"}, kExitUsage, "unknown parameter 'Speed'"},
        {{"render", in, out, "--set", "Mix=101"}, kExitUsage, "Mix must be between 0 and 100"},
        {{"render", in, out, "--set", "Mode=1"}, kExitUsage, "Mode must be 0 or 2"},
        {{"render", in, out, "--set", "Mix:5"}, kExitUsage, "malformed --set item 'Mix:5'"},
        {{"presets", "all"}, kExitUsage, "presets takes no arguments"},
        {{"render", Path("missing.png"), out}, kExitFailure, "cannot open image"},
        {{"render", Path("text.png"), out}, kExitFailure, "is not a readable image"},
        {{"render", Path("cut.png"), out}, kExitFailure, "cannot decode"},
        {{"render", Path("tables.jpg"), out}, kExitFailure, "cannot decode"},
        {{"render", Path("wide.png"), out}, kExitFailure, "is 32768 x 1 pixels; sides of at most 32767"},
        {{"render", Path("huge.png"), out}, kExitFailure,
         "is too large: a 30000 x 10300 picture needs more than 900 MB of pixels"},
        {{"render", Path("rgb.png"), out}, kExitFailure, "cannot decode"},
        {{"render", Path("grey.png"), out}, kExitFailure, "cannot decode"},
        {{"render", Path("rgba.png"), out}, kExitFailure, kRefusedWithAlpha},
        {{"render", Path("grey-alpha.png"), out}, kExitFailure, kRefusedWithAlpha},
        {{"render", in, out, "--mask", Path("missing.png")}, kExitFailure, "cannot open mask"},
        {{"render", in, out, "--mask", Path("small-mask.png")}, kExitFailure,
         "the mask is 11 x 10 pixels but the image is 12 x 10"},
        {{"render", in, Path("no-such-folder/out.png")}, kExitFailure, "cannot write"},
        {{"render", in, Path("folder.png")}, kExitFailure, "cannot write"},
    };
    const std::vector<std::string> before = Entries();
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("torquel: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(Entries(), before);  // nothing written, no temporary left behind
        EXPECT_TRUE(fs::is_directory(Path("folder.png")));
    }
#if defined(_WIN32)
    // The imaging component refuses a PNG cut short as of no known format.
    EXPECT_NE(Run({"render", Path("cut.png"), out}).err.find("the file is damaged"), std::string::npos);
#endif
}

TEST_F(TorquelCli, BatchRendersEveryGoodPictureAndNamesTheBrokenOne) {
    // Files and a folder, a broken picture in the middle, a note the folder
    // also holds.
    fs::create_directory(Path("in"));
    // x and a have more than 31 rows because the run with a progress bar below uses them. c has an
    // alpha channel, so the batch mixes three and four channels.
    const Picture x = MakePicture(11, 40, 3), a = MakePicture(13, 36, 3), c = MakePicture(9, 14, 4);
    WritePng(Path("x.png"), x);
    WritePng(Path("in/a.png"), a);
    std::ofstream(Path("in/b.png")) << "not a picture\n";
    WritePng(Path("in/c.png"), c);
    std::ofstream(Path("in/notes.txt")) << "sidecar\n";

    const RunResult r = Run({"render", Path("x.png"), Path("in"), "-o", Path("out"), "--preset", "Braided"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_EQ(r.out, "");
    // One line is for b.png and one for the total. notes.txt is passed over without a word, so the
    // total speaks of 4 pictures and not 5.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    // A folder's pictures are named as the folder was given, joined with the
    // system's separator.
    const std::string broken = (dir_ / "in" / "b.png").string();
    // This reason already quotes the path, so the batch must not put the name in front a second
    // time.
    EXPECT_NE(r.err.find("torquel: '" + broken + "' is not a readable image"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("torquel: 1 of 4 pictures failed\n"), std::string::npos) << r.err;

    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(Path("out"))) written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    // The broken picture leaves no file, and the ones after it in the batch are still written.
    EXPECT_EQ(written, (std::vector<std::string>{"a.png", "c.png", "x.png"}));
    // Decoding ahead and encoding behind change nothing of each render.
    for (const auto& [name, source] : {std::pair<const char*, const Picture*>{"x.png", &x}, {"a.png", &a}, {"c.png", &c}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadPng(Path(std::string("out/") + name)).pixels ==
                    DirectRender(*source, kBuiltinPresets[1].values, nullptr));
    }

    // All good: success, one bar for the whole batch (more than 31 rows each,
    // so progress is reported).
    const RunResult good = Run({"render", Path("x.png"), Path("in/a.png"), "-o", Path("out2")}, true);
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_NE(good.err.find("rendering 1/2 ["), std::string::npos) << good.err;
    EXPECT_NE(good.err.find("rendering 2/2 [########################################] 100%\n"), std::string::npos)
        << good.err;
}

TEST_F(TorquelCli, BatchOutputFormatAndOutputsThatWouldClash) {
    fs::create_directory(Path("sub"));
    // The two pictures are 10 x 8 and 8 x 10, so the width read back from a.jpg tells which of
    // them was written: 10 means that the first input kept the name.
    WritePng(Path("a.png"), MakePicture(10, 8, 3));
    WritePng(Path("sub/a.png"), MakePicture(8, 10, 3));
    const std::vector<char> original = FileBytes(Path("a.png"));

    // Two inputs named alike: the second would overwrite the first's output.
    const RunResult clash = Run({"render", Path("a.png"), Path("sub/a.png"), "-o", Path("out"), "--format", "JPG"});
    EXPECT_EQ(clash.code, kExitFailure);
    EXPECT_NE(clash.err.find("'" + Path("sub/a.png") + "': its output '" + (dir_ / "out" / "a.jpg").string() +
                             "' is already written for '" + Path("a.png") + "'"),
              std::string::npos)
        << clash.err;
    std::string error;
    Image back;
    ASSERT_TRUE(LoadPicture(Path("out/a.jpg"), back, error)) << error;
    EXPECT_EQ(back.width, 10);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.png", "out", "sub"}));

    // An output folder that holds the input: the input is never replaced.
    const RunResult self = Run({"render", Path("a.png"), "-o", dir_.string()});
    EXPECT_EQ(self.code, kExitFailure);
    EXPECT_NE(self.err.find("its output would replace the input itself"), std::string::npos) << self.err;
    EXPECT_EQ(FileBytes(Path("a.png")), original);

    // An input whose format cannot be written needs --format.
    std::ofstream(Path("noext")) << "x";
    // The file is no picture either, but the complaint about its name comes first: ListJobs
    // settles the outputs before anything is loaded.
    const RunResult noExtension = Run({"render", Path("noext"), "-o", Path("out")});
    EXPECT_NE(noExtension.err.find("has no extension to name the output's format; give --format"), std::string::npos)
        << noExtension.err;
}

// A folder that refuses new files: `made` (made read-only), else, for the
// superuser, a system folder that takes none; "" when there is none.
std::string UnwritableFolder(const std::string& made) {
    fs::create_directories(made);
    fs::permissions(made, fs::perms::owner_read | fs::perms::owner_exec);
    for (const std::string& folder : {made, std::string("/sys"), std::string("/proc/self")}) {
        const std::string probe = folder + "/probe";
        std::FILE* file = std::fopen(probe.c_str(), "wb");
        if (!file) return folder;
        std::fclose(file);
        std::remove(probe.c_str());
    }
    return std::string();
}

// Every output is checked against what the command reads and what it may
// replace before anything renders: a refused job writes nothing.
TEST_F(TorquelCli, NoOutputReplacesAFileItReadsOrOneThatIsReadOnly) {
    fs::create_directory(Path("same"));
    WritePng(Path("same/x.png"), MakePicture(10, 8, 3));
    ASSERT_TRUE(stbi_write_jpg(Path("same/x.jpg").c_str(), 10, 8, 3, MakePicture(10, 8, 3).pixels.data(), 90));
    WritePng(Path("a.png"), MakePicture(12, 10, 3));
    WritePng(Path("mask.png"), MakeMask(12, 10));
    WritePng(Path("read-only.png"), MakePicture(5, 5, 3));
    fs::permissions(Path("read-only.png"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // An output folder whose b.png is another name of the input a.png.
    fs::create_directory(Path("linked"));
    WritePng(Path("b.png"), MakePicture(12, 10, 3));
#if defined(_WIN32)
    fs::create_hard_link(Path("a.png"), Path("linked/b.png"));
#else
    fs::create_symlink(Path("a.png"), Path("linked/b.png"));
#endif
    fs::create_directory(Path("m"));
    WritePng(Path("m/mask.png"), MakeMask(12, 10));

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        // x.jpg's output is the other input, x.png; x.png's is itself.
        {{"render", Path("same"), "-o", Path("same"), "--format", "png"},
         "'" + (dir_ / "same" / "x.jpg").string() + "': its output '" + (dir_ / "same" / "x.png").string() +
             "' would replace the input '" + (dir_ / "same" / "x.png").string() + "'; choose another folder"},
        {{"render", Path("same"), "-o", Path("same"), "--format", "png"}, "its output would replace the input itself"},
        {{"render", Path("a.png"), Path("b.png"), "-o", Path("linked")}, "would replace the input '" + Path("a.png") + "'"},
        {{"render", Path("a.png"), "-o", dir_.string(), "--format", "png", "--mask", Path("mask.png")},
         "its output would replace the input itself"},
        {{"render", Path("m/mask.png"), "-o", dir_.string(), "--mask", Path("mask.png")},
         "would replace the mask '" + Path("mask.png") + "'"},
        {{"render", Path("a.png"), Path("a.png")}, "the output '" + Path("a.png") + "' would replace the input"},
        {{"render", Path("a.png"), Path("same/../a.png")}, "would replace the input '" + Path("a.png") + "'"},
        {{"render", Path("a.png"), Path("mask.png"), "--mask", Path("mask.png")},
         "the output '" + Path("mask.png") + "' would replace the mask"},
        {{"render", Path("a.png"), Path("read-only.png")}, "the file is read-only; it is left as it is"},
        {{"render", Path("read-only.png"), "-o", dir_.string(), "--format", "png"},
         "its output would replace the input itself"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    const std::string locked = UnwritableFolder(Path("locked"));
    if (!locked.empty()) {
        all.push_back({{"render", Path("a.png"), "-o", locked}, "cannot write into the output folder '" + locked + "': "});
        all.push_back({{"render", Path("a.png"), locked + "/a.png"}, "cannot write '" + locked + "/a.png': "});
    } else {
        ADD_FAILURE() << "no folder that refuses new files to try";
    }
    auto files = [this] {
        std::map<std::string, std::vector<char>> bytes;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            if (!fs::is_directory(e.path())) bytes[e.path().string()] = FileBytes(e.path());
        }
        return bytes;
    };
    const std::map<std::string, std::vector<char>> before = files();
    for (const Case& c : all) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const RunResult r = Run(c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Every file is as it was; a batch's other pictures are rendered.
        for (const auto& [path, bytes] : files()) {
            if (before.count(path) == 0) {
                fs::remove(path);
            } else {
                EXPECT_TRUE(before.at(path) == bytes) << path << " was written";
            }
        }
    }
#if !defined(_WIN32)
    EXPECT_TRUE(fs::is_symlink(Path("linked/b.png")));
#endif
    // Removable again.
    fs::permissions(Path("locked"), fs::perms::owner_all);
    fs::permissions(Path("read-only.png"), fs::perms::owner_all);
}

#if defined(TORQUEL_PROGRAM)
// A write the system refuses (a full disk, here a file size limit) is named
// with the system's reason, and leaves no file.
TEST_F(TorquelCli, AWriteTheSystemRefusesSaysWhy) {
    WritePng(Path("in.png"), MakePicture(200, 200, 3));
    const std::string command = "ulimit -f 40; trap '' XFSZ; exec '" + std::string(TORQUEL_PROGRAM) + "' render '" +
                                Path("in.png") + "' '" + Path("out.png") + "' --compression 0 2>'" + Path("err") + "'";
    const int status = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitFailure) << status;
    std::ifstream err(Path("err"));
    const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(message, "torquel: cannot write '" + Path("out.png") + "': " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"err", "in.png"}));
}
#endif

TEST_F(TorquelCli, ExistingOutputIsReplacedOnlyBySuccess) {
    WritePng(Path("in.png"), MakePicture(12, 10, 3));
    // Eight bytes of text, so that any write to the file shows in the comparison below.
    std::ofstream(Path("out.png")) << "previous";
    // Mix=500 is refused while the settings are chosen, before the input is decoded or the output
    // touched.
    EXPECT_EQ(Run({"render", Path("in.png"), Path("out.png"), "--set", "Mix=500"}).code, kExitUsage);
    EXPECT_EQ(FileBytes(Path("out.png")), std::vector<char>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));

    EXPECT_EQ(Run({"render", Path("in.png"), Path("out.png")}).code, 0);
    EXPECT_EQ(ReadPng(Path("out.png")).width, 12);
    // The folder holds the two pictures and nothing more, so no temporary file is left after a
    // good save either.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.png", "out.png"}));
}

TEST_F(TorquelCli, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
    WritePng(Path("in.png"), MakePicture(10, 40, 3));  // more than 31 rows: progress is reported
    const RunResult shown = Run({"render", Path("in.png"), Path("a.png")}, true);
    ASSERT_EQ(shown.code, 0);
    EXPECT_NE(shown.err.find("] 100%\n"), std::string::npos) << shown.err;
    // The bar goes back to the start of its line with a carriage return to draw itself again.
    EXPECT_NE(shown.err.find('\r'), std::string::npos);
    // Each condition is enough by itself: --quiet keeps the bar off a terminal, and without a
    // terminal it stays away even when --quiet is not given.
    EXPECT_EQ(Run({"render", Path("in.png"), Path("b.png"), "--quiet"}, true).err, "");
    EXPECT_EQ(Run({"render", Path("in.png"), Path("c.png")}, false).err, "");
}

TEST_F(TorquelCli, HelpAndPresetTable) {
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: torquel render IN OUT"), std::string::npos);

    const RunResult presets = Run({"presets"});
    EXPECT_EQ(presets.code, 0);
    std::istringstream lines(presets.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_NE(line.find("Line Width"), std::string::npos) << line;
    int rows = 0;
    while (std::getline(lines, line)) ++rows;
    // The heading was read before the loop, so only the rows of presets are counted.
    EXPECT_EQ(rows, kBuiltinPresetCount);
    // Torsion Field: 2 30 50 25 25 60 65 65 0 100, in dialog order.
    const size_t at = presets.out.find("Torsion Field");
    ASSERT_NE(at, std::string::npos);
    // Reading starts behind the name because the name itself has a blank in it. The extraction
    // skips the padding, so the widths of the columns do not matter here.
    std::istringstream row(presets.out.substr(at + std::strlen("Torsion Field")));
    std::vector<int> numbers(kParameterCount);
    for (int& n : numbers) row >> n;
    EXPECT_EQ(numbers, std::vector<int>(kBuiltinPresets[6].values, kBuiltinPresets[6].values + kParameterCount));
}

// Presets exported from the plug-in's dialog: a script as the export writes
// it, with a preset saved from Torsion Field, a damaged one and one from the
// earlier format, which had no Mix.
class ScriptPresets : public TorquelCli {
protected:
    void SetUp() override {
        // The base class goes first, as it makes the folder into which the script and the picture
        // are written.
        TorquelCli::SetUp();
        uint8_t look[kRecordLength];
        BuiltinPresetRecord(6, look);  // Torsion Field
        SealRecord(look, true);
        uint8_t damaged[kRecordLength];
        std::copy(look, look + kRecordLength, damaged);
        // Changed after sealing, so the check value no longer fits the contents. Sealing this copy
        // again would make it a valid preset.
        damaged[9] ^= 1;
        uint8_t earlier[kRecordLength];
        BuiltinPresetRecord(1, earlier);  // Braided, Mix 100
        // Mix is set to 30 so that the tests can tell an upgrade, which gives 100, from a field
        // that was merely read. Leaving Braided's own 100 here would hide the difference.
        WriteRecordBits(earlier, kMixBitPosition, 7, 30);
        // Sealed after the change, so that this record passes the check and gets as far as the
        // upgrade.
        SealRecord(earlier, false, kProductCode, 1);
        auto bytes = [](const uint8_t* r) { return std::vector<uint8_t>(r, r + kRecordLength); };
        script_ = Path("presets.reg");
        // The stream is a temporary and closes at the end of the statement, so the script is
        // complete before a test uses it. One name holds quotation marks, which have to survive
        // being written and read back.
        std::ofstream(script_, std::ios::binary)
            << RegistryScriptText(kSettingsSubkey,
                                  {{"My \"Look\"", bytes(look)}, {"Broken", bytes(damaged)}, {"Old", bytes(earlier)}});
        WritePng(Path("in.png"), MakePicture(37, 23, 3));
    }
    std::string script_;
};

TEST_F(ScriptPresets, RenderWithAnExportedPresetAsWithTheSameSettings) {
    // The name is asked for in lower case, although the script has capitals.
    ASSERT_EQ(Run({"render", Path("in.png"), Path("reg.png"), "--reg", script_, "--preset", "my \"look\""}).code, 0);
    ASSERT_EQ(Run({"render", Path("in.png"), Path("builtin.png"), "--preset", "Torsion Field"}).code, 0);
    ASSERT_EQ(Run({"render", Path("in.png"), Path("old.png"), "--reg", script_, "--preset", "Old"}).code, 0);
    ASSERT_EQ(Run({"render", Path("in.png"), Path("braided.png"), "--preset", "Braided"}).code, 0);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Whole files are compared, not just pixels, so nothing about where the settings came from may
    // find its way into the output.
    EXPECT_EQ(read(Path("reg.png")), read(Path("builtin.png")));
    EXPECT_EQ(read(Path("old.png")), read(Path("braided.png"))) << "the earlier format is upgraded to Mix 100";
}

TEST_F(ScriptPresets, ListsTheScriptsPresetsAndMarksTheDamagedOne) {
    const RunResult r = Run({"presets", "--reg", script_});
    // A damaged preset is shown as such in the table and does not make the command fail.
    EXPECT_EQ(r.code, 0) << r.err;
    // The line break in front of the name keeps it from matching in the middle of a row, and the
    // blank behind it keeps it from matching a longer name. An unknown name gives an empty string.
    auto row = [&](const std::string& name) {
        const size_t at = r.out.find("\n" + name + " ");
        return at == std::string::npos ? std::string() : r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    };
    // The name is cut off by its length first, since its blank and quotation marks would stop the
    // reading of numbers.
    std::istringstream look(row("My \"Look\"").substr(std::strlen("My \"Look\"")));
    std::vector<int> numbers(kParameterCount);
    for (int& n : numbers) look >> n;
    EXPECT_EQ(numbers, std::vector<int>(kBuiltinPresets[6].values, kBuiltinPresets[6].values + kParameterCount));
    EXPECT_NE(row("Broken").find("(not a valid Torquel preset)"), std::string::npos) << r.out;
    // Drops the three letters of "Old". The numbers go into the same vector as before, replacing
    // those of the first preset.
    std::istringstream old(row("Old").substr(3));
    for (int& n : numbers) old >> n;
    EXPECT_EQ(numbers[Mix], 100) << "the earlier format is upgraded to Mix 100";
}

TEST_F(ScriptPresets, UnusableScriptsGiveOneLineErrorsAndNoFile) {
    std::ofstream(Path("bad.reg")) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\n\"x\"=hex:0g\n";
    std::ofstream(Path("other.reg")) << "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Other]\n\"x\"=hex:01\n";
#if !defined(_WIN32)
    // Nothing ever writes to it: opening it to read would wait for good.
    ASSERT_EQ(mkfifo(Path("fifo.reg").c_str(), 0600), 0);
#endif
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string error;
    };
    const std::string in = Path("in.png"), out = Path("out.png");
    const Case cases[] = {
        {{"render", in, out, "--reg", Path("bad.reg"), "--preset", "x"}, kExitFailure,
         Path("bad.reg") + ": line 4: a byte that is not two hexadecimal digits"},
        {{"render", in, out, "--reg", script_, "--preset", "Broken"}, kExitFailure,
         script_ + ": line 7: 'Broken' is not a valid Torquel preset"},
        {{"render", in, out, "--reg", script_, "--preset", "Torsion Field"}, kExitFailure,
         script_ + ": no preset 'Torsion Field'; it holds My \"Look\", Broken, Old"},
        {{"render", in, out, "--reg", script_, "--preset", "my \"lok\""}, kExitFailure,
         script_ + ": no preset 'my \"lok\"'; did you mean 'My \"Look\"'?"},
        {{"render", in, out, "--reg", Path("other.reg"), "--preset", "x"}, kExitFailure,
         Path("other.reg") + ": no preset 'x' (the file holds no Torquel presets)"},
        {{"render", in, out, "--reg", Path("missing.reg"), "--preset", "x"}, kExitFailure,
         "cannot read '" + Path("missing.reg") + "'"},
        {{"render", in, out, "--reg", dir_.string(), "--preset", "x"}, kExitFailure,
         "cannot read '" + dir_.string() + "': it is a folder"},
#if !defined(_WIN32)
        {{"presets", "--reg", Path("fifo.reg")}, kExitFailure, "cannot read '" + Path("fifo.reg") + "': it is not a regular file"},
        {{"render", Path("fifo.reg"), out}, kExitFailure, "cannot open image '" + Path("fifo.reg") + "': it is not a regular file"},
        {{"render", in, out, "--mask", Path("fifo.reg")}, kExitFailure, "cannot open mask '" + Path("fifo.reg") + "': it is not a regular file"},
#endif
        {{"render", in, out, "--reg", script_}, kExitUsage,
         "--reg goes with --preset NAME (which of the script's presets) (see torquel --help)"},
        {{"presets", "--reg", Path("bad.reg")}, kExitFailure,
         Path("bad.reg") + ": line 4: a byte that is not two hexadecimal digits"},
        {{"presets", "--reg"}, kExitUsage, "--reg needs a value (see torquel --help)"},
        {{"presets", "extra"}, kExitUsage, "presets takes no arguments but --reg FILE (see torquel --help)"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.error;
        EXPECT_EQ(r.err, "torquel: " + c.error + "\n");
        EXPECT_FALSE(fs::exists(out)) << c.error;
    }
}

TEST_F(TorquelCli, VersionIsTheBuildsAndListedInTheHelp) {
    // The third command asks for the version among a render's arguments. a.png does not exist, so
    // a program that began to render would fail instead of printing it.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--version"}, {"-V"}, {"render", "a.png", "b.png", "--version"}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.code, kExitSuccess) << args[0];
        // The version macro is a string literal, which the compiler joins to the text on either
        // side of it.
        EXPECT_EQ(r.out, "torquel " TORQUEL_VERSION_TEXT "\n") << args[0];
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(Run({"--version", "--help"}).out, Run({"--help"}).out) << "help wins, as anywhere";
    const std::string help = Run({"--help"}).out;
    EXPECT_NE(help.find("-V, --version"), std::string::npos) << help;
    // The manual page is roff text, in which a hyphen meant literally is written with a backslash
    // in front.
    EXPECT_NE(ManualPage().find("\\-\\-version"), std::string::npos);
    EXPECT_NE(ManualPage().find("\"Torquel " TORQUEL_VERSION_TEXT "\""), std::string::npos);
}

// Each typo and what it suggests ("" when nothing is close: the error then
// reads as before, with the list where there is one).
TEST_F(TorquelCli, TyposSuggestTheClosestName) {
    const std::string in = Path("in.png"), out = Path("out.png");
    // Spelling, case, "_" for "-" and exchanged letters each have a row. "beauty" is many letters
    // short of "Beauty And The Beast" and is still expected to find it.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"rendr"}, "unknown command 'rendr'; did you mean 'render'?"},
        {{"Presets"}, "unknown command 'Presets'; did you mean 'presets'?"},
        {{"-version"}, "unknown command '-version'; did you mean '--version'?"},
        {{"paint"}, "unknown command 'paint'"},
        {{"render", in, out, "--prest", "Floral"}, "unknown option '--prest'; did you mean '--preset'?"},
        {{"render", in, out, "--qualty=9"}, "unknown option '--qualty=9'; did you mean '--quality'?"},
        {{"render", in, out, "--output_dir", "x"}, "unknown option '--output_dir'; did you mean '--output-dir'?"},
        {{"render", in, out, "--Mask", "m.png"}, "unknown option '--Mask'; did you mean '--mask'?"},
        {{"render", in, out, "--fast"}, "unknown option '--fast'"},
        {{"presets", "--rge", "x.reg"}, "unknown option '--rge'; did you mean '--reg'?"},
        {{"render", in, out, "--preset", "torsion feild"},
         "unknown preset 'torsion feild'; did you mean 'Torsion Field'?"},
        {{"render", in, out, "--preset", "shagy"}, "unknown preset 'shagy'; did you mean 'Shaggy'?"},
        {{"render", in, out, "--preset", "beauty"}, "unknown preset 'beauty'; did you mean 'Beauty And The Beast'?"},
        {{"render", in, out, "--preset", "Swirl"},
         "unknown preset 'Swirl'; presets are Beauty And The Beast, Braided, Emboss, Floral, Shaggy, Stamping, "
         "Torsion Field"},
        {{"render", in, out, "--set", "Sharpnes=3"}, "unknown parameter 'Sharpnes'; did you mean 'Sharpness'?"},
        {{"render", in, out, "--set", "Mix=3,line widht=4"},
         "unknown parameter 'line widht'; did you mean 'Line Width'?"},
        {{"render", in, out, "--set", "Speed=3"},
         "unknown parameter 'Speed'; parameters are Preview, Sharpness, Line Width, Turbulence, Angle, Radius, "
         "Brightness, Saturation, Mode, Mix"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.code, kExitUsage) << c.error;
        // Errors of the parser end in a pointer to the help, which RunTorquel adds; errors about
        // presets and parameters come later and have none. The ending is taken from the output, so
        // this table accepts both.
        const std::string see = r.err.find("(see torquel --help)") == std::string::npos ? "" : " (see torquel --help)";
        EXPECT_EQ(r.err, "torquel: " + c.error + see + "\n");
    }
    // Two names equally close: neither is offered.
    EXPECT_EQ(ClosestName("cat", {"bat", "car"}), "");
    EXPECT_EQ(ClosestName("cat", {"bat", "carpet"}), "bat");
    EXPECT_EQ(ClosestName("", {"a"}), "");
}

// Every option the usage lists is one the parser takes; the completion and
// the suggestions take their names from the usage.
TEST_F(TorquelCli, EveryListedOptionIsAccepted) {
    for (const std::string& option : RenderOptionNames()) {
        // The "1" serves as the value of an option that takes one; for other options it is one
        // argument too many.
        const char* argv[] = {"torquel", "render", "a.png", "b.png", option.c_str(), "1"};
        Command command;
        std::string error;
        // The result is not looked at: a parse may fail over the value or the extra argument, and
        // only a complaint about an unknown option counts.
        ParseCommandLine(6, argv, command, error);
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << option << ": " << error;
    }
    EXPECT_EQ(GeneralOptionNames(), (std::vector<std::string>{"-h", "--help", "-V", "--version"}));
}

TEST_F(ScriptPresets, CompletionListsNamesOneALine) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> v;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) v.push_back(line);
        return v;
    };
    EXPECT_EQ(lines(Run({"--complete", "commands"}).out),
              (std::vector<std::string>{"render", "presets", "help", "--help", "--version"}));
    const std::vector<std::string> options = lines(Run({"--complete", "options"}).out);
    for (const char* option : {"--preset", "--reg", "--set", "--output-dir", "--quiet", "--help", "--version"})
        EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;
    EXPECT_EQ(lines(Run({"--complete", "presets"}).out).size(), size_t(kBuiltinPresetCount));
    EXPECT_EQ(lines(Run({"--complete", "presets"}).out).back(), "Torsion Field");
    EXPECT_EQ(lines(Run({"--complete", "parameters"}).out)[2], "Line Width");
    // A script's presets that can be used; the damaged one is left out.
    EXPECT_EQ(lines(Run({"--complete", "presets", "--reg", script_}).out),
              (std::vector<std::string>{"My \"Look\"", "Old"}));
    // An unreadable script: nothing to offer, and nothing said.
    const RunResult missing = Run({"--complete", "presets", "--reg", Path("missing.reg")});
    EXPECT_EQ(missing.code, kExitFailure);
    EXPECT_EQ(missing.out + missing.err, "");
    EXPECT_EQ(Run({"--complete", "files"}).code, kExitUsage);
}

#if !defined(_WIN32)
// The user presets file the GIMP plug-in saves to is where --preset looks
// for a name no built-in preset has; --reg still names a file of its own.
TEST_F(ScriptPresets, PresetsOfTheUserPresetsFileRenderByName) {
    const std::string userFile = Path("config/torquel/presets.reg");
    ASSERT_EQ(DefaultUserPresetsPath(), userFile);
    const std::string in = Path("in.png");
    int32_t look[kParameterCount];
    std::copy(kBuiltinPresets[6].values, kBuiltinPresets[6].values + kParameterCount, look);
    look[Mix] = 37;
    std::string error;
    ASSERT_TRUE(SaveScriptPreset(userFile, "Look`", look, error)) << error;

    ASSERT_EQ(Run({"render", in, Path("user.png"), "--preset", "look"}).code, 0);
    ASSERT_EQ(Run({"render", in, Path("set.png"), "--preset", "Torsion Field", "--set", "Mix=37"}).code, 0);
    EXPECT_EQ(FileBytes(Path("user.png")), FileBytes(Path("set.png")));
    EXPECT_EQ(Run({"render", in, Path("reg.png"), "--reg", script_, "--preset", "Look"}).code, kExitFailure)
        << "--reg reads only the file it names";

    const RunResult unknown = Run({"render", in, Path("out.png"), "--preset", "Nothing"});
    EXPECT_EQ(unknown.code, kExitUsage);
    EXPECT_NE(unknown.err.find(userFile + ": no preset 'Nothing'; it holds Look; the built-in presets are "),
              std::string::npos) << unknown.err;

    std::ofstream(userFile, std::ios::trunc) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\n\"x\"=hex:0g\n";
    const RunResult damaged = Run({"render", in, Path("out.png"), "--preset", "look"});
    EXPECT_EQ(damaged.code, kExitFailure);
    EXPECT_EQ(damaged.err, "torquel: " + userFile + ": line 4: a byte that is not two hexadecimal digits\n");
    EXPECT_EQ(Run({"render", in, Path("builtin.png"), "--preset", "Braided"}).code, 0)
        << "built-in presets never read the file";
    EXPECT_FALSE(fs::exists(Path("out.png")));
}

// `presets` and the completion offer what --preset finds in the user
// presets file: a preset a built-in one hides is marked, not offered.
TEST_F(ScriptPresets, TheUserPresetsFileIsListedAndCompleted) {
    const std::string userFile = Path("config/torquel/presets.reg");
    std::string error;
    ASSERT_TRUE(SaveScriptPreset(userFile, "Mine", kBuiltinPresets[2].values, error)) << error;
    ASSERT_TRUE(SaveScriptPreset(userFile, "braided", kBuiltinPresets[3].values, error)) << error;

    const RunResult listed = Run({"presets"});
    EXPECT_EQ(listed.code, 0);
    const size_t user = listed.out.find("\nUser presets (" + userFile + "):\nName     Preview");
    ASSERT_NE(user, std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\nMine   ", user), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\nbraided  (--preset takes the built-in preset of this name)\n", user),
              std::string::npos) << listed.out;

    std::vector<std::string> completed;
    std::istringstream lines(Run({"--complete", "presets"}).out);
    for (std::string line; std::getline(lines, line);) completed.push_back(line);
    ASSERT_EQ(completed.size(), size_t(kBuiltinPresetCount + 1));
    EXPECT_EQ(completed.back(), "Mine");

    std::ofstream(userFile, std::ios::trunc) << "not a script\n";
    const RunResult broken = Run({"presets"});
    EXPECT_EQ(broken.code, kExitFailure);
    EXPECT_NE(broken.out.find("Torsion Field"), std::string::npos) << "the built-in ones are listed first";
    EXPECT_EQ(broken.err, "torquel: " + userFile + ": line 1: not a registry script (no REGEDIT4 or version 5.00 header)\n");
    const RunResult quiet = Run({"--complete", "presets"});
    EXPECT_EQ(std::count(quiet.out.begin(), quiet.out.end(), '\n'), kBuiltinPresetCount) << "the built-in ones alone";
    EXPECT_EQ(quiet.err, "");
}
#endif

TEST_F(TorquelCli, HelpAndManualPageShowEveryOption) {
    const std::string help = Run({"--help"}).out;
    const std::string manual = ManualPage();
    // The options are written out by hand instead of being taken from the usage, so one that
    // disappears from the usage is noticed.
    for (const char* option : {"--preset", "--reg", "--set", "--mask", "--output-dir", "--format", "--quality",
                               "--compression", "--quiet", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
        std::string escaped;
        // Puts a backslash before each hyphen, as the manual page does: --output-dir becomes
        // \-\-output\-dir.
        for (const char* c = option; *c; ++c) escaped += *c == '-' ? std::string("\\-") : std::string(1, *c);
        EXPECT_NE(manual.find(escaped), std::string::npos) << option;
    }
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH EXIT STATUS",
                                ".SH EXAMPLES", ".SH FILES"})
        EXPECT_NE(manual.find(section), std::string::npos) << section;
}

}  // namespace
