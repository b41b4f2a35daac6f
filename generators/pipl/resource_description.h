// Compiles the readable description of the host resources (property list
// and scripting terminology; see plugin/host/host_resources.txt) into their
// bytes, for one processor. Lines are items separated by blanks; "//" starts
// a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ModuleArch { X64, X86 };

struct CompiledResource {
    std::string type;  // e.g. "PIPL"
    int id = 0;
    std::vector<uint8_t> bytes;
};

// Returns false with a message naming the line when the description is not
// understood; `resources` then holds nothing useful.
bool CompileResourceDescription(const std::string& text, ModuleArch arch,
                                std::vector<CompiledResource>& resources, std::string& error);
