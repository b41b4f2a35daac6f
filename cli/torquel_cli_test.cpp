#include "cli/torquel_cli.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_record.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "host_interface/plugin_interface.h"
#include "settings/builtin_presets.h"
#include "settings/preset_record.h"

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
    Picture p{width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.pixels[(size_t(y) * width + x) * channels];
            const int v[4] = {(x * 37 + y * 11) & 255, (x * x + 3 * y * y + 40) & 255,
                              ((x ^ y) * 23 + 90) & 255, (x * 9 + y * 5 + 7) & 255};
            for (int c = 0; c < channels; ++c) px[c] = uint8_t(channels <= 2 && c == 1 ? v[3] : v[c]);
        }
    }
    return p;
}

Picture MakeMask(int width, int height) {
    Picture m{width, height, 1, std::vector<uint8_t>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) m.pixels[size_t(y) * width + x] = uint8_t((x * 255 / (width - 1)) ^ (y & 1 ? 0x0F : 0));
    return m;
}

void WritePng(const fs::path& path, const Picture& p) {
    ASSERT_TRUE(stbi_write_png(path.string().c_str(), p.width, p.height, p.channels, p.pixels.data(),
                               p.width * p.channels));
}

Picture ReadPng(const fs::path& path) {
    Picture p;
    uint8_t* data = stbi_load(path.string().c_str(), &p.width, &p.height, &p.channels, 0);
    if (!data) return p;
    p.pixels.assign(data, data + size_t(p.width) * p.height * p.channels);
    stbi_image_free(data);
    return p;
}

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
    FilterRun run;
    run.store = &store;
    store.run = &run;
    ResetEngineState();
    InvocationCounter = 1;
    CurrentJHost = nullptr;
    EXPECT_TRUE(AllocateWorkBuffers(int64_t(source.width) * source.height));
    EXPECT_EQ(RenderEffect(run), 0);
    ReleaseWorkBuffers();
    return output;
}

// Just the headers of a 24-bit BMP of the given size, without its pixels.
void WriteBmpHeader(const std::string& path, int32_t width, int32_t height) {
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&header](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(10, 54);  // pixel data offset
    put32(14, 40);  // info header size
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    header[26] = 1;   // planes
    header[28] = 24;  // bits per pixel
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(header), sizeof header);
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
        dir_ = fs::temp_directory_path() / ("torquel-cli-" + std::string(info->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    RunResult Run(std::vector<std::string> args, bool terminal = false) const {
        std::vector<const char*> argv{"torquel"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const int code = RunTorquel(int(argv.size()), argv.data(), out, err, terminal);
        return {code, out.str(), err.str()};
    }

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
        for (const std::string& o : c.options) args.push_back(o == "MASK" ? Path("mask.png") : o);

        const RunResult r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");

        int32_t values[kParameterCount];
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
        EXPECT_FALSE(written.pixels == source.pixels);

        // Again, right after a render of the same settings: nothing of it
        // may carry over.
        ASSERT_EQ(Run(args).code, 0);
        EXPECT_TRUE(ReadPng(Path("out.png")).pixels == expected);
    }
}

TEST_F(TorquelCli, AlphaIsKeptAndGreyIsExpanded) {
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
        for (size_t i = 0; i < size_t(input.width) * input.height; ++i) {
            const uint8_t* px = &input.pixels[i * c.channels];
            const uint8_t grey = px[0];
            for (int k = 0; k < 3; ++k) expanded.pixels.push_back(c.channels >= 3 ? px[k] : grey);
            if (c.expectedChannels == 4) expanded.pixels.push_back(px[c.channels - 1]);
        }
        EXPECT_TRUE(written.pixels == DirectRender(expanded, kBuiltinPresets[1].values, nullptr));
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
    for (const std::string& in : {bmp, tga, jpg}) {
        const RunResult r = Run({"render", in, Path("out.png"), "-q"});
        ASSERT_EQ(r.code, 0) << in << ": " << r.err;
        const Picture written = ReadPng(Path("out.png"));
        EXPECT_EQ(written.width, 14);
        EXPECT_EQ(written.height, 9);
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
    WriteBmpHeader(Path("huge.bmp"), 30000, 20000);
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
        {{"render", Path("text.png"), out}, kExitFailure, "is not a readable PNG, JPEG, BMP or TGA image"},
        {{"render", Path("cut.png"), out}, kExitFailure, "cannot decode"},
        {{"render", Path("tables.jpg"), out}, kExitFailure, "cannot decode"},
        {{"render", Path("wide.png"), out}, kExitFailure, "is 32768 x 1 pixels; sides of at most 32767"},
        {{"render", Path("huge.bmp"), out}, kExitFailure,
         "a 30000 x 20000 picture is too large to write as PNG"},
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
}

TEST_F(TorquelCli, ExistingOutputIsReplacedOnlyBySuccess) {
    WritePng(Path("in.png"), MakePicture(12, 10, 3));
    std::ofstream(Path("out.png")) << "previous";
    EXPECT_EQ(Run({"render", Path("in.png"), Path("out.png"), "--set", "Mix=500"}).code, kExitUsage);
    EXPECT_EQ(FileBytes(Path("out.png")), std::vector<char>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));

    EXPECT_EQ(Run({"render", Path("in.png"), Path("out.png")}).code, 0);
    EXPECT_EQ(ReadPng(Path("out.png")).width, 12);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.png", "out.png"}));
}

TEST_F(TorquelCli, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
    WritePng(Path("in.png"), MakePicture(10, 40, 3));  // more than 31 rows: progress is reported
    const RunResult shown = Run({"render", Path("in.png"), Path("a.png")}, true);
    ASSERT_EQ(shown.code, 0);
    EXPECT_NE(shown.err.find("] 100%\n"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find('\r'), std::string::npos);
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
    EXPECT_EQ(rows, kBuiltinPresetCount);
    // Torsion Field: 2 30 50 25 25 60 65 65 0 100, in dialog order.
    const size_t at = presets.out.find("Torsion Field");
    ASSERT_NE(at, std::string::npos);
    std::istringstream row(presets.out.substr(at + std::strlen("Torsion Field")));
    std::vector<int> numbers(kParameterCount);
    for (int& n : numbers) row >> n;
    EXPECT_EQ(numbers, std::vector<int>(kBuiltinPresets[6].values, kBuiltinPresets[6].values + kParameterCount));
}

}  // namespace
