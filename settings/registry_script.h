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
    // The lines the value starts and ends on, from 1 (a value wrapped with
    // backslashes spans several).
    int line = 0;
    int lastLine = 0;
};

// A key line and the lines of its section, up to its last key or value line
// (values to delete included; blank and comment lines after it are not).
struct RegistryScriptKey {
    std::string key;
    int line = 0;
    int lastLine = 0;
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

// One value's line of that export, without its line end.
std::string RegistryValueLine(const ExportedValue& value);

// A script's text as 8-bit text, without its byte order mark: the lines the
// reader numbers, for a writer that keeps them. `utf16` tells whether the
// file is UTF-16 (written back with RegistryScriptBytes), `bom` whether it
// starts with a UTF-8 one. False when a UTF-16 character does not fit.
struct RegistryScriptEncoding {
    bool utf16 = false;
    bool bom = false;
};
bool RegistryScriptLines(const std::string& bytes, std::string& text, RegistryScriptEncoding& encoding);
std::string RegistryScriptBytes(const std::string& text, const RegistryScriptEncoding& encoding);

// Reads a registry script. Values to delete ("name"=-) and deleted keys are
// skipped. On a malformed script: false, and error names the line, e.g.
// "line 7: a value outside of any key".
bool ReadRegistryScript(const std::string& bytes, std::vector<RegistryScriptValue>& values,
                        std::string& error, std::vector<RegistryScriptKey>* keys = nullptr);

// Registry key paths compare without regard to case.
bool SameRegistryKey(const std::string& a, const std::string& b);
