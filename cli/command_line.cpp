#include "cli/command_line.h"

#include <cstdlib>
#include <cstring>

#include "settings/suggest.h"
#include "cli/usage.h"

namespace {

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }
bool IsVersion(const std::string& arg) { return arg == "--version" || arg == "-V"; }

// "unknown option '--prest'; did you mean '--preset'?"
std::string UnknownOption(const std::string& arg, std::vector<std::string> known) {
    for (const std::string& name : GeneralOptionNames()) known.push_back(name);
    // Only the part before '=' is looked up, so "--prest=Braided" is compared as "--prest";
    // without '=' find gives npos and substr keeps the whole argument. The message still quotes it
    // in full.
    return "unknown option '" + arg + "'" + DidYouMean(arg.substr(0, arg.find('=')), known, "");
}

// Matches "--name value" and "--name=value"; advances `i` past what it used.
// Returns 0 for no match, 1 for a value, -1 for a missing value.
int TakeValue(const std::string& option, int argc, const char* const* argv, int& i,
              std::string& value) {
    const std::string arg = argv[i];
    if (arg == option) {
        // Only the end of argv counts as a missing value. Whatever follows the option is taken,
        // dash or not: "--mask -q" makes "-q" the mask.
        if (i + 1 >= argc) return -1;
        value = argv[++i];
        return 1;
    }
    // Comparing one character past the name takes in the '=', so "--settle=1" does not match
    // "--set". "--set=" does match, with an empty value, and refusing that is left to the caller.
    if (arg.compare(0, option.size() + 1, option + "=") == 0) {
        value = arg.substr(option.size() + 1);
        return 1;
    }
    return 0;
}

// A whole number from `low` to `high`, or false.
bool ParseBoundedInt(const std::string& text, int low, int high, int& value) {
    // At most four digits keeps atoi far from overflow. Leading zeros pass within that length:
    // "0090" is 90, "00090" is refused.
    if (text.empty() || text.size() > 4) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

bool ParseRender(int argc, const char* const* argv, RenderCommand& render, std::string& error) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--quiet" || arg == "-q") {
            render.quiet = true;
            continue;
        }
        if (arg == "--to-srgb") {
            render.toSrgb = true;
            continue;
        }
        if (arg == "--8-bit") {
            render.eightBit = true;
            continue;
        }
        std::string value;
        int taken = 0;
        const char* option = nullptr;
        for (const char* name : {"--preset", "--set", "--mask", "-o", "--output-dir", "--format", "--quality",
                                 "--compression", "--reg"}) {
            taken = TakeValue(name, argc, argv, i, value);
            if (taken != 0) {
                option = name;
                break;
            }
        }
        if (taken == 0) {
            error = UnknownOption(arg, RenderOptionNames());
            return false;
        }
        if (taken < 0) {
            error = std::string(option) + " needs a value";
            return false;
        }
        if (std::strcmp(option, "--set") == 0) {
            render.setLists.push_back(value);
        } else if (std::strcmp(option, "--quality") == 0) {
            if (!ParseBoundedInt(value, 1, 100, render.quality)) {
                error = "--quality must be between 1 and 100";
                return false;
            }
        } else if (std::strcmp(option, "--compression") == 0) {
            if (!ParseBoundedInt(value, 0, 9, render.compression)) {
                error = "--compression must be between 0 and 9";
                return false;
            }
        } else {
            const bool folder = option[1] == 'o' || std::strcmp(option, "--output-dir") == 0;
            std::string& slot = std::strcmp(option, "--preset") == 0 ? render.preset
                                : std::strcmp(option, "--mask") == 0 ? render.mask
                                : std::strcmp(option, "--reg") == 0  ? render.registryScript
                                : folder                              ? render.outputFolder
                                                                      : render.format;
            const std::string shown = folder ? "-o" : option;
            if (!slot.empty()) {
                error = shown + " given twice";
                return false;
            }
            if (value.empty()) {
                error = shown + " needs a value";
                return false;
            }
            slot = value;
        }
    }
    if (!render.registryScript.empty() && render.preset.empty()) {
        error = "--reg goes with --preset NAME (which of the script's presets)";
        return false;
    }
    if (!render.format.empty()) {
        if (render.outputFolder.empty()) {
            error = "--format goes with -o DIR (a single output's format is its extension)";
            return false;
        }
        if (render.format[0] != '.') render.format.insert(0, ".");
        for (char& c : render.format) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (!render.outputFolder.empty()) {
        if (files.empty()) {
            error = "render -o DIR needs at least one input";
            return false;
        }
        render.inputs = files;
        return true;
    }
    if (files.size() != 2) {
        error = files.size() < 2 ? "render needs an input and an output file (or -o DIR)"
                                 : "unexpected argument '" + files[2] + "' (several inputs need -o DIR)";
        return false;
    }
    render.input = files[0];
    render.output = files[1];
    render.inputs = {files[0]};
    return true;
}

// --complete WHAT [--reg FILE], for the shell's completion script.
bool ParseComplete(int argc, const char* const* argv, Command& command, std::string& error) {
    command.kind = CommandKind::Complete;
    const std::string what = argc > 2 ? argv[2] : "";
    if (what == "commands") command.completion = CompletionList::Commands;
    else if (what == "options") command.completion = CompletionList::Options;
    else if (what == "presets") command.completion = CompletionList::Presets;
    else if (what == "parameters") command.completion = CompletionList::Parameters;
    else {
        error = "--complete takes commands, options, presets or parameters";
        return false;
    }
    if (argc == 3) return true;
    int i = 3;
    const int taken = TakeValue("--reg", argc, argv, i, command.presetsScript);
    // `i` must end on the last argument: "--complete presets --reg FILE" has argc 5 and TakeValue
    // moves `i` from 3 to 4. Extra words after FILE fail the same test.
    if (command.completion != CompletionList::Presets || taken <= 0 || i + 1 != argc) {
        error = "--complete takes --reg FILE with presets only";
        return false;
    }
    return true;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, Command& command, std::string& error) {
    command = Command{};
    if (argc < 2) {
        error = "no command given";
        return false;
    }
    const std::string name = argv[1];
    // Taken before the help scan, so "--complete presets --help" is a usage error and not a
    // request for help.
    if (name == "--complete") return ParseComplete(argc, argv, command, error);
    // Help anywhere wins, so "torquel render --help" shows the usage; then
    // the version, anywhere too.
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        // The bare word "help" counts only as the command; "render help out.png" reads it as a
        // file name.
        if (IsHelp(argv[i]) || (i == 1 && name == "help")) {
            command.kind = CommandKind::Help;
            return true;
        }
        // What follows "--" is file names, so a file called "--help" can still be rendered.
        if (std::strcmp(argv[i], "--") == 0) break;
        version = version || IsVersion(argv[i]);
    }
    if (version) {
        command.kind = CommandKind::Version;
        return true;
    }
    if (name == "render") {
        command.kind = CommandKind::Render;
        return ParseRender(argc, argv, command.render, error);
    }
    if (name == "presets") {
        command.kind = CommandKind::Presets;
        if (argc == 2) return true;
        int i = 2;
        const int taken = TakeValue("--reg", argc, argv, i, command.presetsScript);
        if (taken < 0 || (taken > 0 && command.presetsScript.empty())) {
            error = "--reg needs a value";
            return false;
        }
        // Tells a mistyped option from a stray word: "--rge" gets a suggestion, while "foo" or a
        // lone "-" falls through to the message below.
        if (taken == 0 && argv[2][0] == '-' && argv[2][1] != 0) {
            error = UnknownOption(argv[2], {"--reg"});
            return false;
        }
        if (taken == 0 || i + 1 != argc) {
            error = "presets takes no arguments but --reg FILE";
            return false;
        }
        return true;
    }
    std::vector<std::string> known = CommandNames();
    for (const std::string& option : GeneralOptionNames()) known.push_back(option);
    error = "unknown command '" + name + "'" + DidYouMean(name, known, "");
    return false;
}
