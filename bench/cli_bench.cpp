#include "bench/cli_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/render_image.h"
#include "cli/render_settings.h"
#include "cli/torquel_cli.h"
#include "settings/builtin_presets.h"
#include "bench/photo_source.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
    const char* key;
    int width;
    int height;
};
const Size kSizes[] = {{"2mp", 1732, 1155}, {"12mp", 4242, 2828}};

const Size* FindSize(const std::string& key) {
    for (const Size& s : kSizes) {
        if (key == s.key) return &s;
    }
    return nullptr;
}

// Linux keeps the process's peak resident memory in VmHWM; writing 5 to
// clear_refs starts it afresh from what is resident now.
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    if (clear) clear << "5";
}

double PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024.0;
    }
    return -1;
}

struct Measure {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// The whole command, in-process as the program runs it.
Measure TimeCommand(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"torquel"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    ResetPeakMemory();
    const Clock::time_point start = Clock::now();
    const int code = RunTorquel(int(argv.size()), argv.data(), out, err);
    Measure m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peakMiB = PeakMemoryMiB();
    m.ok = code == 0;
    if (!m.ok) std::fprintf(stderr, "torquel_bench: %s", err.str().c_str());
    return m;
}

// The engine's render alone of a file's pixels, decoded beforehand.
Measure TimeRenderAlone(const std::string& path, const int32_t values[kParameterCount]) {
    Measure m;
    Image picture;
    std::string error;
    if (!LoadPicture(path, picture, error)) {
        std::fprintf(stderr, "torquel_bench: %s\n", error.c_str());
        return m;
    }
    Image result;
    ResetPeakMemory();
    const Clock::time_point start = Clock::now();
    const int16_t status = RenderPicture(picture, nullptr, values, result, ProgressSink(), error);
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peakMiB = PeakMemoryMiB();
    m.ok = status == 0;
    return m;
}

bool WritePhoto(const Image& sample, const Size& size, int variant, const std::string& path) {
    Image picture;
    if (!MakePhotoLikePicture(sample, size.width - variant, size.height, picture)) return false;
    std::string error;
    if (!SavePicture(path, picture, SaveOptions{}, error)) {
        std::fprintf(stderr, "torquel_bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The faster of two measurements; a failed one spoils the result.
Measure Faster(const Measure& best, const Measure& next, int run) {
    if (run == 0) return next;
    Measure m = next.seconds < best.seconds ? next : best;
    m.peakMiB = std::max(best.peakMiB, next.peakMiB);
    m.ok = best.ok && next.ok;
    return m;
}

void PrintRow(const char* label, const Measure& whole, const Measure& alone) {
    const double overhead = alone.seconds > 0 ? (whole.seconds / alone.seconds - 1) * 100 : 0;
    std::printf("%-26s %9.2f %9.2f %+9.1f%% %10.0f %10.0f\n", label, whole.seconds, alone.seconds, overhead,
                whole.peakMiB, alone.peakMiB);
}

}  // namespace

int RunCliBenchmark(const Image& sample, const CliBenchOptions& options) {
    const fs::path dir = fs::temp_directory_path() / ("torquel-cli-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const int preset = FindBuiltinPreset("Torsion Field");
    const int32_t* values = kBuiltinPresets[preset].values;
    const std::vector<std::string> settings{"--preset", "Torsion Field", "--quiet"};
    int failures = 0;

    std::printf("torquel render, whole command (decode, render, encode) against the engine's render alone\n");
    std::printf("image library: %s; single pictures: fastest of %d runs each\n\n", ImageLibraryName(),
                std::max(1, options.repeats));
    std::printf("%-26s %9s %9s %10s %10s %10s\n", "case", "command s", "render s", "overhead", "cmd MiB",
                "render MiB");

    std::stringstream sizes(options.sizes);
    std::string key;
    while (std::getline(sizes, key, ',')) {
        if (key.empty()) continue;
        const Size* size = FindSize(key);
        if (!size) {
            std::fprintf(stderr, "torquel_bench: unknown size '%s' (2mp, 12mp)\n", key.c_str());
            continue;
        }
        for (const char* extension : {".jpg", ".png"}) {
            const std::string in = (dir / (std::string("photo") + extension)).string();
            const std::string out = (dir / (std::string("out") + extension)).string();
            if (!WritePhoto(sample, *size, 0, in)) return 1;
            std::vector<std::string> args{"render", in, out};
            args.insert(args.end(), settings.begin(), settings.end());
            Measure whole, alone;
            for (int run = 0; run < std::max(1, options.repeats); ++run) {
                whole = Faster(whole, TimeCommand(args), run);
                alone = Faster(alone, TimeRenderAlone(in, values), run);
            }
            failures += !whole.ok + !alone.ok;
            const std::string label = std::string(size->key) + " " + (extension + 1) + " -> " + (extension + 1);
            PrintRow(label.c_str(), whole, alone);
            fs::remove(in);
            fs::remove(out);
        }
    }

    if (options.batchCount > 0) {
        const Size* size = FindSize(options.batchSize);
        if (!size) {
            std::fprintf(stderr, "torquel_bench: unknown batch size '%s'\n", options.batchSize.c_str());
            return 2;
        }
        const fs::path in = dir / "batch", out = dir / "batch-out";
        fs::create_directories(in);
        std::vector<std::string> files;
        for (int i = 0; i < options.batchCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%02d.jpg", i);
            files.push_back((in / name).string());
            if (!WritePhoto(sample, *size, i, files.back())) return 1;
        }
        std::vector<std::string> args{"render", in.string(), "-o", out.string()};
        args.insert(args.end(), settings.begin(), settings.end());
        const Measure whole = TimeCommand(args);
        Measure alone;
        alone.ok = true;
        for (const std::string& file : files) {
            const Measure one = TimeRenderAlone(file, values);
            alone.seconds += one.seconds;
            alone.peakMiB = std::max(alone.peakMiB, one.peakMiB);
            alone.ok = alone.ok && one.ok;
        }
        failures += !whole.ok + !alone.ok;
        const std::string label = "batch " + std::to_string(options.batchCount) + " x " + size->key + " jpg";
        PrintRow(label.c_str(), whole, alone);
    }
    fs::remove_all(dir);

    std::ifstream load("/proc/loadavg");
    std::string one, five;
    if (load >> one >> five) std::printf("\nload average while measuring: %s (1 min), %s (5 min)\n", one.c_str(), five.c_str());
    return failures == 0 ? 0 : 1;
}
