#include "testhost/host/host_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_interface/plugin_interface.h"

namespace {

bool ParseInt(const char* text, int minimum, int maximum, int& value) {
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (errno || end == text || *end || parsed < minimum || parsed > maximum) return false;
    value = int(parsed);
    return true;
}

}  // namespace

bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](const char* name, int minimum, int maximum, int& out) {
            const char* text = value(name);
            if (!text) return false;
            if (ParseInt(text, minimum, maximum, out)) return true;
            error = std::string(name) + " takes a number from " + std::to_string(minimum) + " to " +
                    std::to_string(maximum) + ", not '" + text + "'";
            return false;
        };
        auto path = [&](const char* name, std::string& out) {
            const char* text = value(name);
            if (!text) return false;
            out = text;
            return true;
        };

        bool ok = true;
        if (arg == "--dialog") {
            options.dialog = true;
        } else if (arg == "--no-platform-data") {
            options.platformData = false;
        } else if (arg == "--cancel-dialogs") {
            options.cancelDialogs = true;
        } else if (arg == "--no-descriptor") {
            options.descriptor = false;
        } else if (arg == "--no-window") {
            options.window = false;
        } else if (arg == "--closed-window") {
            options.closedWindow = true;
        } else if (arg == "--no-handle-procs") {
            options.handleProcs = false;
        } else if (arg == "--no-finish") {
            options.finish = false;
        } else if (arg == "--no-depth") {
            options.depthField = false;
        } else if (arg == "--depth") {
            ok = number("--depth", 8, 16, options.depth);
            if (ok && options.depth != 8 && options.depth != 16) {
                error = "--depth takes 8 or 16, not " + std::to_string(options.depth);
                ok = false;
            }
        } else if (arg == "--worker-thread") {
            options.workerThread = true;
        } else if (arg == "--short-suites") {
            int count = 0;
            ok = number("--short-suites", 0, 8, count);
            options.suites.handle = int16_t(count);
            options.suites.read = int16_t(count);
            options.suites.write = int16_t(count);
        } else if (arg == "--pad-rows") {
            ok = number("--pad-rows", 0, 4096, options.rowPadding);
        } else if (arg == "--runs") {
            ok = number("--runs", 1, 100, options.runs);
        } else if (arg == "--mask") {
            ok = path("--mask", options.mask);
        } else if (arg == "--registry-root") {
            ok = path("--registry-root", options.registryRoot);
        } else if (arg == "--output-fill") {
            ok = number("--output-fill", 0, 255, options.outputFill);
        } else if (arg == "--ui-script") {
            ok = path("--ui-script", options.uiScript);
        } else if (arg == "--replay") {
            ok = path("--replay", options.replay);
        } else if (arg == "--record") {
            ok = path("--record", options.record);
        } else if (arg == "--planes") {
            ok = number("--planes", 1, 4, options.planes);
        } else if (arg == "--filter-case") {
            ok = number("--filter-case", 1, 7, options.filterCase);
        } else if (arg == "--play-info") {
            ok = number("--play-info", 0, 2, options.playInfo);
        } else if (arg == "--abort-after") {
            ok = number("--abort-after", 0, 1000000, options.abortAfter);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return false;
        } else {
            files.push_back(arg);
        }
        if (!ok) return false;
    }
    if (files.size() != 3) {
        error = files.size() < 3 ? "expected PLUGIN IN OUT" : "unexpected argument '" + files[3] + "'";
        return false;
    }
    if (!options.descriptor && (!options.replay.empty() || !options.record.empty())) {
        error = "--replay and --record need the descriptor (drop --no-descriptor)";
        return false;
    }
    options.plugin = files[0];
    options.input = files[1];
    options.output = files[2];
    return true;
}

int EffectiveFilterCase(const HostOptions& options) {
    if (options.filterCase) return options.filterCase;
    const bool selection = !options.mask.empty();
    if (options.planes >= 4)
        return selection ? filterCaseEditableTransparencyWithSelection
                         : filterCaseEditableTransparencyNoSelection;
    return selection ? filterCaseFlatImageWithSelection : filterCaseFlatImageNoSelection;
}

const char* HostUsageText() {
    return "Usage: torquel-host PLUGIN IN OUT [options]\n"
           "Runs a filter module on the picture IN the way an image editor does and\n"
           "writes the result to OUT (PNG).\n"
           "\n"
           "  --dialog             call the Parameters selector first (filter chosen with its dialog)\n"
           "  --mask FILE          a grey picture of IN's size as the selection (255 selected);\n"
           "                       autoMask is set, and while the filter leaves it set the\n"
           "                       host blends the output through the selection itself\n"
           "  --planes N           planes the host reports: 1 grey, 3 RGB, 4 RGB and transparency\n"
           "                       (IN's alpha, or a made-up one when IN has none)\n"
           "  --filter-case N      the filter case to report (1..7)\n"
           "  --depth 8|16         the document's bits a sample (default 8); a 16-bit document\n"
           "                       (image mode RGB48, samples and selection 0..32768) is offered\n"
           "                       only to a module whose property list admits RGB48, and OUT is\n"
           "                       then a 16-bit PNG\n"
           "  --no-depth           leave the record's depth 0, as hosts older than the field do\n"
           "  --replay ACTION      offer the sixteen integers of ACTION as the step's descriptor\n"
           "  --record ACTION      save the descriptor the filter writes back\n"
           "  --play-info N        0 no dialog, 1 the host asks for the dialog, 2 silent\n"
           "  --abort-after N      abortProc answers \"stop\" from call N + 1 on\n"
           "  --no-platform-data   give the filter no platformData\n"
           "  --no-window          give the filter platformData with no window (hwnd 0)\n"
           "  --closed-window      give the filter platformData with a window closed before the run\n"
           "  --no-descriptor      give the filter no scripting parameters\n"
           "  --no-handle-procs    give the filter no handle procedures\n"
           "  --short-suites N     offer only the first N procedures of each suite (0..8)\n"
           "  --pad-rows N         add N bytes (2N output, 3N mask) to every row\n"
           "  --no-finish          never call Finish, as some hosts do\n"
           "  --runs N             run N times in this process; runs 2.. repeat the filter\n"
           "                       without Parameters or a replayed step; OUT is the last\n"
           "  --worker-thread      drive the runs from a thread other than the main one\n"
           "  --cancel-dialogs     answer the filter's dialogs with Cancel, as a user would\n"
           "  --registry-root KEY  give the filter HKEY_CURRENT_USER\\KEY as its HKEY_CURRENT_USER,\n"
           "                       so that a test's settings are its own\n"
           "  --output-fill N      the byte the output buffer is filled with before the filter\n"
           "                       gets it (default: the layer's own pixels)\n"
           "  --ui-script FILE     drive the filter's dialogs with the actions in FILE, one a\n"
           "                       line (the ui-script language: wait-ready, click X Y,\n"
           "                       right-click X Y, key NAME, type TEXT, drag, choose-preset\n"
           "                       TEXT, window TITLE, screenshot FILE.png, the expect-\n"
           "                       checks ...; see README);\n"
           "                       \"ui script: ran to its end\" is printed when every line ran;\n"
           "                       each completed preview render is printed with its time\n"
           "\n"
           "An ACTION file holds sixteen signed decimal integers, one a line, for the\n"
           "keys kk00 .. kk0? in that order. Message boxes the filter shows are logged\n"
           "and answered with OK (with --ui-script they are the script's to answer).\n"
           "Exit status: 0 when the filter reports 0; 1 when it reports another code\n"
           "(printed); 2 for bad arguments or files; 3 when the module is refused; 4 when\n"
           "the filter breaks the host's rules (pixels outside the image, handles or\n"
           "descriptors leaked or misused, memory growing from run to run); 5 when it\n"
           "writes past the end of the filter record; 6 when a ui-script line failed (its\n"
           "dialogs were then cancelled).\n";
}
