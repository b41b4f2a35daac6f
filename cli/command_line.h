// The torquel command line, parsed into what to do; nothing is run here.
#pragma once

#include <string>
#include <vector>

enum class CommandKind { Help, Version, Render, Presets, Complete };

// What `torquel --complete WHAT [--reg FILE]` lists for the shell's
// completion, one name a line.
enum class CompletionList { Commands, Options, Presets, Parameters };

struct RenderCommand {
    std::string input;                // the single input; empty in a batch
    std::string output;               // the single output; empty in a batch
    std::vector<std::string> inputs;  // a batch (-o DIR): files and folders, in order
    std::string outputFolder;         // -o DIR; empty: one input and one output
    std::string format;               // --format: the batch outputs' extension with its dot
    int quality = -1;                 // --quality 1..100; -1: the encoder's default
    int compression = -1;             // --compression 0..9; -1: the encoder's default
    std::string mask;                 // empty: no mask
    std::string preset;               // empty: the "Reset All Settings" values
    std::string registryScript;       // --reg: the preset is one of this script's
    std::vector<std::string> setLists;  // each "Name=Value,...", applied in order after the preset
    bool quiet = false;
    bool toSrgb = false;              // --to-srgb: convert profiled pictures to sRGB first
    bool eightBit = false;            // --8-bit: write 16-bit pictures at 8 bits
};

struct Command {
    CommandKind kind = CommandKind::Help;
    RenderCommand render;
    std::string presetsScript;  // presets --reg FILE: list that script's presets
                                // (--complete presets --reg FILE: their names)
    CompletionList completion = CompletionList::Commands;
};

// Fills `command` from argv[1..]; on a usage error returns false with a
// one-line reason in `error`.
bool ParseCommandLine(int argc, const char* const* argv, Command& command, std::string& error);

