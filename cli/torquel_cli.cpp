#include "cli/torquel_cli.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iomanip>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/image_io.h"
#include "cli/progress_bar.h"
#include "cli/render_image.h"
#include "cli/render_settings.h"
#include "settings/script_presets.h"
#include "settings/suggest.h"
#include "cli/usage.h"
#include "settings/builtin_presets.h"

namespace fs = std::filesystem;

namespace {

int Fail(std::ostream& err, const std::string& message, int code = kExitFailure) {
    err << "torquel: " << message << '\n';
    return code;
}

bool UserPresetsFileExists() {
    const std::string path = DefaultUserPresetsPath();
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// The ten values the command asks for. A wrong name or value is a usage
// error; a script of presets that cannot be used is a failure.
bool ChooseValues(const RenderCommand& command, int32_t values[kParameterCount], std::string& error,
                  int& failure) {
    DefaultParameters(values);
    failure = kExitUsage;
    if (!command.registryScript.empty()) {
        std::vector<ScriptPreset> presets;
        failure = kExitFailure;
        if (!ReadScriptPresets(command.registryScript, presets, error) ||
            !FindScriptPreset(command.registryScript, presets, command.preset, values, error))
            return false;
        failure = kExitUsage;
    } else if (!command.preset.empty() && FindBuiltinPreset(command.preset) < 0 &&
               UserPresetsFileExists()) {
        // Not a built-in: a preset of the user presets file, such as one
        // saved in the GIMP plug-in's dialog.
        const std::string path = DefaultUserPresetsPath();
        std::vector<ScriptPreset> presets;
        failure = kExitFailure;
        if (!ReadScriptPresets(path, presets, error)) return false;
        failure = kExitUsage;
        if (!FindScriptPreset(path, presets, command.preset, values, error)) {
            error += "; the built-in presets are " + BuiltinPresetNameList();
            return false;
        }
    } else if (!command.preset.empty()) {
        const int preset = FindBuiltinPreset(command.preset);
        if (preset < 0) {
            error = "unknown preset '" + command.preset + "'" +
                    DidYouMean(command.preset, BuiltinPresetDisplayNames(), "; presets are " + BuiltinPresetNameList());
            return false;
        }
        for (int i = 0; i < kParameterCount; ++i) values[i] = kBuiltinPresets[preset].values[i];
    }
    for (const std::string& list : command.setLists) {
        if (!ApplySetList(list, values, error)) return false;
    }
    return true;
}

// One picture of a render command: where it comes from and goes to, or
// why it cannot be rendered at all.
struct Job {
    std::string input;
    std::string output;
    std::string problem;
};

// Extensions of the files a folder given as input contributes; anything
// else there (sidecars, notes) is left alone.
bool LooksLikePicture(const std::string& extension) {
    static const char* const kPictureExtensions[] = {".jpg",  ".jpeg", ".jpe", ".png", ".tif", ".tiff", ".webp",
                                                     ".heic", ".heif", ".avif", ".gif", ".bmp", ".tga",  ".ppm",
                                                     ".pgm",  ".pbm",  ".pnm",  ".pam", ".jxl", ".jp2"};
    for (const char* e : kPictureExtensions) {
        if (extension == e) return true;
    }
    return false;
}

// The batch's jobs: each file as given, each folder's pictures by name.
bool ListJobs(const RenderCommand& command, std::vector<Job>& jobs, std::string& error) {
    std::error_code ec;
    fs::create_directories(command.outputFolder, ec);
    if (!fs::is_directory(command.outputFolder)) {
        error = "cannot use '" + command.outputFolder + "' as the output folder" +
                (ec ? ": " + ec.message() : std::string(": it is not a folder"));
        return false;
    }
    std::vector<std::string> inputs;
    for (const std::string& input : command.inputs) {
        if (!fs::is_directory(input, ec)) {
            inputs.push_back(input);
            continue;
        }
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(input, ec)) {
            if (entry.is_regular_file(ec) && LooksLikePicture(PathExtension(entry.path().string())))
                found.push_back(entry.path().string());
        }
        if (ec) {
            error = "cannot list '" + input + "': " + ec.message();
            return false;
        }
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    if (inputs.empty()) {
        error = "no pictures to render in " + command.inputs.front();
        return false;
    }

    std::map<std::string, std::string> claimed;  // output -> the input that writes it
    for (const std::string& input : inputs) {
        Job job{input, "", ""};
        const fs::path in(input);
        const std::string extension = command.format.empty() ? PathExtension(input) : command.format;
        if (extension.empty()) {
            job.problem = "it has no extension to name the output's format; give --format";
        } else if (!CanWriteExtension(extension)) {
            job.problem = "cannot write " + extension + " files; give --format (" + WritableFormats() + ")";
        } else {
            job.output = (fs::path(command.outputFolder) / in.stem()).string() + extension;
            auto previous = claimed.find(job.output);
            if (previous != claimed.end()) {
                job.problem = "its output '" + job.output + "' is already written for '" + previous->second + "'";
            } else if (fs::exists(job.output, ec) && fs::equivalent(job.output, input, ec)) {
                job.problem = "its output would replace the input itself; choose another folder";
            } else {
                claimed.emplace(job.output, input);
            }
        }
        jobs.push_back(job);
    }
    return true;
}

struct LoadedPicture {
    bool ok = false;
    Image picture;
    std::string error;
};

LoadedPicture LoadJob(const Job& job, const Image* mask, const LoadOptions& options) {
    LoadedPicture loaded;
    if (!job.problem.empty()) {
        loaded.error = job.problem;
        return loaded;
    }
    // 16 bits are kept only where the output can hold them.
    LoadOptions jobOptions = options;
    jobOptions.keepDeep = options.keepDeep && ExtensionHoldsDeep(PathExtension(job.output));
    if (!LoadPicture(job.input, loaded.picture, loaded.error, jobOptions)) return loaded;
    if (mask && (mask->width != loaded.picture.width || mask->height != loaded.picture.height)) {
        loaded.error = "the mask is " + std::to_string(mask->width) + " x " + std::to_string(mask->height) +
                       " pixels but the image is " + std::to_string(loaded.picture.width) + " x " +
                       std::to_string(loaded.picture.height);
        loaded.picture = Image{};
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

// Renders every job in order. The next picture is decoded and the previous
// result encoded while the current one renders, so the engine, which uses
// every core for one picture, does not wait for the codecs.
int RunJobs(const std::vector<Job>& jobs, const Image* mask, const int32_t values[kParameterCount],
            const LoadOptions& loadOptions, const SaveOptions& saveOptions, bool batch, std::ostream& err,
            bool showProgress) {
    std::unique_ptr<ProgressBar> bar;
    if (showProgress) bar = std::make_unique<ProgressBar>(err, kPassCount, int(jobs.size()));
    int failures = 0;
    auto report = [&](const Job& job, const std::string& reason) {
        ++failures;
        if (bar) bar->Interrupt();
        // A batch names the picture unless the reason already does.
        if (batch && reason.find("'" + job.input + "'") == std::string::npos) {
            Fail(err, "'" + job.input + "': " + reason);
        } else {
            Fail(err, reason);
        }
    };

    struct Saving {
        std::future<std::string> done;  // the error, empty on success
        size_t index = 0;
    } saving;
    auto finishSaving = [&] {
        if (!saving.done.valid()) return;
        const std::string error = saving.done.get();
        if (!error.empty()) report(jobs[saving.index], error);
    };

    std::future<LoadedPicture> next = std::async(std::launch::async, LoadJob, std::cref(jobs[0]), mask, std::cref(loadOptions));
    for (size_t i = 0; i < jobs.size(); ++i) {
        LoadedPicture current = next.get();
        if (i + 1 < jobs.size()) next = std::async(std::launch::async, LoadJob, std::cref(jobs[i + 1]), mask, std::cref(loadOptions));
        if (!current.ok) {
            report(jobs[i], current.error);
            continue;
        }
        if (bar) bar->BeginItem(int(i));
        const ProgressSink progress = [&bar](int32_t done, int32_t total) {
            if (bar) bar->Report(done, total);
        };
        auto rendered = std::make_shared<Image>();
        std::string error;
        if (RenderPicture(current.picture, mask, values, *rendered, progress, error) != 0) {
            report(jobs[i], error);
            continue;
        }
        rendered->metadata = current.picture.metadata;
        current.picture = Image{};  // its memory goes back before the next decode finishes
        finishSaving();
        saving.index = i;
        saving.done = std::async(std::launch::async, [rendered, &job = jobs[i], saveOptions] {
            std::string saveError;
            SavePicture(job.output, *rendered, saveOptions, saveError);
            return saveError;
        });
    }
    finishSaving();
    if (bar) bar->Finish();
    if (batch && failures > 0) {
        Fail(err, std::to_string(failures) + " of " + std::to_string(jobs.size()) + " pictures failed");
    }
    return failures == 0 ? kExitSuccess : kExitFailure;
}

int RunRender(const RenderCommand& command, std::ostream& err, bool showProgress) {
    std::string error;
    // Settings first: a typo costs no decoding.
    int32_t values[kParameterCount];
    int failure = kExitUsage;
    if (!ChooseValues(command, values, error, failure)) return Fail(err, error, failure);

    if (command.toSrgb && !CanConvertToSrgb()) {
        return Fail(err, std::string("--to-srgb is not available in this build (") + ImageLibraryName() +
                             "): it renders a picture's values as stored");
    }

    const bool batch = !command.outputFolder.empty();
    std::vector<Job> jobs;
    if (batch) {
        if (!ListJobs(command, jobs, error)) return Fail(err, error);
    } else {
        jobs.push_back({command.input, command.output, ""});
        // A single output's format is known before anything is decoded.
        if (!CanWriteExtension(PathExtension(command.output))) {
            return Fail(err, "cannot write '" + command.output + "': unknown output format (use " +
                                 WritableFormats() + ")");
        }
    }

    Image mask;
    if (!command.mask.empty() && !LoadMask(command.mask, mask, error)) return Fail(err, error);

    LoadOptions loadOptions;
    loadOptions.toSrgb = command.toSrgb;
    loadOptions.keepDeep = !command.eightBit;
    SaveOptions saveOptions;
    saveOptions.quality = command.quality;
    saveOptions.compression = command.compression;
    return RunJobs(jobs, command.mask.empty() ? nullptr : &mask, values, loadOptions, saveOptions, batch, err,
                   showProgress);
}

// One line per preset: its name, then its ten values under the dialog's
// names; a preset whose record is not valid says so instead.
void PrintPresetTable(const std::vector<std::string>& names, const std::vector<const int32_t*>& values,
                      std::ostream& out) {
    size_t nameWidth = 4;
    for (const std::string& name : names) nameWidth = std::max(nameWidth, name.size());
    out << std::left << std::setw(int(nameWidth)) << "Name";
    for (const ParameterInfo& p : kParameters) out << "  " << (p.label[0] ? p.label : p.name);
    out << '\n';
    for (size_t i = 0; i < names.size(); ++i) {
        out << std::left << std::setw(int(nameWidth)) << names[i];
        if (!values[i]) {
            out << "  (not a valid Torquel preset)\n";
            continue;
        }
        for (const ParameterInfo& p : kParameters) {
            const int column = int(std::string(p.label[0] ? p.label : p.name).size());
            out << "  " << std::right << std::setw(column) << values[i][p.index];
        }
        out << '\n';
    }
}

int RunPresets(const std::string& script, std::ostream& out, std::ostream& err) {
    std::vector<std::string> names;
    std::vector<const int32_t*> values;
    if (script.empty()) {
        for (int i = 0; i < kBuiltinPresetCount; ++i) {
            names.push_back(BuiltinPresetDisplayName(i));
            values.push_back(kBuiltinPresets[i].values);
        }
        PrintPresetTable(names, values, out);
        return kExitSuccess;
    }
    std::vector<ScriptPreset> presets;
    std::string error;
    if (!ReadScriptPresets(script, presets, error)) return Fail(err, error);
    for (const ScriptPreset& preset : presets) {
        names.push_back(preset.name);
        values.push_back(preset.valid ? preset.values : nullptr);
    }
    PrintPresetTable(names, values, out);
    return kExitSuccess;
}

// Names for the shell's completion, one a line; nothing on standard error,
// which would show up in the middle of the command being typed.
int RunComplete(const Command& command, std::ostream& out) {
    std::vector<std::string> names;
    auto addLong = [&names](const std::vector<std::string>& options) {
        for (const std::string& option : options) {
            if (option.compare(0, 2, "--") == 0) names.push_back(option);
        }
    };
    switch (command.completion) {
    case CompletionList::Commands:
        names = CommandNames();
        addLong(GeneralOptionNames());
        break;
    case CompletionList::Options:
        addLong(RenderOptionNames());
        addLong(GeneralOptionNames());
        break;
    case CompletionList::Presets:
        if (command.presetsScript.empty()) {
            names = BuiltinPresetDisplayNames();
        } else {
            std::vector<ScriptPreset> presets;
            std::string error;
            if (!ReadScriptPresets(command.presetsScript, presets, error)) return kExitFailure;
            for (const ScriptPreset& preset : presets) {
                if (preset.valid) names.push_back(preset.name);
            }
        }
        break;
    case CompletionList::Parameters:
        names = ParameterDisplayNames();
        break;
    }
    for (const std::string& name : names) out << name << '\n';
    return kExitSuccess;
}

}  // namespace

int RunTorquel(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool errIsTerminal) {
    Command command;
    std::string error;
    if (!ParseCommandLine(argc, argv, command, error)) {
        err << "torquel: " << error << " (see torquel --help)\n";
        return kExitUsage;
    }
    switch (command.kind) {
    case CommandKind::Help:
        out << UsageText() << "\nImage files (" << ImageLibraryName() << "):\n  reads   " << ReadableFormats()
            << "\n  writes  " << WritableFormats() << " (by the output's extension)\n";
        return kExitSuccess;
    case CommandKind::Version:
        out << VersionText() << '\n';
        return kExitSuccess;
    case CommandKind::Presets:
        return RunPresets(command.presetsScript, out, err);
    case CommandKind::Complete:
        return RunComplete(command, out);
    case CommandKind::Render:
        return RunRender(command.render, err, errIsTerminal && !command.render.quiet);
    }
    return kExitUsage;
}
