// The torquel command line, parsed into what to do; nothing is run here.
#pragma once

#include <string>
#include <vector>

enum class CommandKind { Help, Render, Presets };

struct RenderCommand {
    std::string input;
    std::string output;
    std::string mask;                 // empty: no mask
    std::string preset;               // empty: the "Reset All Settings" values
    std::vector<std::string> setLists;  // each "Name=Value,...", applied in order after the preset
    bool quiet = false;
};

struct Command {
    CommandKind kind = CommandKind::Help;
    RenderCommand render;
};

// Fills `command` from argv[1..]; on a usage error returns false with a
// one-line reason in `error`.
bool ParseCommandLine(int argc, const char* const* argv, Command& command, std::string& error);

// The text of `torquel --help`.
const char* UsageText();
