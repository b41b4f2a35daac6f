// Registry scripts, the text files the system's registry editor imports and
// exports: the export of a subkey's preset records, and a reader of what the
// editor writes and reads (REGEDIT4 and "Windows Registry Editor Version
// 5.00", UTF-16 files included), so that exported presets can be used away
// from the registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RegistryScriptValue {
    // The key as written between the brackets, e.g.
    // "HKEY_CURRENT_USER\Software\Velmora\torquel".
    std::string key;
    // Unescaped; empty for the key's default value ("@").
    std::string name;
    // REG_SZ 1, REG_BINARY 3, REG_DWORD 4, or the number of a hex(N) value.
    uint32_t type = 3;
    std::vector<uint8_t> data;
    // The line the value starts on, from 1.
    int line = 0;
};

// The export of HKEY_CURRENT_USER\subkey: "REGEDIT4", two empty lines, the
// key line, one empty line, then one `"name"=hex:..` line per value with
// every byte as two lower-case digits; lines end in CR LF. Backslashes and
// double quotes in names are escaped as the format requires, line ends and
// zeros as \n \r \0, so that every name imports back unchanged. (A name
// holding a zero comes back only through our own reader: the system's
// editor passes over it, as the API it writes through cannot make one.)
struct ExportedValue {
    std::string name;
    std::vector<uint8_t> data;
};
std::string RegistryScriptText(const std::string& subkey, const std::vector<ExportedValue>& values);

// Reads a registry script. Values to delete ("name"=-) and deleted keys are
// skipped. On a malformed script: false, and error names the line, e.g.
// "line 7: a value outside of any key".
bool ReadRegistryScript(const std::string& bytes, std::vector<RegistryScriptValue>& values,
                        std::string& error);

// Registry key paths compare without regard to case.
bool SameRegistryKey(const std::string& a, const std::string& b);
