// The main dialog under Wine, driven the way a user drives it: torquel-host
// runs the real Torquel(x64).8bf with --dialog and a ui script. Each case
// starts from an empty settings key.
#include <windows.h>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/pass_engine.h"
#include "host_interface/plugin_interface.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "settings/builtin_presets.h"
#include "settings/preset_record.h"
#include "settings/settings_record.h"
#include "toolkit/preview_pixels.h"
#include "engine/deep_samples.h"
#include "testhost/host/sixteen_bit_png.h"
#include "testhost/testing/child_program.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char kHost[] = "testhost\\host\\torquel-host.exe";
const char kModule[] = "plugin\\host\\Torquel(x64).8bf";
// The lane's screen scale (TORQUEL_TEST_DPI, 96 when unset). Scripts are
// written at 100 % and the driver scales them; screenshots are taken at the
// scale and read back in units (DecodeShot).
int TestDpi() {
    static const int dpi = [] {
        char text[16] = {};
        const int value = GetEnvironmentVariableA("TORQUEL_TEST_DPI", text, sizeof text) ? std::atoi(text) : 0;
        return value > 0 ? value : 96;
    }();
    return dpi;
}
int Px(int units) { return MulDiv(units, TestDpi(), 96); }
// Each lane its own work folder; the 100 % lane's is read by the others.
const char kUnitWork[] = "dialog-test";
const std::string kWork = TestDpi() == 96 ? kUnitWork : std::string(kUnitWork) + "-" + std::to_string(TestDpi());
const char kSubkey[] = "Software\\Velmora\\torquel";
constexpr int kEmboss = 2;
constexpr int kTorsionField = 6;
const int32_t kTorsionValues[10] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 100};

// Where things are on the dialog, in client pixels.
const char kApply[] = "817 608";
const char kCancel[] = "866 608";
const char kReset[] = "765 566";
const char kUndo[] = "636 565";
const char kRedo[] = "664 565";
const char kRandom[] = "715 567";
const char kPreviewToggle[] = "813 565";
// The pane's top-left corner; the picture starts there.
constexpr int kPaneLeft = 5, kPaneTop = 17;
// A slider's groove starts at x 695; its value is the thumb's offset.
constexpr int kGrooveLeft = 695;
const int kSliderRow[kParameterCount] = {0, 117, 147, 207, 237, 267, 327, 357, 0, 387};

std::string Work(const std::string& name) { return kWork + "\\" + name; }

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct Image {
    int width = 0, height = 0, channels = 0;
    Bytes pixels;
    const uint8_t* At(int x, int y) const {
        return &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
    }
};

std::optional<Image> Decode(const std::string& path) {
    Image image;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &image.channels, 0);
    if (!data) return std::nullopt;
    image.pixels.assign(data, data + size_t(image.width) * size_t(image.height) * size_t(image.channels));
    stbi_image_free(data);
    return image;
}

// A screenshot in units: each unit pixel the mean of the window pixels it
// covers (at 100 % the shot itself). The pane shows each of its pixels on
// the whole block of its unit, so the pane reads back exactly.
Image ReduceToUnits(const Image& shot) {
    if (TestDpi() == 96) return shot;
    Image units;
    units.width = MulDiv(shot.width, 96, TestDpi());
    units.height = MulDiv(shot.height, 96, TestDpi());
    units.channels = shot.channels;
    units.pixels.resize(size_t(units.width) * units.height * units.channels);
    for (int y = 0; y < units.height; ++y)
        for (int x = 0; x < units.width; ++x)
            for (int c = 0; c < shot.channels; ++c) {
                int sum = 0, count = 0;
                for (int py = Px(y); py < std::min(Px(y + 1), shot.height); ++py)
                    for (int px = Px(x); px < std::min(Px(x + 1), shot.width); ++px, ++count)
                        sum += shot.At(px, py)[c];
                units.pixels[(size_t(y) * units.width + x) * units.channels + c] =
                    uint8_t(count ? (sum + count / 2) / count : 0);
            }
    return units;
}

std::optional<Image> DecodeShot(const std::string& path) {
    const std::optional<Image> shot = Decode(path);
    if (!shot) return shot;
    return ReduceToUnits(*shot);
}

// The sample photo resampled (nearest pixel) to any size, as an RGB BMP in
// the work folder: a photo-like picture larger or smaller than the pane.
std::string PhotoLikeBmp(const Image& sample, int width, int height, const std::string& name) {
    Image image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&image.pixels[(size_t(y) * width + x) * 3],
                        sample.At(x * sample.width / width, y * sample.height / height), 3);
    const std::string path = Work(name);
    stbi_write_bmp(path.c_str(), width, height, 3, image.pixels.data());
    return path;
}

struct HostRun : ProgramRun {
    int Renders() const {
        int count = 0;
        for (size_t at = output.find("preview render: "); at != std::string::npos;
             at = output.find("preview render: ", at + 1))
            ++count;
        return count;
    }
};

// How a scripted run ended. A failed script line cancels every dialog too,
// so a Cancel or an Apply counts only when every line of the script ran.
bool RanToItsEnd(const HostRun& run) {
    return run.Says("ui script: ran to its end\n") && !run.Says("torquel-host:");
}
bool Cancelled(const HostRun& run) { return run.status == 1 && run.Says("result: -128\n") && RanToItsEnd(run); }
bool Applied(const HostRun& run) { return run.status == 0 && run.Says("result: 0\n") && RanToItsEnd(run); }

// `launcher` starts the host inside another program (a virtual desktop).
HostRun RunHost(const std::vector<std::string>& args, const std::string& launcher = "") {
    std::string command = launcher + "\"" + kHost + "\"";
    for (const std::string& arg : args) command += " \"" + arg + "\"";
    static int runs = 0;
    HostRun run;
    static_cast<ProgramRun&>(run) = RunProgram(command, Work("host-output-" + std::to_string(++runs) + ".txt"), 180000);
    return run;
}

void ResetSettings() { RegDeleteTreeA(HKEY_CURRENT_USER, kSubkey); }

void PutValue(const char* name, const Bytes& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    RegSetValueExA(key, name, 0, REG_BINARY, data.data(), DWORD(data.size()));
    RegCloseKey(key);
}

std::optional<Bytes> GetValue(const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSubkey, 0, KEY_READ, &key) != 0) return std::nullopt;
    Bytes data(1024);
    DWORD size = DWORD(data.size()), type = 0;
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (status != 0) return std::nullopt;
    data.resize(size);
    return data;
}

Bytes Builtin(int i) {
    Bytes record(kRecordLength);
    BuiltinPresetRecord(i, record.data());
    return record;
}

// As a successful run stores it.
Bytes LastUsed(int i) {
    Bytes record = Builtin(i);
    SealRecord(record.data(), true);
    return record;
}

// The settings of a record: all but the check value and the flags byte.
Bytes Settings(const Bytes& record) { return Bytes(record.begin() + 4, record.begin() + 63); }

// A drag of parameter p's thumb from value `from` to value `to`.
std::string Drag(int p, int from, int to, int steps = 8) {
    const int y = kSliderRow[p];
    return "drag " + std::to_string(kGrooveLeft + from) + " " + std::to_string(y) + " " +
           std::to_string(kGrooveLeft + to) + " " + std::to_string(y) + " " + std::to_string(steps);
}

std::string ExpectValues(const int32_t (&values)[kParameterCount]) {
    static const char* const names[kParameterCount] = {"Preview", "Sharpness", "Line Width", "Turbulence",
                                                       "Angle", "Radius", "Brightness", "Saturation",
                                                       "Mode", "Mix"};
    std::string lines;
    for (int i = 0; i < kParameterCount; ++i)
        lines += std::string("expect-value ") + names[i] + " " + std::to_string(values[i]) + "\n";
    return lines;
}

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CreateDirectoryA(kWork.c_str(), nullptr);
        // A small picture with distinct channels: shown 1:1 in the pane.
        Bytes pixels;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 67; ++x) {
                pixels.push_back(uint8_t(x * 3 + y * 2));
                pixels.push_back(uint8_t(200 - x * 2 + y));
                pixels.push_back(uint8_t(x * y % 251));
            }
        stbi_write_png(Work("small.png").c_str(), 67, 41, 3, pixels.data(), 67 * 3);
    }
    void SetUp() override {
        ResetSettings();
        DeleteFileA(Work("out.png").c_str());
    }
    void TearDown() override { ResetSettings(); }

    HostRun Dialog(const std::string& input, const std::string& script, const std::string& launcher = "",
                   std::vector<std::string> options = {}) {
        const std::string path = Work("script.txt");
        std::ofstream(path, std::ios::binary) << script;
        std::vector<std::string> args = {kModule, input, Work("out.png"), "--dialog", "--ui-script", path};
        args.insert(args.end(), options.begin(), options.end());
        return RunHost(args, launcher);
    }
};

void ExpectSameAsReference(const std::string& output, const std::string& reference) {
    const std::string path = std::string(TORQUEL_REFERENCE_DIR) + "/" + reference;
    ASSERT_TRUE(Exists(path)) << path << " is missing: the native build renders it with torquel render";
    const auto ours = Decode(output);
    const auto theirs = Decode(path);
    ASSERT_TRUE(ours && theirs);
    ASSERT_EQ(ours->width, theirs->width);
    ASSERT_EQ(ours->height, theirs->height);
    EXPECT_TRUE(ours->pixels == theirs->pixels) << "differs from torquel render: " << reference;
}

TEST_F(DialogTest, CancelLeavesTheImageAndLastUsedAlone) {
    for (const char* how : {"click", "key"}) {
        SCOPED_TRACE(how);
        PutValue("Last Used", LastUsed(kEmboss));
        const std::string close = std::string(how) == "click" ? std::string("click ") + kCancel : "key Escape";
        const HostRun run = Dialog(Work("small.png"), "wait-ready\nexpect-preset #Last Used\n" +
                                                          Drag(Sharpness, 50, 20) + "\nwait-render\n" + close + "\n");
        EXPECT_TRUE(Cancelled(run)) << run.output;
        EXPECT_FALSE(Exists(Work("out.png")));
        EXPECT_EQ(GetValue("Last Used"), LastUsed(kEmboss));
        EXPECT_GE(run.Renders(), 2) << run.output;
    }
}

TEST_F(DialogTest, ApplyRendersTheDialogsSettingsAsTheCommandLineDoes) {
    // By the button with a built-in preset chosen from the list.
    {
        const HostRun run = Dialog(TORQUEL_SAMPLE, "wait-ready\nchoose-preset Torsion Field\nwait-render\n"
                                                   "expect-preset Torsion Field\nexpect-value Mix 100\n"
                                                   "click " + std::string(kApply) + "\n");
        ASSERT_TRUE(Applied(run)) << run.output;
        ExpectSameAsReference(Work("out.png"), "torsion_field.png");
        const auto lastUsed = GetValue("Last Used");
        ASSERT_TRUE(lastUsed);
        EXPECT_TRUE(UserFlag(lastUsed->data()));
        EXPECT_EQ(Settings(*lastUsed), Settings(Builtin(kTorsionField)));
    }
    // By Enter, after every slider and the mode were set with the mouse.
    {
        const int32_t from[kParameterCount] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 100};
        const int32_t to[kParameterCount] = {TORQUEL_ACTION_VALUES};
        std::string script = "wait-ready\nchoose-preset Torsion Field\nwait-render\n";
        for (int p : {Sharpness, LineWidth, Turbulence, Angle, Radius, Brightness, Saturation, Mix})
            script += Drag(p, from[p], to[p]) + "\n";
        script += "click 664 230\nwait-render\n" + ExpectValues(to) + "key Enter\n";
        const HostRun run = Dialog(TORQUEL_SAMPLE, script);
        ASSERT_TRUE(Applied(run)) << run.output;
        ExpectSameAsReference(Work("out.png"), "action.png");
        const auto lastUsed = GetValue("Last Used");
        ASSERT_TRUE(lastUsed);
        int32_t values[kParameterCount];
        UnpackParameters(lastUsed->data(), values);
        for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(values[i], to[i]) << i;
    }
}

// In a 16-bit document the dialog works on the 8-bit picture the document
// rounds to: its pane shows what it shows for that 8-bit picture, Apply
// writes the 8-bit result mapped back to 16 bits (every sample left as it
// was keeping its own value), and "Last Used" and the recorded action are
// the 8-bit run's.
TEST_F(DialogTest, SixteenBitDocumentWorksOnItsRounding) {
    const int width = 67, height = 41;
    std::vector<uint16_t> deep;  // the file's 0..65535
    std::vector<uint32_t> host;  // the host's 0..32768
    Bytes rounded;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                deep.push_back(uint16_t((x * 977 + y * 1543 + c * 20011 + x * y * 57) % 65536));
                host.push_back((uint32_t(deep.back()) * 32768 + 32767) / 65535);
                rounded.push_back(ReduceDeepSample(host.back(), kHostDeepMax));
            }
    ASSERT_TRUE(WriteSixteenBitPng(Work("deep.png"), width, height, 3, deep));
    stbi_write_png(Work("deep_rounded.png").c_str(), width, height, 3, rounded.data(), width * 3);

    struct Outcome {
        std::optional<Image> shot;
        std::optional<Bytes> lastUsed;
        std::string action;
    };
    auto run = [&](const std::string& input, const std::string& name, std::vector<std::string> options) {
        ResetSettings();
        PutValue("Last Used", LastUsed(kTorsionField));
        options.insert(options.end(), {"--record", Work(name + ".action")});
        const HostRun done =
            Dialog(input, "wait-ready\n" + Drag(Sharpness, 30, 45) + "\nwait-render\nexpect-value Sharpness 45\n"
                          "screenshot " + Work(name + "-shot.png") + "\nclick " + kApply + "\n", "", options);
        EXPECT_TRUE(Applied(done)) << done.output;
        std::ifstream action(Work(name + ".action"));
        return Outcome{DecodeShot(Work(name + "-shot.png")), GetValue("Last Used"),
                       std::string(std::istreambuf_iterator<char>(action), std::istreambuf_iterator<char>())};
    };
    const Outcome eight = run(Work("deep_rounded.png"), "eight", {});
    const auto reference = Decode(Work("out.png"));
    const Outcome sixteen = run(Work("deep.png"), "sixteen", {"--depth", "16"});
    ASSERT_TRUE(reference && eight.shot && sixteen.shot);

    // The pane (inside its frame) as the 8-bit document's.
    int differing = 0;
    for (int y = 4; y < height; ++y)
        for (int x = 4; x < width; ++x)
            differing += std::memcmp(eight.shot->At(kPaneLeft + x, kPaneTop + y),
                                     sixteen.shot->At(kPaneLeft + x, kPaneTop + y), 3) != 0;
    EXPECT_EQ(differing, 0);
    ASSERT_TRUE(eight.lastUsed && sixteen.lastUsed);
    EXPECT_EQ(*sixteen.lastUsed, *eight.lastUsed);
    EXPECT_FALSE(eight.action.empty());
    EXPECT_EQ(sixteen.action, eight.action);

    stbi_us* written = nullptr;
    int w = 0, h = 0, channels = 0;
    written = stbi_load_16(Work("out.png").c_str(), &w, &h, &channels, 0);
    ASSERT_TRUE(written);
    ASSERT_EQ(channels, 3);
    int changed = 0;
    for (size_t i = 0; i < host.size(); ++i) {
        const uint8_t r = reference->pixels[i];
        const uint32_t expected = r == rounded[i] ? host[i] : ExpandToDeep(r, kHostDeepMax);
        const uint32_t got = (uint32_t(written[i]) * 32768 + 32767) / 65535;
        changed += r != rounded[i];
        if (got != expected) {
            ADD_FAILURE() << "sample " << i << ": " << got << ", expected " << expected;
            break;
        }
    }
    stbi_image_free(written);
    EXPECT_GT(changed, int(host.size()) / 3);
}

TEST_F(DialogTest, PreviewOffShowsTheSourceAndASliderTurnsItOn) {
    PutValue("Last Used", LastUsed(kTorsionField));
    const HostRun run =
        Dialog(Work("small.png"), "wait-ready\nscreenshot " + Work("on.png") + "\nclick " + kPreviewToggle +
                                      "\nwait-render\nexpect-value Preview 0\nscreenshot " + Work("off.png") +
                                      "\n" + Drag(Sharpness, 30, 40) + "\nwait-render\nexpect-value Preview 2\n"
                                      "expect-value Sharpness 40\nscreenshot " + Work("again.png") +
                                      "\nkey Escape\n");
    ASSERT_TRUE(Cancelled(run)) << run.output;
    const auto source = Decode(Work("small.png"));
    const auto on = DecodeShot(Work("on.png"));
    const auto off = DecodeShot(Work("off.png"));
    const auto again = DecodeShot(Work("again.png"));
    ASSERT_TRUE(source && on && off && again);
    // The pane's frame covers its outer pixels; the rest is the picture.
    int sameOff = 0, sameOn = 0, sameAgain = 0, compared = 0;
    for (int y = 4; y < source->height; ++y)
        for (int x = 4; x < source->width; ++x) {
            const uint8_t* s = source->At(x, y);
            const uint8_t* a = off->At(kPaneLeft + x, kPaneTop + y);
            const uint8_t* b = on->At(kPaneLeft + x, kPaneTop + y);
            const uint8_t* c = again->At(kPaneLeft + x, kPaneTop + y);
            sameOff += a[0] == s[0] && a[1] == s[1] && a[2] == s[2];
            sameOn += b[0] == s[0] && b[1] == s[1] && b[2] == s[2];
            sameAgain += c[0] == s[0] && c[1] == s[1] && c[2] == s[2];
            ++compared;
        }
    EXPECT_EQ(sameOff, compared);
    EXPECT_LT(sameOn, compared / 2);
    // The slider brought the effect back into the pane.
    EXPECT_LT(sameAgain, compared / 2);
}

// The pane's picture as the reference engine renders it: the host's picture
// shrunk as the pane shrinks it, rendered with the dialog's settings at the
// preview's scale, in the dialog's quality, as in a fresh host process.
Image ReferencePane(const Image& picture, const int32_t (&values)[kParameterCount]) {
    const float scale = std::max(PreviewScale(picture.width, picture.height), 1.0f);
    Image pane;
    pane.width = int(float(picture.width) / scale);
    pane.height = int(float(picture.height) / scale);
    pane.channels = 3;
    pane.pixels.resize(size_t(pane.width) * pane.height * 3);
    ResampleGeometry geometry;
    geometry.sourceRows = picture.height;
    geometry.sourceColumns = picture.width;
    geometry.scale = scale;
    geometry.targetWidth = pane.width;
    geometry.targetHeight = pane.height;
    geometry.destinationRowPixels = pane.width;
    Bytes scratch(size_t(picture.height) * pane.width);
    geometry.scratch = scratch.data();
    geometry.scratchRowBytes = pane.width;
    for (int plane = 0; plane < 3; ++plane)
        ResamplePlane(geometry, picture.pixels.data(), picture.channels, plane, picture.width * picture.channels,
                      pane.pixels.data(), 3, plane);

    Image rendered = pane;
    FilterRecord host = {};
    host.imageSize.h = int16_t(pane.width);
    host.imageSize.v = int16_t(pane.height);
    host.planes = 3;
    host.inData = pane.pixels.data();
    host.inRowBytes = pane.width * 3;
    host.outData = rendered.pixels.data();
    host.outRowBytes = pane.width * 3;
    SettingsStore store;
    InitSettingsStore(store, &host, kSubkey);
    store.planes = 3;
    store.renderScale = 1.0f;
    BuildRecord(store.record, values, false);
    // The dialog's first render of a freshly loaded module.
    auto engine = std::make_unique<RenderContext>();
    engine->invocationCounter = 1;
    FilterRun run;
    run.store = &store;
    run.context = engine.get();
    run.forDialog = true;
    EXPECT_TRUE(AllocateWorkBuffers(engine->buffers, int64_t(pane.width) * pane.height));
    SetEngine(EngineKind::Reference);
    EXPECT_EQ(RenderEffect(run), 0);
    return rendered;
}

TEST_F(DialogTest, DragEndsWithThePaneOfAReferenceRender) {
    // The sample photo enlarged beyond the pane, so that the pane shows it
    // shrunk by a fractional factor.
    const auto sample = Decode(TORQUEL_SAMPLE);
    ASSERT_TRUE(sample);
    Image picture;
    picture.width = sample->width * 2;
    picture.height = sample->height * 2;
    picture.channels = 3;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c) picture.pixels.push_back(sample->At(x / 2, y / 2)[c]);
    const std::string input = Work("large.png");
    stbi_write_png(input.c_str(), picture.width, picture.height, 3, picture.pixels.data(), picture.width * 3);

    PutValue("Last Used", LastUsed(kTorsionField));
    const HostRun run = Dialog(input, "wait-ready\n" + Drag(Sharpness, 30, 45, 12) +
                                          "\nwait-render\nexpect-value Sharpness 45\nscreenshot " +
                                          Work("dragged.png") + "\nkey Escape\n");
    ASSERT_TRUE(Cancelled(run)) << run.output;
    EXPECT_GE(run.Renders(), 2) << run.output;
    const auto shot = DecodeShot(Work("dragged.png"));
    ASSERT_TRUE(shot);

    int32_t values[kParameterCount] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 100};
    values[Sharpness] = 45;
    const Image reference = ReferencePane(picture, values);
    ASSERT_GT(reference.width, 590);
    // Beside the screenshot, for a look when they differ.
    stbi_write_png(Work("dragged-reference.png").c_str(), reference.width, reference.height, 3,
                   reference.pixels.data(), reference.width * 3);
    // The pane's frame covers its outer pixels.
    int differing = 0, compared = 0;
    for (int y = 4; y < reference.height - 4; ++y)
        for (int x = 4; x < reference.width - 4; ++x, ++compared)
            differing += std::memcmp(shot->At(kPaneLeft + x, kPaneTop + y), reference.At(x, y), 3) != 0;
    EXPECT_EQ(differing, 0) << "of " << compared;
}

// The sample photo enlarged three times, larger than the pane at 100 % in
// both directions, as the native build made it beside its render.
std::string LargerPicture() { return std::string(TORQUEL_REFERENCE_DIR) + "/larger.png"; }

// The picture window the detail view shows after a right click at pane
// pixel (x, y): 600 x 600 centred on the picture pixel the pane pixel stands
// for, kept inside the picture.
struct Window {
    int x, y, width, height;
};
Window DetailWindow(const Image& picture, int paneX, int paneY) {
    const float scale = std::max(PreviewScale(picture.width, picture.height), 1.0f);
    Window w{0, 0, std::min(600, picture.width), std::min(600, picture.height)};
    w.x = std::max(0, std::min(int(float(paneX) * scale) - w.width / 2, picture.width - w.width));
    w.y = std::max(0, std::min(int(float(paneY) * scale) - w.height / 2, picture.height - w.height));
    return w;
}

// The pane in a screenshot against the window of the applied result; the
// pane's frame covers its outer pixels.
void ExpectPaneShowsWindow(const std::string& shotPath, const Image& result, const Window& w) {
    const auto shot = DecodeShot(shotPath);
    ASSERT_TRUE(shot) << shotPath;
    int differing = 0, compared = 0;
    for (int y = 4; y < w.height - 4; ++y)
        for (int x = 4; x < w.width - 4; ++x, ++compared)
            differing += std::memcmp(shot->At(kPaneLeft + x, kPaneTop + y), result.At(w.x + x, w.y + y), 3) != 0;
    EXPECT_EQ(differing, 0) << "of " << compared << " pixels of " << shotPath << " differ from the result's window at "
                            << w.x << "," << w.y;
}

// A right click shows the picture at 100 %: the pane holds exactly the bytes
// of `torquel render`'s result there, and of the result Apply writes, in the
// middle, at a corner, after a pan and after a slider change; a right click
// again returns to the whole picture.
// Each run returns to the whole picture before Apply, so that the final
// render computes everything afresh.
TEST_F(DialogTest, DetailViewShowsTheFinalRendersPixels) {
    const auto larger = Decode(LargerPicture());
    ASSERT_TRUE(larger) << LargerPicture() << " is missing: the native build makes it";
    const Image& picture = *larger;
    ASSERT_GT(picture.width, 1200);
    const auto rendered = Decode(std::string(TORQUEL_REFERENCE_DIR) + "/larger_torsion_field.png");
    ASSERT_TRUE(rendered);
    const std::string rightClickMiddle = "right-click 305 217\nwait-render\n";
    {
        PutValue("Last Used", LastUsed(kTorsionField));
        const HostRun run = Dialog(LargerPicture(),
                                   "wait-ready\n" + rightClickMiddle + "screenshot " + Work("detail-middle.png") +
                                       "\n" + rightClickMiddle + "right-click 8 20\nwait-render\nscreenshot " +
                                       Work("detail-corner.png") + "\nright-click 8 20\nwait-render\nscreenshot " +
                                       Work("detail-back.png") + "\nclick " + kApply + "\n");
        ASSERT_TRUE(Applied(run)) << run.output;
        EXPECT_GE(run.Renders(), 5) << run.output;
        ExpectPaneShowsWindow(Work("detail-middle.png"), *rendered, DetailWindow(picture, 300, 200));
        ExpectPaneShowsWindow(Work("detail-corner.png"), *rendered, {0, 0, 600, 600});
        const auto result = Decode(Work("out.png"));
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->pixels == rendered->pixels) << "Apply wrote another render";

        const int32_t values[kParameterCount] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 100};
        const Image reference = ReferencePane(picture, values);
        const auto back = DecodeShot(Work("detail-back.png"));
        ASSERT_TRUE(back);
        int differing = 0;
        for (int y = 4; y < reference.height - 4; ++y)
            for (int x = 4; x < reference.width - 4; ++x)
                differing += std::memcmp(back->At(kPaneLeft + x, kPaneTop + y), reference.At(x, y), 3) != 0;
        EXPECT_EQ(differing, 0) << "the whole picture again";
    }
    {
        // Through a graded selection: a left drag pans by the pointer's
        // travel, then Mix changes.
        PutValue("Last Used", LastUsed(kTorsionField));
        const std::string reference = std::string(TORQUEL_REFERENCE_DIR) + "/";
        const auto masked = Decode(reference + "larger_masked.png");
        ASSERT_TRUE(masked);
        const HostRun run =
            Dialog(LargerPicture(),
                   "wait-ready\n" + rightClickMiddle + "drag 305 217 205 187 6\nwait-render\n" + Drag(Mix, 100, 70) +
                       "\nwait-render\nexpect-value Mix 70\nscreenshot " + Work("detail-changed.png") + "\n" +
                       rightClickMiddle + "click " + kApply + "\n",
                   "", {"--mask", reference + "larger_mask.png"});
        ASSERT_TRUE(Applied(run)) << run.output;
        Window panned = DetailWindow(picture, 300, 200);
        panned.x += 100;
        panned.y = std::min(panned.y + 30, picture.height - 600);
        ExpectPaneShowsWindow(Work("detail-changed.png"), *masked, panned);
        const auto result = Decode(Work("out.png"));
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->pixels == masked->pixels) << "Apply wrote another render";
    }
    {
        // Radius changes the analysis: the view shows its window coloured
        // provisionally until the whole picture's strongest texture is
        // found again, and is then the new render's crop.
        PutValue("Last Used", LastUsed(kTorsionField));
        const auto changed = Decode(std::string(TORQUEL_REFERENCE_DIR) + "/larger_radius.png");
        ASSERT_TRUE(changed);
        const HostRun run = Dialog(LargerPicture(), "wait-ready\n" + rightClickMiddle + Drag(Radius, 60, 45) +
                                                        "\nwait-render\nexpect-value Radius 45\nscreenshot " +
                                                        Work("detail-radius.png") + "\nkey Escape\n");
        ASSERT_TRUE(Cancelled(run)) << run.output;
        const size_t provisional = run.output.rfind("(provisional)");
        ASSERT_NE(provisional, std::string::npos) << run.output;
        EXPECT_NE(run.output.find("(exact)", provisional), std::string::npos) << run.output;
        ExpectPaneShowsWindow(Work("detail-radius.png"), *changed, DetailWindow(picture, 300, 200));
    }
}

// The analysis the dialog runs while idle shares the engine with the
// preview: once it has ended, a change of Mix (which reuses the preview's
// analysis) still shows the reference render's pane.
TEST_F(DialogTest, IdleSearchLeavesThePreviewAsItWas) {
    const auto larger = Decode(LargerPicture());
    ASSERT_TRUE(larger) << LargerPicture() << " is missing: the native build makes it";
    PutValue("Last Used", LastUsed(kTorsionField));
    const HostRun run = Dialog(LargerPicture(), "wait-ready\nwait-analysis\n" + Drag(Mix, 100, 80) +
                                                    "\nwait-render\nexpect-value Mix 80\nscreenshot " +
                                                    Work("idle-mix.png") + "\nkey Escape\n");
    ASSERT_TRUE(Cancelled(run)) << run.output;
    int32_t values[kParameterCount] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 100};
    values[Mix] = 80;
    const Image reference = ReferencePane(*larger, values);
    const auto shot = DecodeShot(Work("idle-mix.png"));
    ASSERT_TRUE(shot);
    int differing = 0, compared = 0;
    for (int y = 4; y < reference.height - 4; ++y)
        for (int x = 4; x < reference.width - 4; ++x, ++compared)
            differing += std::memcmp(shot->At(kPaneLeft + x, kPaneTop + y), reference.At(x, y), 3) != 0;
    EXPECT_EQ(differing, 0) << "of " << compared;
}

// The preview's speed through the real dialog: each slider is dragged 20
// steps, one value a step, and every step's render is waited for, on a
// picture of the pane's size and on a 12-megapixel one (shrunk into the
// pane). Prints the median and the worst time per render for each slider;
// checks only that every step rendered and the values arrived.
TEST_F(DialogTest, SliderDragsPrintTheirRenderTimes) {
    const auto sample = Decode(TORQUEL_SAMPLE);
    ASSERT_TRUE(sample);
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {{"600x400", 600, 400}, {"12MP 4242x2828", 4242, 2828}};
    const int sliders[] = {Sharpness, LineWidth, Turbulence, Angle, Radius, Brightness, Saturation, Mix};
    const char* names[] = {"", "Sharpness", "Line Width", "Turbulence", "Angle", "Radius",
                           "Brightness", "Saturation", "", "Mix"};
    // Torsion Field's values, from which each drag goes 20 steps.
    const int32_t start[kParameterCount] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 100};
    constexpr int kSteps = 20;
    for (const auto& picture : pictures) {
        const std::string input = PhotoLikeBmp(*sample, picture.width, picture.height,
                                               "drag-" + std::to_string(picture.width) + ".bmp");

        PutValue("Last Used", LastUsed(kTorsionField));
        std::string script = "wait-ready\n";
        for (int p : sliders) {
            const int y = kSliderRow[p];
            const int step = start[p] + kSteps <= 100 ? 1 : -1;
            script += "press " + std::to_string(kGrooveLeft + start[p]) + " " + std::to_string(y) + "\n";
            for (int i = 1; i <= kSteps; ++i)
                script += "move " + std::to_string(kGrooveLeft + start[p] + step * i) + " " + std::to_string(y) +
                          "\nwait-render\n";
            script += "release " + std::to_string(kGrooveLeft + start[p] + step * kSteps) + " " +
                      std::to_string(y) + "\nexpect-value " + std::string(names[p]) + " " +
                      std::to_string(start[p] + step * kSteps) + "\n";
        }
        script += "key Escape\n";
        const HostRun run = Dialog(input, script);
        ASSERT_TRUE(Cancelled(run)) << run.output;

        std::vector<int> times;
        for (size_t at = run.output.find("preview render: "); at != std::string::npos;
             at = run.output.find("preview render: ", at + 1))
            times.push_back(std::atoi(run.output.c_str() + at + 16));
        const int drags = int(sizeof sliders / sizeof sliders[0]);
        ASSERT_GE(int(times.size()), drags * kSteps + 1) << run.output;
        std::printf("drag through the dialog, %s (one render per step, ms):\n", picture.name);
        std::printf("  %-12s %8s %8s\n", "slider", "median", "worst");
        // The drags' renders are the last ones, 20 to a slider.
        const size_t first = times.size() - size_t(drags * kSteps);
        for (int d = 0; d < drags; ++d) {
            std::vector<int> own(times.begin() + first + d * kSteps, times.begin() + first + (d + 1) * kSteps);
            std::sort(own.begin(), own.end());
            std::printf("  %-12s %8.1f %8d\n", names[sliders[d]], (own[kSteps / 2 - 1] + own[kSteps / 2]) / 2.0,
                        own.back());
        }
    }
}

// The detail view's speed through the real dialog on a 12-megapixel
// picture: entering right after the dialog opened (provisional, then
// exact), a pan, a change of Mix, a change of Radius (provisional, then
// exact), the whole view's render after a change of Radius, and entering
// after the dialog's idle analysis has ended. Prints the time of each;
// checks only that the renders happened.
TEST_F(DialogTest, DetailViewPrintsItsRenderTimes) {
    const auto sample = Decode(TORQUEL_SAMPLE);
    ASSERT_TRUE(sample);
    const std::string input = PhotoLikeBmp(*sample, 4242, 2828, "detail-12mp.bmp");

    // Each step ends with a screenshot, whose line marks the end of its
    // renders in the output.
    const struct {
        const char* what;
        std::string lines;
    } steps[] = {
        {"open: the whole view's first render", "wait-ready\n"},
        {"enter right after opening", "right-click 305 217\nwait-render\n"},
        {"pan", "drag 305 217 205 187 6\nwait-render\n"},
        {"Mix change", Drag(Mix, 100, 90, 1) + "\nwait-render\n"},
        {"Radius change", Drag(Radius, 60, 55, 1) + "\nwait-render\n"},
        {"back to the whole view", "right-click 305 217\nwait-render\n"},
        {"whole view: Radius change", Drag(Radius, 55, 50, 1) + "\nwait-render\n"},
        {"enter after the idle analysis", "wait-analysis\nright-click 305 217\nwait-render\n"},
    };
    PutValue("Last Used", LastUsed(kTorsionField));
    std::string script;
    const int count = int(sizeof steps / sizeof steps[0]);
    for (int i = 0; i < count; ++i)
        script += steps[i].lines + "screenshot " + Work("detail-step-" + std::to_string(i) + ".png") + "\n";
    script += "key Escape\n";
    const HostRun run = Dialog(input, script);
    ASSERT_TRUE(Cancelled(run)) << run.output;

    std::printf("detail view through the dialog, 12MP 4242x2828 (render times, ms):\n");
    size_t from = 0;
    for (int i = 0; i < count; ++i) {
        const size_t end = run.output.find("screenshot ", from);
        ASSERT_NE(end, std::string::npos) << run.output;
        std::string times;
        for (size_t at = run.output.find("preview render: ", from); at < end;
             at = run.output.find("preview render: ", at + 1)) {
            const size_t lineEnd = run.output.find('\n', at);
            times += (times.empty() ? "" : ", ") + run.output.substr(at + 16, lineEnd - at - 16);
        }
        EXPECT_FALSE(times.empty()) << steps[i].what << ": no render";
        std::printf("  %-38s %s\n", steps[i].what, times.c_str());
        from = run.output.find('\n', end);
    }
}

TEST_F(DialogTest, ResetRandomUndoAndRedo) {
    PutValue("Last Used", LastUsed(kTorsionField));
    const int32_t torsion[kParameterCount] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 100};
    const int32_t reset[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
    const HostRun run = Dialog(
        Work("small.png"),
        "wait-ready\n" + ExpectValues(torsion) + "click " + kReset + "\nwait-render\n" + ExpectValues(reset) +
            "click " + kUndo + "\nwait-render\n" + ExpectValues(torsion) + "click " + kRedo + "\nwait-render\n" +
            ExpectValues(reset) +
            // Undo, redo and undo again with the mouse's side buttons.
            "side-button 1\nwait-render\n" + ExpectValues(torsion) + "side-button 2\nwait-render\n" +
            ExpectValues(reset) + "side-button 1\nwait-render\n" + ExpectValues(torsion) +
            // Random, applied: what it set is stored as Last Used.
            "click " + kRandom + "\nwait-render\nkey Enter\n");
    ASSERT_TRUE(Applied(run)) << run.output;
    const auto lastUsed = GetValue("Last Used");
    ASSERT_TRUE(lastUsed);
    int32_t v[kParameterCount];
    UnpackParameters(lastUsed->data(), v);
    // Preview, Brightness and Saturation are left alone; the rest lies in
    // its range, Mix by the mode.
    EXPECT_EQ(v[Preview], 2);
    EXPECT_EQ(v[Brightness], 65);
    EXPECT_EQ(v[Saturation], 65);
    for (int p : {Sharpness, LineWidth, Turbulence, Angle}) {
        EXPECT_GE(v[p], 0) << p;
        EXPECT_LE(v[p], 100) << p;
    }
    EXPECT_GE(v[Radius], 40);
    EXPECT_LE(v[Radius], 100);
    ASSERT_TRUE(v[Mode] == 0 || v[Mode] == 2) << v[Mode];
    EXPECT_GE(v[Mix], v[Mode] == 0 ? 75 : 40);
    EXPECT_LE(v[Mix], v[Mode] == 0 ? 100 : 70);
    // Six values drawn at random all equal to Torsion Field's: Random did
    // nothing.
    int unchanged = 0;
    for (int p : {Sharpness, LineWidth, Turbulence, Angle, Radius, Mix}) unchanged += v[p] == torsion[p];
    EXPECT_LT(unchanged, 6) << "Random left the settings as they were";
}

// The main window as it opens: its client size, its place in the middle of
// the screen, the caption with its build, each element's hint in the hint
// line while the pointer rests on it, and the preset list in full.
// How far a window drawn at another scale and reduced to 100 % may be from
// the 100 % window, in levels per channel: the mean difference of its pixels,
// and the difference of the mean colours of the worst square of
// kLikenessTile units. The texts are drawn by the system at each size and
// the pictures drawn for each scale, which costs a few levels; a text left at
// the 100 % size or cut off, or an element moved by a few units, costs its
// square far more.
constexpr double kScaledWindowLikeness = 6.0;
constexpr double kScaledTileLikeness = 16.0;
constexpr int kLikenessTile = 24;

// The shot at this lane's scale is the 100 % window's size scaled, and
// reduced to 100 % it looks like the 100 % lane's shot of the same script.
void ExpectLikeTheUnitWindow(const std::string& shotPath, int width, int height) {
    const std::string name = shotPath.substr(shotPath.rfind('\\') + 1);
    const std::optional<Image> shot = Decode(shotPath);
    const std::optional<Image> unit = Decode(std::string(kUnitWork) + "\\" + name);
    ASSERT_TRUE(shot);
    ASSERT_TRUE(unit) << "the 100 % lane's " << name << " is missing: the 100 % tests run first";
    EXPECT_EQ(shot->width, Px(width));
    EXPECT_EQ(shot->height, Px(height));
    const Image reduced = ReduceToUnits(*shot);
    ASSERT_EQ(reduced.width, unit->width);
    ASSERT_EQ(reduced.height, unit->height);
    const int channels = reduced.channels;
    double whole = 0, worst = 0;
    int worstX = 0, worstY = 0;
    for (int top = 0; top < reduced.height; top += kLikenessTile)
        for (int left = 0; left < reduced.width; left += kLikenessTile) {
            // A square's mean colour: where a text or an element stands,
            // not how the system drew each stroke of it.
            double ours[4] = {}, theirs[4] = {};
            int count = 0;
            for (int y = top; y < std::min(top + kLikenessTile, reduced.height); ++y)
                for (int x = left; x < std::min(left + kLikenessTile, reduced.width); ++x, ++count)
                    for (int c = 0; c < channels; ++c) {
                        ours[c] += reduced.At(x, y)[c];
                        theirs[c] += unit->At(x, y)[c];
                        whole += std::abs(reduced.At(x, y)[c] - unit->At(x, y)[c]);
                    }
            double tile = 0;
            for (int c = 0; c < channels; ++c) tile += std::abs(ours[c] - theirs[c]) / count;
            tile /= channels;
            if (tile > worst) worst = tile, worstX = left, worstY = top;
        }
    whole /= double(reduced.pixels.size());
    std::printf("%s at %d dpi reduced to 100 %%: mean difference %.2f levels, worst square %.2f at %d, %d\n",
                name.c_str(), TestDpi(), whole, worst, worstX, worstY);
    EXPECT_LT(whole, kScaledWindowLikeness) << name;
    EXPECT_LT(worst, kScaledTileLikeness) << name << ": the square at " << worstX << ", " << worstY;
}

TEST_F(DialogTest, MainWindowAndItsElements) {
    PutValue("Last Used", LastUsed(kTorsionField));
    PutValue("Mine", Builtin(kEmboss));
    const char* caption = sizeof(void*) == 8 ? "Torquel 1.25 (64-bit)" : "Torquel 1.25 (32-bit)";
    // A slider's hint shows over its thumb: at the groove's start plus the
    // value (Torsion Field's here).
    struct Element {
        const char* at;
        const char* hint;
    } elements[] = {
        {"813 565", "Preview"},
        {"725 117", "Sharpness"},
        {"745 147", "Line Width"},
        {"720 207", "Turbulence"},
        {"720 237", "Angle"},
        {"755 267", "Radius of the Effect"},
        {"760 327", "Brightness Correction"},
        {"760 357", "Saturation"},
        {"664 230", "Mode"},
        {"795 387", "Mix"},
        {"765 566", "Reset All Settings"},
        {"636 565", "Undo Last Operation"},
        {"664 565", "Redo Last Operation"},
        {"860 16", "Help/Tutorial"},
        {"715 567", "Random Settings Generator"},
        {"24 629", "Performance Meter (drawing time in milliseconds)"},
        {"866 608", "Cancel the filter"},
        {"817 608", "Apply the filter"},
        {"705 14", "Visit Velmora Plugins Home Page"},
    };
    std::string script = std::string("wait-ready\nexpect-client 905 639\nexpect-centred\nexpect-caption ") +
                         caption + "\n";
    for (const Element& e : elements) {
        // Over the bare background first, so that each hint is drawn anew.
        script += "move 450 630\nwait-render\nmove " + std::string(e.at) + "\nwait-render\nexpect-hint " + e.hint + "\n";
    }
    // The stored values in the registry's order, the built-ins, the save entry.
    script += "expect-list #Last Used | >Mine | Beauty And The Beast | Braided | Emboss | Floral | Shaggy | "
              "Stamping | Torsion Field | SAVE USER PRESET\nexpect-selected #Last Used\n"
              "screenshot " + Work("window.png") + "\nkey Escape\n";
    const HostRun run = Dialog(Work("small.png"), script);
    EXPECT_TRUE(Cancelled(run)) << run.output;
    if (TestDpi() != 96) ExpectLikeTheUnitWindow(Work("window.png"), 905, 639);
}

// While it lives, programs started by the test render on one thread.
class OneRenderThread {
public:
    OneRenderThread() {
        char old[64] = {};
        had_ = GetEnvironmentVariableA(kName, old, sizeof old) > 0;
        old_ = old;
        SetEnvironmentVariableA(kName, "1");
    }
    ~OneRenderThread() { SetEnvironmentVariableA(kName, had_ ? old_.c_str() : nullptr); }

private:
    static constexpr char kName[] = "TORQUEL_THREADS";
    bool had_ = false;
    std::string old_;
};

// A click on a button while the preview renders is carried out once the
// render returns. The drag's move starts a render of the whole pane (a
// 600 x 600 picture, one thread) and the click follows at once, so it
// reaches the dialog during that render (or right before it, behind the
// slider's command): either way the render runs with the button's command
// pending.
TEST_F(DialogTest, ButtonClickedDuringARenderIsCarriedOut) {
    Bytes pixels;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            pixels.push_back(uint8_t(x * 5 + y));
            pixels.push_back(uint8_t((x ^ y) * 3));
            pixels.push_back(uint8_t(y * 7 - x));
        }
    const std::string input = Work("slow.png");
    stbi_write_png(input.c_str(), 600, 600, 3, pixels.data(), 600 * 3);
    OneRenderThread oneThread;

    // Apply: the dialog ends and the picture is rendered with the dragged
    // value.
    {
        PutValue("Last Used", LastUsed(kTorsionField));
        const HostRun run = Dialog(input, "wait-ready\n" + Drag(Sharpness, 30, 45, 1) + "\nclick " + kApply + "\n");
        EXPECT_TRUE(Applied(run)) << run.output;
        EXPECT_TRUE(Exists(Work("out.png")));
        const auto lastUsed = GetValue("Last Used");
        ASSERT_TRUE(lastUsed);
        int32_t values[kParameterCount];
        UnpackParameters(lastUsed->data(), values);
        EXPECT_EQ(values[Sharpness], 45);
    }
    // Undo: the dragged value is taken back.
    {
        PutValue("Last Used", LastUsed(kTorsionField));
        const HostRun run = Dialog(input, "wait-ready\n" + Drag(Sharpness, 30, 45, 1) + "\nclick " + kUndo +
                                              "\nwait-render\nexpect-value Sharpness 30\nkey Escape\n");
        EXPECT_TRUE(Cancelled(run)) << run.output;
        EXPECT_GE(run.Renders(), 2) << run.output;
    }
}

TEST_F(DialogTest, PresetList) {
    // An empty registry: the first built-in is loaded.
    {
        const HostRun run = Dialog(Work("small.png"), "wait-ready\nexpect-preset Beauty And The Beast\n"
                                                      "expect-value Sharpness 70\nkey Escape\n");
        EXPECT_TRUE(Cancelled(run)) << run.output;
    }
    // A corrupt stored value is listed with "?" and refused with its message.
    {
        PutValue("Last Used", LastUsed(kTorsionField));
        Bytes broken = Builtin(kEmboss);
        broken[20] ^= 0x40;
        PutValue("Broken", broken);
        const HostRun run = Dialog(Work("small.png"),
                                   "wait-ready\nexpect-preset #Last Used\nchoose-preset ?Broken\n"
                                   "window Error\nkey Enter\nwait-render\nexpect-value Sharpness 30\n"
                                   "choose-preset Emboss\nwait-render\nexpect-value Mode 2\n"
                                   "expect-value Mix 60\nexpect-preset Emboss\n"
                                   // A cancelled save returns the list to the entry loaded.
                                   "choose-preset SAVE USER PRESET\nwindow Save User Preset\nkey Escape\n"
                                   "wait-render\nexpect-preset Emboss\n"
                                   "expect-value Mix 60\nkey Escape\n");
        EXPECT_TRUE(run.Says("message box \"Error\": \"Not Valid Preset         \"")) << run.output;
        EXPECT_TRUE(Cancelled(run)) << run.output;
    }
}

// The save dialog: its buttons in its client pixels, and how it is opened.
const char kSaveExport[] = "22 14";
const char kSaveDelete[] = "42 64";
const char kSaveCancel[] = "123 64";
const char kSaveSave[] = "187 64";
const char kOpenSave[] = "choose-preset SAVE USER PRESET\nwindow Save User Preset\n";

std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSubkey, 0, KEY_READ, &key) != 0) return names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        names.push_back(name);
    }
    RegCloseKey(key);
    return names;
}

TEST_F(DialogTest, SaveReplaceAndDeleteUserPresets) {
    PutValue("Last Used", LastUsed(kEmboss));
    const HostRun run = Dialog(
        Work("small.png"),
        std::string("wait-ready\nexpect-preset #Last Used\n") + kOpenSave +
            // The name of the entry loaded, without its prefix; a trailing
            // accent asks for "#".
            "screenshot " + Work("save.png") + "\ntype My Look`\nkey Enter\nwait-render\n"
            "expect-preset #My Look\n"
            // The same name with a prefix and trailing blanks replaces it.
            "choose-preset Torsion Field\nwait-render\n" + kOpenSave +
            "type \">My Look  \"\nclick " + kSaveSave + "\nwait-render\nexpect-preset >My Look\n"
            // Delete "Last Used": the list is refilled and its first entry loaded.
            + kOpenSave + "type Last Used\nclick " + kSaveDelete +
            "\nwait-render\nexpect-preset >My Look\nexpect-value Sharpness 30\nkey Escape\n");
    EXPECT_TRUE(Cancelled(run)) << run.output;
    EXPECT_EQ(StoredNames(), std::vector<std::string>{"My Look"});
    const auto saved = GetValue("My Look");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), size_t(kRecordLength));
    EXPECT_TRUE(RecordIsValid(saved->data()));
    EXPECT_FALSE(UserFlag(saved->data()));
    EXPECT_EQ(Settings(*saved), Settings(Builtin(kTorsionField)));

    const auto shot = DecodeShot(Work("save.png"));
    ASSERT_TRUE(shot);
    if (TestDpi() != 96) ExpectLikeTheUnitWindow(Work("save.png"), 252, 80);
}

TEST_F(DialogTest, SaveDialogCancelsAndRefusesWhatItCannotDo) {
    const HostRun run = Dialog(
        Work("small.png"),
        std::string("wait-ready\nexpect-preset Beauty And The Beast\n") +
            // Escape, Cancel and a typed name dropped by Escape change nothing.
            kOpenSave + "key Escape\nwait-render\nexpect-preset Beauty And The Beast\n" + kOpenSave +
            "type Kept\nclick " + kSaveCancel + "\nwait-render\nexpect-preset Beauty And The Beast\n" +
            // A built-in has no stored value to delete.
            kOpenSave + "click " + kSaveDelete + "\nwindow Error\nkey Enter\nwait-render\n" +
            // Nothing is left of a lone prefix: no unnamed value is written.
            kOpenSave + "type \"# \"\nkey Enter\nwindow Error\nkey Enter\nwait-render\n"
            "expect-preset Beauty And The Beast\nkey Escape\n");
    EXPECT_TRUE(run.Says("message box \"Error\": \"Unable to locate User Preset\"")) << run.output;
    EXPECT_TRUE(run.Says("message box \"Error\": \"A User Preset needs a name\"")) << run.output;
    EXPECT_TRUE(Cancelled(run)) << run.output;
    EXPECT_TRUE(StoredNames().empty());
}

// Values another program or a hand-made import left under the settings key
// with a name or record too long for a record's room are passed over by the
// list, the save dialog's names and the export; the presets after them are
// all there. (Named so that they come first in either system's order.)
TEST_F(DialogTest, OversizedStoredValuesHideNoPresetAfterThem) {
    PutValue("A Big", Bytes(kRecordLength + 1, 0x11));
    PutValue(("B Long " + std::string(60, 'n')).c_str(), Builtin(kEmboss));
    PutValue("C Look", Builtin(kEmboss));
    PutValue("Last Used", LastUsed(kTorsionField));
    char full[MAX_PATH] = {};
    GetFullPathNameA(Work("oversized.reg").c_str(), sizeof full, full, nullptr);
    const std::string exported = full;
    DeleteFileA(exported.c_str());

    const HostRun run = Dialog(
        Work("small.png"),
        std::string("wait-ready\nexpect-preset #Last Used\nexpect-value Sharpness 30\n"
                    "choose-preset >C Look\nwait-render\nexpect-preset >C Look\nexpect-value Mode 2\n"
                    "expect-value Mix 60\n") +
            // The save dialog offers the stored names: Down picks the first
            // of them in place of the typed one, and Enter saves under it.
            "choose-preset Torsion Field\nwait-render\n" + kOpenSave +
            "type Zed\nkey Down\nkey Enter\nwait-render\n" +
            kOpenSave + "click " + kSaveExport + "\nwindow Export User Presets. Choose a Filename.\ntype " +
            exported + "\nkey Enter\nwait-render\nkey Escape\n");
    EXPECT_TRUE(Cancelled(run)) << run.output;

    const std::vector<std::string> names = StoredNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Zed"), 0) << "saved under the typed name";
    const auto look = GetValue("C Look");
    ASSERT_TRUE(look);
    EXPECT_EQ(Settings(*look), Settings(Builtin(kTorsionField)));
    EXPECT_EQ(GetValue("A Big"), Bytes(kRecordLength + 1, 0x11)) << "a value that does not fit is left alone";

    const Bytes bytes = FileBytes(exported);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("\"C Look\"=hex:"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Last Used\"=hex:"), std::string::npos) << text;
    EXPECT_EQ(text.find("A Big"), std::string::npos) << text;
    EXPECT_EQ(text.find("B Long"), std::string::npos) << text;
}

// A settings key that cannot be created (its parent is volatile, and the
// store's key is not): the save is reported, and nothing is stored.
TEST_F(DialogTest, SaveThatCannotBeWrittenIsReported) {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora");
    HKEY parent;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &parent, nullptr),
              0);
    RegCloseKey(parent);
    const HostRun run = Dialog(Work("small.png"), std::string("wait-ready\n") + kOpenSave +
                                                      "type Denied\nkey Enter\nexpect-message Unable to save User Preset\n"
                                                      "wait-render\nexpect-list Beauty And The Beast | Braided | Emboss | "
                                                      "Floral | Shaggy | Stamping | Torsion Field | SAVE USER PRESET\n"
                                                      "key Escape\n");
    EXPECT_TRUE(Cancelled(run)) << run.output;
    EXPECT_TRUE(StoredNames().empty());
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora");
}

bool RunRegedit(const std::string& script) {
    const std::string log = script + ".log";
    const bool imported = RunProgram("regedit.exe /s \"" + script + "\"", log, 60000).status == 0;
    DeleteFileA(log.c_str());
    return imported;
}

std::optional<std::string> ExportDir() {
    char folder[512] = {};
    DWORD size = sizeof folder;
    if (RegGetValueA(HKEY_CURRENT_USER, "Software\\Velmora", "PresetsExportDir", RRF_RT_REG_SZ, nullptr, folder,
                     &size) != 0)
        return std::nullopt;
    return std::string(folder);
}

// What the save dialog shows: the stored names as stored (no prefix, none
// validated) and the name of the entry loaded; a name is cut at 22
// characters; an export file that cannot be written is reported.
TEST_F(DialogTest, SaveDialogShowsTheStoredNamesAndCutsLongOnes) {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Velmora", "PresetsExportDir");
    PutValue("Last Used", LastUsed(kEmboss));
    PutValue("Mine", Builtin(kTorsionField));
    PutValue("Broken", Bytes(kRecordLength, 0x7F));
    // A file in a folder that does not exist cannot be written.
    char full[MAX_PATH] = {};
    GetFullPathNameA(Work("missing\\presets.reg").c_str(), sizeof full, full, nullptr);
    const std::string unwritable = full;
    const HostRun run = Dialog(
        Work("small.png"),
        std::string("wait-ready\nexpect-selected #Last Used\n") + kOpenSave +
            "expect-list Broken | Last Used | Mine\nexpect-field Last Used\nscreenshot " + Work("save-start.png") +
            "\nkey Escape\nwait-render\n"
            "choose-preset Floral\nwait-render\n" + kOpenSave + "expect-field Floral\n"
            "type ABCDEFGHIJKLMNOPQRSTUVWXYZ\nkey Enter\nwait-render\nexpect-selected >ABCDEFGHIJKLMNOPQRSTUV\n" +
            // An export that cannot be written is reported.
            kOpenSave + "click " + kSaveExport + "\nwindow Export User Presets. Choose a Filename.\ntype " +
            unwritable + "\nkey Enter\nexpect-message Unable to write the file\nwait-render\nkey Escape\n");
    EXPECT_TRUE(Cancelled(run)) << run.output;
    std::vector<std::string> names = StoredNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUV", "Broken", "Last Used", "Mine"}));
    EXPECT_FALSE(Exists(unwritable));
    EXPECT_FALSE(ExportDir()) << "a failed export remembers no folder";
    // "Enter Preset Name:" above the name field: dark text on the light
    // background (some 175 pixels).
    const auto shot = DecodeShot(Work("save-start.png"));
    ASSERT_TRUE(shot);
    int dark = 0;
    for (int y = 2; y < 22; ++y)
        for (int x = 80; x < 210; ++x) dark += *std::max_element(shot->At(x, y), shot->At(x, y) + 3) < 90;
    EXPECT_GT(dark, 100) << "no label over the name field";
}

// The folder of the last export is where the next file dialog opens: a bare
// file name is written there.
TEST_F(DialogTest, ExportOffersTheRememberedFolder) {
    char full[MAX_PATH] = {};
    GetFullPathNameA(Work("").c_str(), sizeof full, full, nullptr);
    const std::string folder = std::string(full) + "remembered\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    DeleteFileA((folder + "bare.reg").c_str());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              0);
    RegSetValueExA(key, "PresetsExportDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD(folder.size() + 1));
    RegCloseKey(key);
    PutValue("Last Used", LastUsed(kTorsionField));
    const HostRun run = Dialog(Work("small.png"),
                               std::string("wait-ready\n") + kOpenSave + "click " + kSaveExport +
                                   "\nwindow Export User Presets. Choose a Filename.\ntype bare.reg\nkey Enter\n"
                                   "wait-render\nkey Escape\n");
    EXPECT_TRUE(Cancelled(run)) << run.output;
    const Bytes text = FileBytes(folder + "bare.reg");
    ASSERT_GE(text.size(), 10u) << folder << "bare.reg was not written";
    EXPECT_EQ(std::string(text.begin(), text.begin() + 10), "REGEDIT4\r\n");
    EXPECT_EQ(ExportDir(), folder);
}

TEST_F(DialogTest, ExportWritesEveryStoredPresetAsTheRegistryEditorReadsIt) {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Velmora", "PresetsExportDir");
    const std::vector<std::pair<std::string, Bytes>> stored = {
        {"Last Used", LastUsed(kTorsionField)},
        {"Say \"hi\" \\ now", Builtin(kEmboss)},
        {"Broken", Bytes(kRecordLength, 0x7F)},
        // Names that break a line of the script unless escaped, and none.
        {"Two\r\nLines", Builtin(kTorsionField)},
        {"Line\nFeed", Builtin(kEmboss)},
        {"", LastUsed(kEmboss)},
    };
    for (const auto& value : stored) PutValue(value.first.c_str(), value.second);
    char full[MAX_PATH] = {};
    GetFullPathNameA(Work("exported.reg").c_str(), sizeof full, full, nullptr);
    const std::string path = full;
    std::ofstream(path, std::ios::binary) << "an earlier export";

    const std::string choose = "window Export User Presets. Choose a Filename.\ntype " + path + "\nkey Enter\n";
    const HostRun run = Dialog(
        Work("small.png"),
        std::string("wait-ready\n") + kOpenSave + "click " + kSaveExport + "\n" + choose +
            // Cancel on the question brings the file dialog back; cancelling
            // that leaves the save dialog open.
            "window exported.reg\nkey Escape\nwindow Export User Presets. Choose a Filename.\nkey Escape\n"
            "window Save User Preset\nclick " + kSaveExport + "\n" + choose +
            "window exported.reg\nkey Enter\nwait-render\nexpect-preset #Last Used\nkey Escape\n");
    EXPECT_TRUE(run.Says("message box \"exported.reg\": \"This file already exists. Replace existing file?\""))
        << run.output;
    EXPECT_TRUE(Cancelled(run)) << run.output;

    const std::string folder = path.substr(0, path.rfind('\\') + 1);
    EXPECT_EQ(ExportDir(), folder);
    const Bytes text = FileBytes(path);
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + 10), "REGEDIT4\r\n");

    // The system's registry editor gives back every value, byte for byte.
    ResetSettings();
    ASSERT_TRUE(RunRegedit(path));
    std::vector<std::string> names;
    for (const auto& value : stored) {
        names.push_back(value.first);
        EXPECT_EQ(GetValue(value.first.c_str()), value.second) << value.first;
    }
    std::vector<std::string> restored = StoredNames();
    std::sort(names.begin(), names.end());
    std::sort(restored.begin(), restored.end());
    EXPECT_EQ(restored, names);
}

// The pane is shrunk from the host's picture through the host's output
// buffer as scratch: what that buffer held before must not show, on sizes
// whose shrink reaches the buffers' last row and column.
TEST_F(DialogTest, PaneDoesNotShowTheOutputBuffersOldContents) {
    PutValue("Last Used", LastUsed(kTorsionField));
    for (const auto& size : {std::pair<int, int>{1024, 768}, std::pair<int, int>{641, 641}}) {
        const int width = size.first, height = size.second;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Bytes pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                pixels.push_back(uint8_t(x * 7 + y));
                pixels.push_back(uint8_t(y * 5 + (x >> 2)));
                pixels.push_back(uint8_t((x ^ y) * 3));
            }
        const std::string input = Work("shrink.png");
        stbi_write_png(input.c_str(), width, height, 3, pixels.data(), width * 3);
        std::optional<Image> shots[2];
        for (int fill = 0; fill < 2; ++fill) {
            const std::string shot = Work("pane" + std::to_string(fill) + ".png");
            const HostRun run = Dialog(input, "wait-ready\nscreenshot " + shot + "\nkey Escape\n", "",
                                       {"--output-fill", fill ? "255" : "0"});
            EXPECT_TRUE(Cancelled(run)) << run.output;
            shots[fill] = DecodeShot(shot);
            ASSERT_TRUE(shots[fill]);
        }
        int differing = 0;
        for (int y = kPaneTop; y < kPaneTop + 600; ++y)
            for (int x = kPaneLeft; x < kPaneLeft + 600; ++x)
                differing += std::memcmp(shots[0]->At(x, y), shots[1]->At(x, y), 3) != 0;
        EXPECT_EQ(differing, 0);
        // And it is the reference engine's render of the shrunken picture,
        // up to the pane's frame.
        Image picture;
        picture.width = width;
        picture.height = height;
        picture.channels = 3;
        picture.pixels = pixels;
        const Image reference = ReferencePane(picture, kTorsionValues);
        int wrong = 0, compared = 0;
        for (int y = 4; y < std::min(reference.height, 600 - 4); ++y)
            for (int x = 4; x < std::min(reference.width, 600 - 4); ++x, ++compared)
                wrong += std::memcmp(shots[1]->At(kPaneLeft + x, kPaneTop + y), reference.At(x, y), 3) != 0;
        EXPECT_GT(compared, 590 * 440);
        EXPECT_EQ(wrong, 0) << "of " << compared;
    }
}

// While it lives, the shell opens help documents by writing their path to
// a file instead of starting the help viewer.
class HelpViewerStandIn {
public:
    explicit HelpViewerStandIn(const std::string& record) {
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kCommandKey, 0, KEY_READ | KEY_SET_VALUE, &key_) != 0) return;
        char old[1024] = {};
        DWORD size = sizeof old - 1;
        had_ = RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == 0;
        old_ = old;
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        const std::string command = "C:\\windows\\system32\\cmd.exe /c echo %1>>\"" + std::string(folder) + "\\" +
                                    record + "\"";
        ready_ = RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                DWORD(command.size() + 1)) == 0;
    }
    ~HelpViewerStandIn() {
        if (!key_) return;
        if (had_) {
            RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()),
                           DWORD(old_.size() + 1));
        } else {
            RegDeleteValueA(key_, nullptr);
        }
        RegCloseKey(key_);
    }
    bool ready() const { return ready_; }

private:
    static constexpr char kCommandKey[] = "chm.file\\shell\\open\\command";
    HKEY key_ = nullptr;
    bool had_ = false, ready_ = false;
    std::string old_;
};

TEST_F(DialogTest, HelpWritesTheDocumentBesideTheModuleAndOpensIt) {
    const std::string beside = "plugin\\host\\Torquel.chm";
    const std::string opened = Work("opened.txt");
    const Bytes document = FileBytes("generated\\help\\Torquel.chm");
    ASSERT_GT(document.size(), 1000u);
    HelpViewerStandIn viewer(opened);
    ASSERT_TRUE(viewer.ready());
    // Under Wine the shell may start the viewer only once more input
    // reaches the dialog, hence the move after each request.
    for (const char* how : {"key F1", "click 859 15"}) {
        SCOPED_TRACE(how);
        DeleteFileA(beside.c_str());
        DeleteFileA(opened.c_str());
        const HostRun run = Dialog(Work("small.png"), std::string("wait-ready\n") + how +
                                                          "\nwait-render\nmove 300 300\nsleep 500\n"
                                                          "expect-value Sharpness 70\nkey Escape\n");
        EXPECT_TRUE(Cancelled(run)) << run.output;
        EXPECT_TRUE(FileBytes(beside) == document) << beside << " is not the module's help document";
        if (std::string(how) == "key F1") continue;  // its viewer may start after the dialog has gone
        std::string lines;
        for (int i = 0; i < 100 && lines.empty(); ++i, Sleep(100)) {
            const Bytes record = FileBytes(opened);
            lines.assign(record.begin(), record.end());
        }
        EXPECT_NE(lines.find("\\plugin\\host\\Torquel.chm"), std::string::npos) << lines;
    }
}

// A screen size in units, as a virtual desktop's pixels at this lane's
// scale: the dialog compares the screen in units.
std::string Desktop(int width, int height) { return std::to_string(Px(width)) + "x" + std::to_string(Px(height)); }

TEST_F(DialogTest, SmallScreenIsWarnedAbout) {
    // A Wine virtual desktop of each size; the launcher's exit status is
    // not the host's, so the log tells.
    const HostRun small = Dialog(Work("small.png"), "window Warning!\nkey Enter\nwait-ready\nkey Escape\n",
                                 "explorer.exe /desktop=torquel720," + Desktop(1280, 720) + " ");
    EXPECT_TRUE(small.Says("message box \"Warning!\": \"You are using " + std::to_string(Px(1280)) + " x " +
                           std::to_string(Px(720)) + " screen resolution.\n It is not enough for this filter.\""))
        << small.output;
    EXPECT_TRUE(small.Says("result: -128")) << small.output;
    EXPECT_TRUE(RanToItsEnd(small)) << small.output;

    // No message box: the dialog is ready at once.
    const HostRun enough = Dialog(Work("small.png"), "wait-ready\nkey Escape\n",
                                  "explorer.exe /desktop=torquel768," + Desktop(1024, 768) + " ");
    EXPECT_TRUE(enough.Says("result: -128")) << enough.output;
    EXPECT_FALSE(enough.Says("Warning!")) << enough.output;
    EXPECT_TRUE(RanToItsEnd(enough)) << enough.output;
}

TEST_F(DialogTest, ScriptErrorsNameTheLineAndLeaveTheImage) {
    struct Case {
        const char* script;
        DWORD status;
        const char* says;
    } cases[] = {
        {"wait-ready\nklick 1 2\n", 2, "line 2: unknown action 'klick'"},
        {"wait-ready\nwindow Nowhere\nkey Enter\n", 6, "line 2: no window 'Nowhere' within 10 s"},
        {"wait-ready\nexpect-value Mix 3\n", 6, "line 2: expected Mix 3, the dialog shows 100"},
        {"wait-ready\n", 6, "line 1: the script ended with the dialog still open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const HostRun run = Dialog(Work("small.png"), c.script);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(run.Says(c.says)) << run.output;
        EXPECT_FALSE(RanToItsEnd(run)) << run.output;
        EXPECT_FALSE(Exists(Work("out.png")));
        EXPECT_FALSE(GetValue("Last Used"));
    }
}

}  // namespace
