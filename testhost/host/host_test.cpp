// The plug-in module end to end under Wine: torquel-host loads the real
// module of its own build (Torquel(x64).8bf, or Torquel.8bf in the x86 lane)
// and runs it as an image editor would. Each case starts
// from an empty settings key. The work folder and the registry are this
// process's own (the host gives the module a private HKEY_CURRENT_USER), so
// other programs in the same prefix cannot disturb a run.
#include <windows.h>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_record.h"
#include "settings/builtin_presets.h"
#include "settings/preset_record.h"
#include "testhost/host/sixteen_bit_png.h"
#include "testhost/testing/child_program.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char kHost[] = "testhost\\host\\torquel-host.exe";
#if defined(_WIN64)
const char kModule[] = "plugin\\host\\Torquel(x64).8bf";
#else
const char kModule[] = "plugin\\host\\Torquel.8bf";
#endif
const std::string kWork = "host-test." + std::to_string(GetCurrentProcessId());
const std::string kRegistryRoot = "Software\\TorquelTests\\host_test." + std::to_string(GetCurrentProcessId());
constexpr int kTorsionField = 6;
constexpr int kEmboss = 2;

std::string Work(const std::string& name) { return kWork + "\\" + name; }

struct Image {
    int width = 0, height = 0, channels = 0;
    Bytes pixels;
    uint8_t At(int x, int y, int c) const { return pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)]; }
};

std::optional<Image> Decode(const std::string& path) {
    Image image;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &image.channels, 0);
    if (!data) return std::nullopt;
    image.pixels.assign(data, data + size_t(image.width) * size_t(image.height) * size_t(image.channels));
    stbi_image_free(data);
    return image;
}

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Small pictures with distinct, asymmetric channels.
void WriteFixture(const std::string& name, int width, int height, int channels) {
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(uint8_t(x * 11 + y * 3));
            pixels.push_back(uint8_t(x * 5 + y * 17 + 40));
            pixels.push_back(uint8_t(x * x + y * 7 + 90));
            if (channels == 4) pixels.push_back(uint8_t(x * 9 + y * 21 + 5));
        }
    stbi_write_png(Work(name).c_str(), width, height, channels, pixels.data(), width * channels);
}

// Left third unselected, middle half selected, right third fully selected.
void WriteMask(const std::string& name, int width, int height) {
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(x < 12 ? 0 : x < 24 ? 128 : 255);
    stbi_write_png(Work(name).c_str(), width, height, 1, pixels.data(), width);
}

using HostRun = ProgramRun;

HostRun RunHost(const std::vector<std::string>& args) {
    std::string command = std::string("\"") + kHost + "\"";
    for (const std::string& arg : args) command += " \"" + arg + "\"";
    command += " --registry-root \"" + kRegistryRoot + "\"";
    // A log of its own for every run, so that no run can ever read another's.
    static int runs = 0;
    const std::string log = Work("host-output." + std::to_string(++runs) + ".txt");
    const HostRun run = RunProgram(command, log, 120000);
    DeleteFileA(log.c_str());
    return run;
}

// --- Settings in the registry and in action files ---

const std::string kSubkey = kRegistryRoot + "\\Software\\Velmora\\torquel";

void ResetSettings() { RegDeleteTreeA(HKEY_CURRENT_USER, kSubkey.c_str()); }

void PutValue(const char* name, const Bytes& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSubkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    RegSetValueExA(key, name, 0, REG_BINARY, data.data(), DWORD(data.size()));
    RegCloseKey(key);
}

std::optional<Bytes> GetValue(const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSubkey.c_str(), 0, KEY_READ, &key) != 0) return std::nullopt;
    Bytes data(1024);
    DWORD size = DWORD(data.size()), type = 0;
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (status != 0 || type != REG_BINARY) return std::nullopt;
    data.resize(size);
    return data;
}

Bytes Builtin(int i) {
    Bytes record(kRecordLength);
    BuiltinPresetRecord(i, record.data());
    return record;
}

Bytes Sealed(const int32_t (&values)[kParameterCount], bool userFlag = false) {
    Bytes record(kRecordLength, 0);
    PackParameters(record.data(), values);
    SealRecord(record.data(), userFlag);
    return record;
}

Bytes WithUserFlag(Bytes record) {
    SealRecord(record.data(), true);
    return record;
}

Bytes DefaultRecord() {
    int32_t values[kParameterCount];
    DefaultParameters(values);
    return Sealed(values);
}

const int32_t kActionValues[kParameterCount] = {TORQUEL_ACTION_VALUES};

void WriteAction(const std::string& name, const Bytes& record) {
    std::ofstream out(Work(name));
    for (int i = 0; i < kScriptingIntegerCount; ++i) out << ScriptingInteger(record.data(), i) << "\n";
}

std::vector<int32_t> ReadAction(const std::string& name) {
    std::ifstream in(Work(name));
    std::vector<int32_t> values;
    long long v;
    while (in >> v) values.push_back(int32_t(v));
    return values;
}

// The parameters of a stored record (bytes 4..62: all but the check value
// and the flags byte).
Bytes Settings(const Bytes& record) { return Bytes(record.begin() + 4, record.begin() + 63); }

class HostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CreateDirectoryA(kWork.c_str(), nullptr);
        WriteFixture("small.png", 37, 23, 3);
        WriteFixture("small_rgba.png", 37, 23, 4);
        WriteFixture("tall.png", 19, 70, 3);
        WriteMask("mask.png", 37, 23);
        WriteMask("mask_wide.png", 38, 23);
    }
    void SetUp() override {
        ResetSettings();
        for (const char* name : {"out.png", "out2.png", "recorded.action"}) DeleteFileA(Work(name).c_str());
    }
    void TearDown() override { ResetSettings(); }
    // The work folder stays behind only when something failed, for a look at
    // the pictures.
    static void TearDownTestSuite() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kRegistryRoot.c_str());
        if (!::testing::UnitTest::GetInstance()->current_test_suite()->Failed()) {
            std::error_code ignored;
            std::filesystem::remove_all(kWork, ignored);
        }
    }

    // Runs the module on `input` into out.png with extra options.
    HostRun Filter(const std::string& input, std::vector<std::string> options = {},
                   const std::string& output = "out.png") {
        std::vector<std::string> args = {kModule, input, Work(output)};
        args.insert(args.end(), options.begin(), options.end());
        return RunHost(args);
    }
};

// --- The same pixels as the command-line renderer ---

void ExpectSamePixels(const std::string& output, const std::string& referencePath) {
    const std::string reference = referencePath.substr(referencePath.find_last_of('/') + 1);
    ASSERT_TRUE(Exists(referencePath)) << referencePath
                                       << " is missing: the native build renders it with torquel render";
    const auto ours = Decode(output);
    const auto theirs = Decode(referencePath);
    ASSERT_TRUE(ours && theirs);
    ASSERT_EQ(ours->width, theirs->width);
    ASSERT_EQ(ours->height, theirs->height);
    ASSERT_EQ(ours->channels, theirs->channels);
    size_t differing = 0;
    for (size_t i = 0; i < ours->pixels.size(); ++i) differing += ours->pixels[i] != theirs->pixels[i];
    // Pixels, not files: torquel's PNG has its own encoder settings and
    // carries the photo's metadata, the host writes bare pixels.
    EXPECT_EQ(differing, 0u) << "bytes differing from " << reference;
}

void ExpectSameAsReference(const std::string& output, const std::string& reference) {
    ExpectSamePixels(output, std::string(TORQUEL_REFERENCE_DIR) + "/" + reference);
}

TEST_F(HostTest, BuiltinPresetRendersAsTheCommandLineDoes) {
    PutValue("Last Used", Builtin(kTorsionField));
    const HostRun run = Filter(TORQUEL_SAMPLE);
    ASSERT_EQ(run.status, 0u) << run.output;
    ExpectSameAsReference(Work("out.png"), "torsion_field.png");
}

// A photo with a wide-gamut profile: the plug-in gets its stored values, as
// an editor that keeps the embedded profile hands them over, and so does
// the command line.
TEST_F(HostTest, ProfileTaggedPhotoRendersAsTheCommandLineDoes) {
    PutValue("Last Used", Builtin(kTorsionField));
    const HostRun run = Filter(TORQUEL_CLI_FIXTURES "/tagged-photo.png");
    ASSERT_EQ(run.status, 0u) << run.output;
    ExpectSamePixels(Work("out.png"), TORQUEL_CLI_FIXTURES "/tagged-photo.torsion-field.png");
}

TEST_F(HostTest, ReplayedActionIsUsedAndBecomesLastUsed) {
    PutValue("Last Used", Builtin(kEmboss));
    const Bytes action = Sealed(kActionValues);
    WriteAction("replay.action", action);
    const HostRun run = Filter(TORQUEL_SAMPLE, {"--replay", Work("replay.action"), "--record", Work("recorded.action")});
    ASSERT_EQ(run.status, 0u) << run.output;
    ExpectSameAsReference(Work("out.png"), "action.png");

    const Bytes saved = WithUserFlag(action);
    EXPECT_EQ(GetValue("Last Used"), saved);
    std::vector<int32_t> expected;
    for (int i = 0; i < kScriptingIntegerCount; ++i) expected.push_back(ScriptingInteger(saved.data(), i));
    EXPECT_EQ(ReadAction("recorded.action"), expected);
    EXPECT_FALSE(run.Says("scripting problem")) << run.output;
}

// --- What a successful run leaves behind, and what an aborted one does not ---

TEST_F(HostTest, SuccessfulRunEndsTheLoopAndSavesSettings) {
    PutValue("Last Used", Builtin(kTorsionField));
    const HostRun run = Filter(Work("small.png"), {"--record", Work("recorded.action")});
    ASSERT_EQ(run.status, 0u) << run.output;
    // The filter emptied the rectangles after its first Continue.
    EXPECT_TRUE(run.Says("Continue calls: 1\n")) << run.output;
    EXPECT_TRUE(run.Says("recordInfo: 0\n")) << run.output;

    const auto lastUsed = GetValue("Last Used");
    ASSERT_TRUE(lastUsed);
    ASSERT_EQ(lastUsed->size(), 64u);
    EXPECT_TRUE(RecordIsValid(lastUsed->data()));
    EXPECT_TRUE(UserFlag(lastUsed->data()));
    EXPECT_EQ(Settings(*lastUsed), Settings(Builtin(kTorsionField)));

    const std::vector<int32_t> recorded = ReadAction("recorded.action");
    ASSERT_EQ(recorded.size(), 16u);
    EXPECT_EQ(recorded[1], 0x135E0216);
    EXPECT_EQ(recorded[0], ScriptingInteger(lastUsed->data(), 0));
}

TEST_F(HostTest, AbortReportsCancelAndSavesNothing) {
    PutValue("Last Used", Builtin(kEmboss));
    const HostRun run = Filter(Work("tall.png"), {"--abort-after", "1", "--record", Work("recorded.action")});
    EXPECT_EQ(run.status, 1u) << run.output;
    EXPECT_TRUE(run.Says("Continue: -128")) << run.output;
    EXPECT_TRUE(run.Says("abortProc calls: 2\n")) << run.output;
    EXPECT_TRUE(run.Says("no descriptor was written back")) << run.output;
    EXPECT_FALSE(Exists(Work("out.png")));
    EXPECT_FALSE(Exists(Work("recorded.action")));
    EXPECT_EQ(GetValue("Last Used"), Builtin(kEmboss));
}

// --- Planes, filter cases and the selection ---

TEST_F(HostTest, PlanesAskedForFollowTheLayer) {
    struct Case {
        const char* what;
        const char* input;
        std::vector<std::string> options;
        DWORD status;
        const char* says;
        int channels;  // of the output; 0: none written
    };
    const Case cases[] = {
        {"one plane", "small.png", {"--planes", "1"}, 1, "Start: -1", 0},
        {"three planes", "small_rgba.png", {}, 0, "planes asked for: 0..2", 3},
        {"four planes", "small_rgba.png", {"--planes", "4"}, 0, "planes asked for: 0..3", 4},
        {"three planes, editable transparency", "small_rgba.png", {"--filter-case", "4"}, 0, "planes asked for: 0..3", 4},
        {"three planes, editable transparency and selection", "small_rgba.png", {"--filter-case", "5"}, 0,
         "planes asked for: 0..3", 4},
        {"three planes, protected transparency", "small_rgba.png", {"--filter-case", "6"}, 0, "planes asked for: 0..2", 3},
    };
    const auto input = Decode(Work("small_rgba.png"));
    std::optional<Image> threePlaneOutput;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(Work("out.png").c_str());
        const HostRun run = Filter(Work(c.input), c.options);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(run.Says(c.says)) << run.output;
        const auto output = Decode(Work("out.png"));
        if (!c.channels) {
            EXPECT_FALSE(output);
            continue;
        }
        ASSERT_TRUE(output);
        ASSERT_EQ(output->channels, c.channels);
        if (c.channels == 3) {
            if (!threePlaneOutput) threePlaneOutput = output;
            continue;
        }
        // The transparency plane comes back as it went in; the colours are
        // those of a three-plane run.
        ASSERT_TRUE(threePlaneOutput);
        for (int y = 0; y < output->height; ++y)
            for (int x = 0; x < output->width; ++x) {
                ASSERT_EQ(output->At(x, y, 3), input->At(x, y, 3)) << x << "," << y;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(output->At(x, y, ch), threePlaneOutput->At(x, y, ch)) << x << "," << y;
            }
    }
}

TEST_F(HostTest, MaskBlendsTheEffectOverTheSource) {
    PutValue("Last Used", Builtin(kTorsionField));
    ASSERT_EQ(Filter(Work("small.png"), {}, "out2.png").status, 0u);
    const HostRun run = Filter(Work("small.png"), {"--mask", Work("mask.png")});
    ASSERT_EQ(run.status, 0u) << run.output;
    const auto source = Decode(Work("small.png"));
    const auto full = Decode(Work("out2.png"));
    const auto masked = Decode(Work("out.png"));
    ASSERT_TRUE(source && full && masked);
    int between = 0;
    for (int y = 0; y < source->height; ++y)
        for (int x = 0; x < source->width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int s = source->At(x, y, c), f = full->At(x, y, c), m = masked->At(x, y, c);
                if (x < 12) {
                    ASSERT_EQ(m, s) << x << "," << y;
                } else if (x >= 24) {
                    ASSERT_EQ(m, f) << x << "," << y;
                } else {
                    ASSERT_GE(m, std::min(s, f)) << x << "," << y;
                    ASSERT_LE(m, std::max(s, f)) << x << "," << y;
                    between += m != s && m != f;
                }
            }
    EXPECT_GT(between, 0) << "the half-selected band shows no blend";
}

// --- Where the settings come from ---

TEST_F(HostTest, InvalidActionIsIgnored) {
    PutValue("Last Used", Builtin(kEmboss));
    ASSERT_EQ(Filter(Work("small.png"), {}, "out2.png").status, 0u);
    Bytes action = Sealed(kActionValues);
    action[9] ^= 0x10;
    WriteAction("bad.action", action);
    const HostRun run = Filter(Work("small.png"), {"--replay", Work("bad.action")});
    ASSERT_EQ(run.status, 0u) << run.output;
    EXPECT_EQ(FileBytes(Work("out.png")), FileBytes(Work("out2.png")));
    const auto lastUsed = GetValue("Last Used");
    ASSERT_TRUE(lastUsed);
    EXPECT_EQ(Settings(*lastUsed), Settings(Builtin(kEmboss)));
    EXPECT_FALSE(run.Says("scripting problem")) << run.output;
}

// A damaged "Last Used" gives way to the first stored value, else to the
// default settings; what was loaded is what the run saves afterwards.
TEST_F(HostTest, DamagedLastUsedFallsBack) {
    Bytes corrupt = Builtin(kTorsionField);
    corrupt[30] = 1;
    Bytes tooShort = Builtin(kTorsionField);
    tooShort.resize(10);
    Bytes tooLong = Builtin(kTorsionField);
    tooLong.push_back(0);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, Bytes>> values;
        Bytes loaded;
        bool message;
    };
    const Case cases[] = {
        {"nothing stored", {}, DefaultRecord(), false},
        {"corrupt, a good preset stored", {{"A Look", Builtin(kEmboss)}, {"Last Used", corrupt}}, Builtin(kEmboss), false},
        {"short and alone", {{"Last Used", tooShort}}, DefaultRecord(), true},
        {"too long and alone", {{"Last Used", tooLong}}, DefaultRecord(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSettings();
        for (const auto& value : c.values) PutValue(value.first, value.second);
        const HostRun run = Filter(Work("small.png"));
        ASSERT_EQ(run.status, 0u) << run.output;
        EXPECT_EQ(run.Says("message box \"Error\": \"Not Valid Preset         \""), c.message) << run.output;
        const auto lastUsed = GetValue("Last Used");
        ASSERT_TRUE(lastUsed);
        EXPECT_EQ(Settings(*lastUsed), Settings(c.loaded));
        EXPECT_TRUE(UserFlag(lastUsed->data()));
    }
}

// playInfo 1 is the host asking for the dialog, exactly as Parameters does:
// both show it and Cancel answers it; with neither, the filter renders at
// once.
TEST_F(HostTest, PlayInfoOneAsksForTheDialog) {
    const HostRun parameters = Filter(Work("small.png"), {"--dialog", "--cancel-dialogs"});
    const HostRun playInfo = Filter(Work("small.png"), {"--play-info", "1", "--cancel-dialogs"});
    for (const HostRun* run : {&parameters, &playInfo}) {
        EXPECT_EQ(run->status, 1u) << run->output;
        EXPECT_TRUE(run->Says("dialog shown; answered with Cancel")) << run->output;
        EXPECT_TRUE(run->Says("result: -128")) << run->output;
    }
    EXPECT_TRUE(playInfo.Says("Continue: -128")) << playInfo.output;
    const HostRun neither = Filter(Work("small.png"), {"--cancel-dialogs"});
    EXPECT_EQ(neither.status, 0u) << neither.output;
    EXPECT_FALSE(neither.Says("dialog shown"));
}

// A dialog that cannot open (its owner window closed before the run, as a
// display that takes no windows refuses it otherwise) is an error, never a
// Cancel nor a render without the dialog; the module says on standard
// error why the dialog ended, and the host says what the result means.
TEST_F(HostTest, DialogThatCannotOpenIsAnError) {
    PutValue("Last Used", Builtin(kTorsionField));
    const HostRun failed = Filter(Work("small.png"), {"--dialog", "--closed-window"});
    EXPECT_EQ(failed.status, 1u) << failed.output;
    EXPECT_TRUE(failed.Says("result: -108")) << failed.output;
    EXPECT_TRUE(failed.Says("Torquel: the dialog ended: it could not be created")) << failed.output;
    EXPECT_TRUE(failed.Says("outcome: the filter failed: not enough memory, or its dialog could not open"))
        << failed.output;
    EXPECT_FALSE(Exists(Work("out.png")));
    EXPECT_EQ(GetValue("Last Used"), Builtin(kTorsionField)) << "nothing is stored";

    const HostRun cancelled = Filter(Work("small.png"), {"--dialog", "--cancel-dialogs"});
    EXPECT_TRUE(cancelled.Says("Torquel: the dialog ended: Cancel")) << cancelled.output;
    EXPECT_TRUE(cancelled.Says("outcome: the filter was cancelled")) << cancelled.output;
}

// --- The host's own variations, and what it refuses ---

TEST_F(HostTest, WithoutWindowOrScriptingTheResultIsTheSame) {
    PutValue("Last Used", Builtin(kTorsionField));
    ASSERT_EQ(Filter(Work("small.png"), {}, "out2.png").status, 0u);
    for (const char* option : {"--no-platform-data", "--no-descriptor"}) {
        SCOPED_TRACE(option);
        const HostRun run = Filter(Work("small.png"), {option});
        ASSERT_EQ(run.status, 0u) << run.output;
        EXPECT_EQ(FileBytes(Work("out.png")), FileBytes(Work("out2.png")));
    }
}

TEST_F(HostTest, BadArgumentsFilesAndModulesAreRefused) {
    // Copies of the module whose property list says "not a filter" or "not
    // for RGB images".
    Bytes module = FileBytes(kModule);
    auto patched = [&](const std::string& find, size_t offset, uint8_t value, const char* name) {
        Bytes copy = module;
        auto at = std::search(copy.begin(), copy.end(), find.begin(), find.end());
        EXPECT_NE(at, copy.end());
        if (at != copy.end()) *(at + long(offset)) = value;
        std::ofstream(Work(name), std::ios::binary).write(reinterpret_cast<const char*>(copy.data()), long(copy.size()));
        return Work(name);
    };
    const std::string notFilter = patched("MIB8dnik", 16, '9', "not_a_filter.8bf");  // kind 8BFM -> 8BF9
    const std::string notRgb = patched("MIB8edom", 16, 0x00, "not_rgb.8bf");        // mode: no RGB
    const std::string notRgb48 = patched("MIB8edom", 17, 0x00, "not_rgb48.8bf");    // mode: no RGB48
    std::ofstream(Work("short.action")) << "1\n2\n3\n";

    struct Case {
        const char* what;
        std::vector<std::string> args;
        DWORD status;
        const char* says;
    };
    const std::string small = Work("small.png"), out = Work("out.png");
    const Case cases[] = {
        {"unknown option", {kModule, small, out, "--fast"}, 2, "unknown option '--fast'"},
        {"missing output", {kModule, small}, 2, "expected PLUGIN IN OUT"},
        {"bad plane count", {kModule, small, out, "--planes", "7"}, 2, "--planes takes a number from 1 to 4"},
        {"missing picture", {kModule, Work("nothing.png"), out}, 2, "cannot read picture"},
        {"mask of another size", {kModule, small, out, "--mask", Work("mask_wide.png")}, 2, "is 38 x 23"},
        {"short action", {kModule, small, out, "--replay", Work("short.action")}, 2, "3 integers, expected sixteen"},
        {"not a module", {kHost, small, out}, 3, "has no property list"},
        {"missing module", {Work("none.8bf"), small, out}, 3, "cannot open module"},
        {"not a filter", {notFilter, small, out}, 3, "is not a filter"},
        {"not for RGB", {notRgb, small, out}, 3, "is not a filter for RGB images"},
        {"not for 16-bit RGB", {notRgb48, small, out, "--depth", "16"}, 3, "is not enabled for 16-bit RGB images"},
        {"depth of 12 bits", {kModule, small, out, "--depth", "12"}, 2, "--depth takes 8 or 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = RunHost(c.args);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(run.Says(c.says)) << run.output;
        EXPECT_FALSE(Exists(out));
    }
    // A host that reads only the RGB bit still runs the module without it.
    EXPECT_EQ(RunHost({notRgb48, small, out}).status, 0u);
}

// --- 16-bit documents ---

// The host's 0..32768 and a 16-bit file's 0..65535, as torquel-host converts
// them; the round trip through the file is exact.
uint32_t HostSample(uint32_t file) { return (file * 32768 + 32767) / 65535; }
uint8_t Rounded(uint32_t host) { return uint8_t((host * 255 + 16384) / 32768); }
uint32_t Expanded(uint32_t r) { return (r * 32768 + 127) / 255; }

std::optional<std::vector<uint16_t>> DecodeSixteen(const std::string& path, int& channels) {
    int width = 0, height = 0;
    stbi_us* data = stbi_load_16(path.c_str(), &width, &height, &channels, 0);
    if (!data) return std::nullopt;
    std::vector<uint16_t> samples(data, data + size_t(width) * size_t(height) * size_t(channels));
    stbi_image_free(data);
    return samples;
}

// A 16-bit RGBA picture of fine values, and the 8-bit picture its samples
// round to in the host's range.
void WriteDeepFixtures(int width, int height) {
    std::vector<uint16_t> deep;
    Bytes rounded;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                deep.push_back(uint16_t((x * 1237 + y * 4111 + c * 9973 + x * y * 31) % 65536));
                rounded.push_back(Rounded(HostSample(deep.back())));
            }
    ASSERT_TRUE(WriteSixteenBitPng(Work("deep.png"), width, height, 4, deep));
    stbi_write_png(Work("deep_rounded.png").c_str(), width, height, 4, rounded.data(), width * 4);
}

// A 16-bit document renders as the 8-bit render of the picture it rounds
// to, mapped back to 16 bits; every sample that render left as it was
// (outside the selection, the transparency plane) keeps the document's own
// value. The same from a host that leaves the record's depth 0.
TEST_F(HostTest, SixteenBitDocumentRendersAsItsRounding) {
    PutValue("Last Used", Builtin(kTorsionField));
    WriteDeepFixtures(37, 23);
    int fileChannels = 0;
    const auto input = DecodeSixteen(Work("deep.png"), fileChannels);
    ASSERT_TRUE(input && fileChannels == 4);
    const struct Case {
        const char* what;
        std::vector<std::string> options;
        int planes;
        bool masked;
    } cases[] = {
        {"three planes", {}, 3, false},
        {"a selection", {"--mask", Work("mask.png")}, 3, true},
        {"four planes", {"--planes", "4"}, 4, false},
        {"four planes, a selection, depth left 0", {"--planes", "4", "--mask", Work("mask.png"), "--no-depth"}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun eight = Filter(Work("deep_rounded.png"), c.options, "out2.png");
        ASSERT_EQ(eight.status, 0u) << eight.output;
        std::vector<std::string> deepOptions = c.options;
        deepOptions.insert(deepOptions.end(), {"--depth", "16"});
        const HostRun deep = Filter(Work("deep.png"), deepOptions);
        ASSERT_EQ(deep.status, 0u) << deep.output;
        EXPECT_TRUE(deep.Says("Continue calls: 1\n")) << deep.output;

        const auto reference = Decode(Work("out2.png"));
        int channels = 0;
        const auto result = DecodeSixteen(Work("out.png"), channels);
        ASSERT_TRUE(reference && result);
        ASSERT_EQ(channels, c.planes);
        ASSERT_EQ(reference->channels, c.planes);
        int changed = 0, keptFiner = 0;
        for (size_t pixel = 0; pixel < result->size() / size_t(channels); ++pixel)
            for (int ch = 0; ch < channels; ++ch) {
                const size_t i = pixel * size_t(channels) + size_t(ch);
                const uint32_t own = HostSample((*input)[pixel * 4 + size_t(ch)]);
                const uint8_t r = reference->pixels[i];
                const bool left = r == Rounded(own);
                ASSERT_EQ(HostSample((*result)[i]), left ? own : Expanded(r)) << "pixel " << pixel << " plane " << ch;
                const bool unselected = c.masked && int(pixel % 37) < 12;
                if (ch == 3 || unselected) {
                    ASSERT_TRUE(left) << "pixel " << pixel << " plane " << ch;
                }
                changed += !left;
                keptFiner += left && own != Expanded(r);
            }
        EXPECT_GT(changed, int(result->size()) / 3);
        EXPECT_GT(keptFiner, 0);
    }
}


// --- Host profiles: the ways real editors differ, on the sample photo ---

// The abortProc calls of a full run of the sample photo.
int PollsOfAFullRun(const HostRun& run) {
    const std::string key = "abortProc calls: ";
    const size_t at = run.output.rfind(key);
    return at == std::string::npos ? -1 : std::atoi(run.output.c_str() + at + key.size());
}

// The selection blended as the filter's final render blends it, once.
Bytes BlendedOnce(const Image& source, const Image& full, const Bytes& mask) {
    Bytes out(full.pixels.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const int a = mask[i / size_t(full.channels)];
        out[i] = uint8_t((a * full.pixels[i] + (255 - a) * source.pixels[i]) / 255);
    }
    return out;
}

TEST_F(HostTest, HostProfiles) {
    const auto sample = Decode(TORQUEL_SAMPLE);
    ASSERT_TRUE(sample);
    // A selection over the sample: nothing, half and all, in vertical bands
    // of unequal width.
    Bytes selection;
    for (int y = 0; y < sample->height; ++y)
        for (int x = 0; x < sample->width; ++x)
            selection.push_back(x < sample->width / 4 ? 0 : x < sample->width * 2 / 3 ? 128 : 255);
    stbi_write_png(Work("sample_mask.png").c_str(), sample->width, sample->height, 1, selection.data(),
                   sample->width);
    WriteAction("profile.action", Sealed(kActionValues));
    // Pictures the native build wrote and rendered with torquel render.
    const std::string native = std::string(TORQUEL_REFERENCE_DIR) + "/";

    PutValue("Last Used", Builtin(kTorsionField));
    const HostRun reference = Filter(TORQUEL_SAMPLE);
    ASSERT_EQ(reference.status, 0u) << reference.output;
    const int polls = PollsOfAFullRun(reference);
    ASSERT_GT(polls, 2) << reference.output;

    enum Expect { kTorsionFieldRender, kActionRender, kSelectionBlendedOnce, kCancelled };
    struct Profile {
        const char* what;
        std::vector<std::string> options;
        Expect expect;
        std::string input = TORQUEL_SAMPLE;
        std::string reference = "torsion_field.png";  // of kTorsionFieldRender
    };
    const std::string action = Work("profile.action");
    const Profile profiles[] = {
        {"reference", {}, kTorsionFieldRender},
        {"no Finish, four runs", {"--no-finish", "--runs", "4"}, kTorsionFieldRender},
        {"no platformData", {"--no-platform-data"}, kTorsionFieldRender},
        {"no window", {"--no-window"}, kTorsionFieldRender},
        {"no descriptor suite", {"--no-descriptor"}, kTorsionFieldRender},
        {"suites of four procedures", {"--short-suites", "4", "--replay", action}, kActionRender},
        {"suites of one procedure", {"--short-suites", "1", "--replay", action}, kTorsionFieldRender},
        {"no handle procedures", {"--no-handle-procs", "--replay", action}, kActionRender},
        {"padded rows", {"--pad-rows", "61"}, kTorsionFieldRender},
        {"repeat without Parameters", {"--replay", action, "--runs", "2"}, kActionRender},
        {"several runs", {"--runs", "5"}, kTorsionFieldRender},
        {"worker thread", {"--worker-thread", "--runs", "2"}, kTorsionFieldRender},
        {"abort at the first poll", {"--abort-after", "0"}, kCancelled},
        {"abort at a middle poll", {"--abort-after", std::to_string(polls / 2)}, kCancelled},
        {"abort at the last poll", {"--abort-after", std::to_string(polls - 1)}, kCancelled},
        {"selection, autoMask set", {"--mask", Work("sample_mask.png")}, kSelectionBlendedOnce},
        {"1 x 1", {}, kTorsionFieldRender, native + "one.png", "one_torsion_field.png"},
        {"32767 x 1", {}, kTorsionFieldRender, native + "wide.png", "wide_torsion_field.png"},
        // 902 x 600: effect sizes scaled by 902 / 600.
        {"render scale above 1", {}, kTorsionFieldRender, native + "large.png", "large_torsion_field.png"},
    };
    const auto torsionField = Decode(std::string(TORQUEL_REFERENCE_DIR) + "/torsion_field.png");
    const auto actionRender = Decode(std::string(TORQUEL_REFERENCE_DIR) + "/action.png");
    ASSERT_TRUE(torsionField && actionRender);
    for (const Profile& p : profiles) {
        SCOPED_TRACE(p.what);
        ResetSettings();
        PutValue("Last Used", Builtin(kTorsionField));
        DeleteFileA(Work("out.png").c_str());
        const HostRun run = Filter(p.input, p.options);
        const auto output = Decode(Work("out.png"));
        switch (p.expect) {
            case kCancelled:
                EXPECT_EQ(run.status, 1u) << run.output;
                EXPECT_TRUE(run.Says("Continue: -128")) << run.output;
                EXPECT_FALSE(output);
                EXPECT_EQ(GetValue("Last Used"), Builtin(kTorsionField)) << "stored after a failure";
                continue;
            default: break;
        }
        ASSERT_EQ(run.status, 0u) << run.output;
        ASSERT_TRUE(output);
        const auto rendered = Decode(native + p.reference);
        ASSERT_TRUE(rendered) << native + p.reference << " is missing: the native build renders it";
        ASSERT_EQ(output->width, rendered->width);
        ASSERT_EQ(output->height, rendered->height);
        const Bytes expected = p.expect == kTorsionFieldRender ? rendered->pixels
                               : p.expect == kActionRender   ? actionRender->pixels
                                                             : BlendedOnce(*sample, *torsionField, selection);
        EXPECT_TRUE(output->pixels == expected) << "output differs\n" << run.output;
        EXPECT_FALSE(run.Says("autoMask set")) << run.output;
    }
}

}  // namespace
