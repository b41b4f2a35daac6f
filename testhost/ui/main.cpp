// torquel-ui --ui-script FILE -- PROGRAM [ARGS]
// Starts PROGRAM and runs the script's commands on its windows; exits 0
// when every command succeeded and the program has ended by the script's
// end, 1 when one failed or the program still runs (it is then ended), 2
// on a usage or script error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "testhost/ui/ui_driver.h"
#include "toolkit/jdpi_awareness.h"

int main(int argc, char** argv) {
    // The driver sees the program's pixels as they are, whatever its scale.
    JDpiAwarenessScope perMonitor;
    std::string scriptPath, commandLine;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ui-script") == 0 && i + 1 < argc) {
            scriptPath = argv[++i];
        } else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else {
            std::fprintf(stderr, "torquel-ui: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    for (; i < argc; ++i) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += std::string("\"") + argv[i] + "\"";
    }
    if (scriptPath.empty() || commandLine.empty()) {
        std::fprintf(stderr, "usage: torquel-ui --ui-script FILE -- PROGRAM [ARGS]\n");
        return 2;
    }
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "torquel-ui: cannot read %s\n", scriptPath.c_str());
        return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<UiAction> commands;
    std::string error;
    if (!ParseUiScript(text, ProgramDialect(), commands, error)) {
        std::fprintf(stderr, "torquel-ui: %s: %s\n", scriptPath.c_str(), error.c_str());
        return 2;
    }
    UiDriver driver(commandLine);
    if (!driver.Start(error)) {
        std::fprintf(stderr, "torquel-ui: %s\n", error.c_str());
        return 1;
    }
    for (const UiAction& command : commands) {
        try {
            driver.Run(command);
        } catch (const UiFailure& failure) {
            std::fprintf(stderr, "torquel-ui: %s: line %d: %s: %s\n", scriptPath.c_str(), command.line,
                         command.name.c_str(), failure.message.c_str());
            driver.Stop();
            return 1;
        }
    }
    // A script closes what it opened: a program left running means the
    // script did not reach the end it describes.
    if (!driver.Ended(10000)) {
        std::fprintf(stderr, "torquel-ui: %s: line %d: the script ended with the program still running\n",
                     scriptPath.c_str(), commands.empty() ? 0 : commands.back().line);
        driver.Stop();
        return 1;
    }
    return 0;
}
