// A small reader of Windows PE files (modules and programs), portable, for
// checking built modules where they cannot be run: machine type, exports,
// imported DLLs and resources. Every offset is checked against the file;
// bad input gives an error, never a read outside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kMachineX86 = 0x014C;
constexpr uint16_t kMachineX64 = 0x8664;

struct PeSection {
    std::string name;
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
    uint32_t rawOffset = 0;
    uint32_t rawSize = 0;
};

// A resource type or name: a number, or a string when `text` is not empty.
struct PeResourceId {
    uint32_t number = 0;
    std::string text;  // upper-case ASCII as stored (other UTF-16 units become '?')
    bool IsNumber() const { return text.empty(); }
};

struct PeResource {
    PeResourceId type;
    PeResourceId name;
    uint32_t language = 0;
    std::vector<uint8_t> data;
};

struct PeFile {
    uint16_t machine = 0;
    uint16_t characteristics = 0;  // of the file header: 0x2000 marks a DLL
    bool pe32Plus = false;
    uint16_t subsystem = 0;
    std::vector<PeSection> sections;
    std::vector<std::string> exports;       // names, in the export table's order
    std::vector<std::string> importedDlls;  // as named in the import table
    std::vector<PeResource> resources;      // depth-first: type, name, language
};

bool ParsePe(const std::vector<uint8_t>& bytes, PeFile& pe, std::string& error);
bool ReadPeFile(const std::string& path, PeFile& pe, std::string& error);

// The resource of a numeric or named type with a numeric or named name
// (the first language found), or null.
const PeResource* FindResource(const PeFile& pe, const PeResourceId& type, const PeResourceId& name);
PeResourceId NumberId(uint32_t number);
PeResourceId TextId(const std::string& text);
