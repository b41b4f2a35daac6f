#include "cli/torquel_cli.h"

#include <cstdio>
#include <iomanip>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/image_io.h"
#include "cli/progress_bar.h"
#include "cli/render_image.h"
#include "cli/render_settings.h"
#include "settings/builtin_presets.h"

namespace {

int Fail(std::ostream& err, const std::string& message, int code = kExitFailure) {
    err << "torquel: " << message << '\n';
    return code;
}

bool ChooseValues(const RenderCommand& command, int32_t values[kParameterCount], std::string& error) {
    DefaultParameters(values);
    if (!command.preset.empty()) {
        const int preset = FindBuiltinPreset(command.preset);
        if (preset < 0) {
            error = "unknown preset '" + command.preset + "'; presets are " + BuiltinPresetNameList();
            return false;
        }
        for (int i = 0; i < kParameterCount; ++i) values[i] = kBuiltinPresets[preset].values[i];
    }
    for (const std::string& list : command.setLists) {
        if (!ApplySetList(list, values, error)) return false;
    }
    return true;
}

int RunRender(const RenderCommand& command, std::ostream& err, bool showProgress) {
    std::string error;
    // Settings first: a typo costs no decoding.
    int32_t values[kParameterCount];
    if (!ChooseValues(command, values, error)) return Fail(err, error, kExitUsage);

    Image picture;
    if (!LoadPicture(command.input, picture, error)) return Fail(err, error);
    Image mask;
    if (!command.mask.empty()) {
        if (!LoadMask(command.mask, mask, error)) return Fail(err, error);
        if (mask.width != picture.width || mask.height != picture.height) {
            return Fail(err, "the mask is " + std::to_string(mask.width) + " x " +
                                 std::to_string(mask.height) + " pixels but the image is " +
                                 std::to_string(picture.width) + " x " +
                                 std::to_string(picture.height));
        }
    }

    std::unique_ptr<ProgressBar> bar;
    if (showProgress) bar = std::make_unique<ProgressBar>(err, kRenderPassCount);
    const ProgressSink progress = [&bar](int32_t done, int32_t total) {
        if (bar) bar->Report(done, total);
    };
    Image rendered;
    const int16_t status = RenderPicture(picture, command.mask.empty() ? nullptr : &mask, values,
                                         rendered, progress, error);
    if (bar) bar->Finish();
    if (status != 0) return Fail(err, error);

    if (!SavePng(command.output, rendered, error)) return Fail(err, error);
    return kExitSuccess;
}

int RunPresets(std::ostream& out) {
    // One column per parameter, headed by its dialog name.
    int nameWidth = 4;
    for (int i = 0; i < kBuiltinPresetCount; ++i)
        nameWidth = std::max(nameWidth, int(BuiltinPresetDisplayName(i).size()));
    out << std::left << std::setw(nameWidth) << "Name";
    for (const ParameterInfo& p : kParameters)
        out << "  " << (p.label[0] ? p.label : p.name);
    out << '\n';
    for (int i = 0; i < kBuiltinPresetCount; ++i) {
        out << std::left << std::setw(nameWidth) << BuiltinPresetDisplayName(i);
        for (const ParameterInfo& p : kParameters) {
            const int column = int(std::string(p.label[0] ? p.label : p.name).size());
            out << "  " << std::right << std::setw(column) << kBuiltinPresets[i].values[p.index];
        }
        out << '\n';
    }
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
        out << UsageText();
        return kExitSuccess;
    case CommandKind::Presets:
        return RunPresets(out);
    case CommandKind::Render:
        return RunRender(command.render, err, errIsTerminal && !command.render.quiet);
    }
    return kExitUsage;
}
