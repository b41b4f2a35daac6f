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
#include "settings/atomic_file.h"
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

// An empty default path counts as no file. The error_code overload makes a lookup that fails count
// as absent instead of throwing.
bool UserPresetsFileExists() {
    const std::string path = DefaultUserPresetsPath();
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// The ten values the command asks for. A wrong name or value is a usage
// error; a script of presets that cannot be used is a failure.
bool ChooseValues(const RenderCommand& command, int32_t values[kParameterCount], std::string& error,
                  int& failure) {
    // The defaults go in first, so a command with --set alone changes just the values it names.
    DefaultParameters(values);
    failure = kExitUsage;
    if (!command.registryScript.empty()) {
        std::vector<ScriptPreset> presets;
        // `failure` holds the exit code that a return from here on would mean. It goes back to the
        // usage code before the --set lists are applied, since a mistake there is one of typing.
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
        // The file could be read, so a name that cannot be used from it exits with 2, whereas the
        // same trouble in a --reg script exits with 1.
        failure = kExitUsage;
        if (!FindScriptPreset(path, presets, command.preset, values, error)) {
            error += "; the built-in presets are " + BuiltinPresetNameList();
            return false;
        }
    } else if (!command.preset.empty()) {
        // Looked up again because this branch takes both a built-in name and, when there is no
        // user presets file, an unknown one.
        const int preset = FindBuiltinPreset(command.preset);
        if (preset < 0) {
            error = "unknown preset '" + command.preset + "'" +
                    DidYouMean(command.preset, BuiltinPresetDisplayNames(), "; presets are " + BuiltinPresetNameList());
            return false;
        }
        for (int i = 0; i < kParameterCount; ++i) values[i] = kBuiltinPresets[preset].values[i];
    }
    // The lists go on top of the preset one after another, so the last one wins: Mix=3 followed by
    // Mix=5 leaves 5. When a later list fails, the earlier ones have already changed the array,
    // and the caller must not use it.
    for (const std::string& list : command.setLists) {
        if (!ApplySetList(list, values, error)) return false;
    }
    return true;
}

// The files a command reads, so that no output replaces one of them: found
// by the file an output names (links and other names of the same file
// included), compared only with inputs of the same size.
class InputFiles {
public:
    void Add(const std::string& path, const std::string& role) {
        std::error_code ec;
        const uintmax_t size = fs::file_size(path, ec);
        if (!ec) bySize_.emplace(size, Input{path, role});
    }

    // "the input 'a.png'" for the input that `output` would replace, or "".
    std::string Replaced(const std::string& output, std::string* path = nullptr) const {
        std::error_code ec;
        if (!fs::is_regular_file(output, ec)) return std::string();
        const uintmax_t size = fs::file_size(output, ec);
        if (ec) return std::string();
        const auto same = bySize_.equal_range(size);
        for (auto it = same.first; it != same.second; ++it) {
            if (!fs::equivalent(output, it->second.path, ec)) continue;
            if (path) *path = it->second.path;
            return it->second.role + " '" + it->second.path + "'";
        }
        return std::string();
    }

private:
    struct Input {
        std::string path;
        std::string role;
    };
    std::multimap<uintmax_t, Input> bySize_;
};

// The reason the output folder cannot take the outputs, or "".
std::string FolderProblem(const std::string& folder) {
    std::string reason;
    return FolderTakesNewFiles(folder.empty() ? "." : folder, reason) ? std::string() : reason;
}

// One picture of a render command: where it comes from and goes to, or
// why it cannot be rendered at all.
struct Job {
    std::string input;
    std::string output;
    // Empty for a job that can be tried; otherwise LoadJob hands it back as the error without
    // opening the input.
    std::string problem;
};

// Extensions of the files a folder given as input contributes; anything
// else there (sidecars, notes) is left alone.
bool LooksLikePicture(const std::string& extension) {
    // The comparison below is exact, so an extension counts only with its dot and in lower case.
    static const char* const kPictureExtensions[] = {".jpg",  ".jpeg", ".jpe", ".png", ".tif", ".tiff", ".webp",
                                                     ".heic", ".heif", ".avif", ".gif", ".bmp", ".tga",  ".ppm",
                                                     ".pgm",  ".pbm",  ".pnm",  ".pam", ".jxl", ".jp2"};
    for (const char* e : kPictureExtensions) {
        if (extension == e) return true;
    }
    return false;
}

// The batch's jobs: each file as given, each folder's pictures by name. No
// job writes over a file the command reads (`reads` has the mask and the
// presets script already) or that cannot be replaced.
bool ListJobs(const RenderCommand& command, InputFiles& reads, std::vector<Job>& jobs, std::string& error) {
    std::error_code ec;
    fs::create_directories(command.outputFolder, ec);
    if (!fs::is_directory(command.outputFolder)) {
        error = "cannot use '" + command.outputFolder + "' as the output folder" +
                (ec ? ": " + ec.message() : std::string(": it is not a folder"));
        return false;
    }
    // Found now, not after every picture has rendered.
    const std::string unwritable = FolderProblem(command.outputFolder);
    if (!unwritable.empty()) {
        error = "cannot write into the output folder '" + command.outputFolder + "': " + unwritable;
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

    for (const std::string& input : inputs) reads.Add(input, "the input");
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
            std::string replacedPath;
            const std::string replaced = reads.Replaced(job.output, &replacedPath);
            const std::string unreplaceable = WhyNotReplaced(job.output);
            if (previous != claimed.end()) {
                job.problem = "its output '" + job.output + "' is already written for '" + previous->second + "'";
            } else if (!replaced.empty() && fs::equivalent(replacedPath, input, ec)) {
                job.problem = "its output would replace the input itself; choose another folder";
            } else if (!replaced.empty()) {
                job.problem = "its output '" + job.output + "' would replace " + replaced + "; choose another folder";
            } else if (!unreplaceable.empty()) {
                job.problem = "cannot write '" + job.output + "': " + unreplaceable + "; it is left as it is";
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

    // Every output is checked before anything is decoded or written.
    InputFiles reads;
    if (!command.mask.empty()) reads.Add(command.mask, "the mask");
    if (!command.registryScript.empty()) reads.Add(command.registryScript, "the presets script");
    const bool batch = !command.outputFolder.empty();
    std::vector<Job> jobs;
    if (batch) {
        if (!ListJobs(command, reads, jobs, error)) return Fail(err, error);
    } else {
        jobs.push_back({command.input, command.output, ""});
        reads.Add(command.input, "the input");
        if (!CanWriteExtension(PathExtension(command.output))) {
            return Fail(err, "cannot write '" + command.output + "': unknown output format (use " +
                                 WritableFormats() + ")");
        }
        const std::string replaced = reads.Replaced(command.output);
        if (!replaced.empty()) {
            return Fail(err, "the output '" + command.output + "' would replace " + replaced +
                                 "; choose another output");
        }
        std::string problem = WhyNotReplaced(command.output);
        if (!problem.empty()) return Fail(err, "cannot write '" + command.output + "': " + problem + "; it is left as it is");
        problem = FolderProblem(fs::path(WrittenFile(command.output)).parent_path().string());
        if (!problem.empty()) return Fail(err, "cannot write '" + command.output + "': " + problem);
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

// One preset of a table: its values, or why it has none to use.
struct PresetRow {
    std::string name;
    const int32_t* values = nullptr;
    std::string note;  // in place of the values
};

// One line per preset: its name, then its ten values under the dialog's
// names, or the note that says why it is not used.
void PrintPresetTable(const std::vector<PresetRow>& rows, std::ostream& out) {
    size_t nameWidth = 4;
    for (const PresetRow& row : rows) nameWidth = std::max(nameWidth, row.name.size());
    out << std::left << std::setw(int(nameWidth)) << "Name";
    for (const ParameterInfo& p : kParameters) out << "  " << (p.label[0] ? p.label : p.name);
    out << '\n';
    for (const PresetRow& row : rows) {
        out << std::left << std::setw(int(nameWidth)) << row.name;
        if (!row.values) {
            out << "  (" << row.note << ")\n";
            continue;
        }
        for (const ParameterInfo& p : kParameters) {
            const int column = int(std::string(p.label[0] ? p.label : p.name).size());
            out << "  " << std::right << std::setw(column) << row.values[p.index];
        }
        out << '\n';
    }
}

std::vector<PresetRow> ScriptRows(const std::vector<ScriptPreset>& presets, bool builtinsComeFirst) {
    std::vector<PresetRow> rows;
    for (const ScriptPreset& preset : presets) {
        if (!preset.valid) {
            rows.push_back({preset.name, nullptr, "not a valid Torquel preset"});
        } else if (builtinsComeFirst && FindBuiltinPreset(preset.name) >= 0) {
            rows.push_back({preset.name, nullptr, "--preset takes the built-in preset of this name"});
        } else {
            rows.push_back({preset.name, preset.values, ""});
        }
    }
    return rows;
}

// The built-in presets, then those of the user presets file that --preset
// finds; or the presets of the script --reg names.
int RunPresets(const std::string& script, std::ostream& out, std::ostream& err) {
    std::vector<ScriptPreset> presets;
    std::string error;
    if (!script.empty()) {
        if (!ReadScriptPresets(script, presets, error)) return Fail(err, error);
        PrintPresetTable(ScriptRows(presets, false), out);
        return kExitSuccess;
    }
    std::vector<PresetRow> builtins;
    for (int i = 0; i < kBuiltinPresetCount; ++i)
        builtins.push_back({BuiltinPresetDisplayName(i), kBuiltinPresets[i].values, ""});
    PrintPresetTable(builtins, out);
    if (!UserPresetsFileExists()) return kExitSuccess;
    const std::string path = DefaultUserPresetsPath();
    if (!ReadScriptPresets(path, presets, error)) return Fail(err, error);
    if (presets.empty()) return kExitSuccess;
    out << "\nUser presets (" << path << "):\n";
    PrintPresetTable(ScriptRows(presets, true), out);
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
    case CompletionList::Presets: {
        // Those --preset takes: with --reg the script's, else the built-in
        // ones and those of the user presets file no built-in one hides.
        const bool script = !command.presetsScript.empty();
        if (!script) names = BuiltinPresetDisplayNames();
        std::vector<ScriptPreset> presets;
        std::string error;
        if (script && !ReadScriptPresets(command.presetsScript, presets, error)) return kExitFailure;
        if (!script && UserPresetsFileExists()) ReadScriptPresets(DefaultUserPresetsPath(), presets, error);
        for (const ScriptPreset& preset : presets) {
            if (preset.valid && (script || FindBuiltinPreset(preset.name) < 0)) names.push_back(preset.name);
        }
        break;
    }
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
    // Reached only if the kind matches none of the cases.
    return kExitUsage;
}
