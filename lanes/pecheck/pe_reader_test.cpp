#include "lanes/pecheck/pe_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Builds a small PE32+ DLL by hand: one section holding an export table
// with one name, an import table with one DLL and a resource tree with a
// named type and a numbered one.
struct TinyPe {
    static constexpr uint32_t kSectionRva = 0x1000;
    static constexpr uint32_t kSectionOffset = 0x200;

    std::vector<uint8_t> file;
    std::vector<uint8_t> section;
    uint32_t exportNameSlot = 0;   // section offset of the export name's RVA
    uint32_t resourceStart = 0;    // section offset of the resource tree
    uint32_t pipllangEntry = 0;    // section offset of the PIPL type's subdirectory entry
    size_t usedEnd = 0;            // file offset just past the last byte any table uses

    size_t Put(std::vector<uint8_t>& b, uint64_t v, int n) {
        const size_t at = b.size();
        for (int i = 0; i < n; ++i) b.push_back(i < 8 ? uint8_t(v >> (8 * i)) : 0);  // zeros past 8 bytes
        return at;
    }
    void Patch(std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    uint32_t Rva(size_t sectionOffset) const { return kSectionRva + uint32_t(sectionOffset); }
    size_t Text(const char* s) {
        const size_t at = section.size();
        while (*s) section.push_back(uint8_t(*s++));
        section.push_back(0);
        return at;
    }

    // A resource directory with `named` named and `numbered` numbered entries;
    // returns its offset in the tree and the offset of its first entry.
    uint32_t Dir(int named, int numbered, size_t& firstEntry) {
        const uint32_t at = uint32_t(section.size() - resourceStart);
        for (int i = 0; i < 12; ++i) section.push_back(0);
        Put(section, uint64_t(named), 2);
        Put(section, uint64_t(numbered), 2);
        firstEntry = section.size();
        for (int i = 0; i < 8 * (named + numbered); ++i) section.push_back(0);
        return at;
    }
    uint32_t Name(const char* s) {
        const uint32_t at = uint32_t(section.size() - resourceStart);
        Put(section, std::string(s).size(), 2);
        while (*s) Put(section, uint8_t(*s++), 2);
        return at | 0x80000000u;
    }
    uint32_t Leaf(size_t dataOffset, uint32_t size) {
        while (section.size() % 4) section.push_back(0);
        const uint32_t at = uint32_t(section.size() - resourceStart);
        Put(section, Rva(dataOffset), 4);
        Put(section, size, 4);
        Put(section, 0, 8);
        return at;
    }

    TinyPe() {
        // Export directory.
        const size_t exportDir = section.size();
        section.resize(40, 0);
        const size_t names = Put(section, 0, 4);
        exportNameSlot = uint32_t(names);
        Patch(section, exportDir + 24, 1);
        Patch(section, exportDir + 32, Rva(names));
        Patch(section, names, Rva(Text("ENTRYPOINT")));

        // Import directory.
        const size_t dll = Text("KERNEL32.dll");
        while (section.size() % 4) section.push_back(0);
        const size_t imports = section.size();
        section.resize(section.size() + 40, 0);
        Patch(section, imports + 12, Rva(dll));

        // Resources: "PIPL" 16000 (1033) and 2000 "FOO" (1033).
        const size_t pipl = Text("abcde");
        const size_t foo = Text("xyz");
        while (section.size() % 4) section.push_back(0);
        resourceStart = uint32_t(section.size());
        size_t rootEntry, typeEntry1, langEntry1, typeEntry2, langEntry2;
        Dir(1, 1, rootEntry);
        const uint32_t piplName = Name("PIPL");
        while (section.size() % 4) section.push_back(0);
        const uint32_t type1 = Dir(0, 1, typeEntry1);
        const uint32_t lang1 = Dir(0, 1, langEntry1);
        const uint32_t type2 = Dir(1, 0, typeEntry2);
        const uint32_t fooName = Name("FOO");
        while (section.size() % 4) section.push_back(0);
        const uint32_t lang2 = Dir(0, 1, langEntry2);
        const uint32_t leaf1 = Leaf(pipl, 5);
        const uint32_t leaf2 = Leaf(foo, 3);
        Patch(section, rootEntry, piplName);
        Patch(section, rootEntry + 4, type1 | 0x80000000u);
        Patch(section, rootEntry + 8, 2000);
        Patch(section, rootEntry + 12, type2 | 0x80000000u);
        Patch(section, typeEntry1, 16000);
        Patch(section, typeEntry1 + 4, lang1 | 0x80000000u);
        pipllangEntry = uint32_t(typeEntry1 + 4);
        Patch(section, langEntry1, 1033);
        Patch(section, langEntry1 + 4, leaf1);
        Patch(section, typeEntry2, fooName);
        Patch(section, typeEntry2 + 4, lang2 | 0x80000000u);
        Patch(section, langEntry2, 1033);
        Patch(section, langEntry2 + 4, leaf2);
        usedEnd = kSectionOffset + section.size();
        while (section.size() % 0x200) section.push_back(0);

        // Headers.
        file.assign(0x40, 0);
        file[0] = 'M', file[1] = 'Z';
        Patch(file, 0x3C, 0x40);
        Put(file, 0x00004550, 4);
        Put(file, 0x8664, 2);
        Put(file, 1, 2);
        Put(file, 0, 12);
        Put(file, 240, 2);
        Put(file, 0x2022, 2);
        const size_t optional = Put(file, 0x20B, 2);
        file.resize(optional + 240, 0);
        file[optional + 68] = 2;
        Patch(file, optional + 108, 16);
        Patch(file, optional + 112, Rva(exportDir));
        Patch(file, optional + 116, 40);
        Patch(file, optional + 120, Rva(imports));
        Patch(file, optional + 124, 40);
        Patch(file, optional + 128, Rva(resourceStart));
        Patch(file, optional + 132, uint32_t(section.size() - resourceStart));
        const size_t header = file.size();
        file.resize(header + 40, 0);
        std::copy_n(".rdata", 6, file.begin() + long(header));
        Patch(file, header + 8, uint32_t(section.size()));
        Patch(file, header + 12, kSectionRva);
        Patch(file, header + 16, uint32_t(section.size()));
        Patch(file, header + 20, kSectionOffset);
        file.resize(kSectionOffset, 0);
        file.insert(file.end(), section.begin(), section.end());
    }

    void PatchSection(uint32_t sectionOffset, uint32_t value) { Patch(file, kSectionOffset + sectionOffset, value); }
};

TEST(PeReader, ReadsHeadersExportsImportsAndResources) {
    TinyPe tiny;
    PeFile pe;
    std::string error;
    ASSERT_TRUE(ParsePe(tiny.file, pe, error)) << error;
    EXPECT_EQ(pe.machine, kMachineX64);
    EXPECT_TRUE(pe.pe32Plus);
    EXPECT_TRUE(pe.characteristics & 0x2000);
    EXPECT_EQ(pe.subsystem, 2);
    EXPECT_EQ(pe.exports, std::vector<std::string>{"ENTRYPOINT"});
    EXPECT_EQ(pe.importedDlls, std::vector<std::string>{"KERNEL32.dll"});
    ASSERT_EQ(pe.resources.size(), 2u);

    const PeResource* pipl = FindResource(pe, TextId("PIPL"), NumberId(16000));
    ASSERT_NE(pipl, nullptr);
    EXPECT_EQ(pipl->language, 1033u);
    EXPECT_EQ(std::string(pipl->data.begin(), pipl->data.end()), "abcde");
    const PeResource* foo = FindResource(pe, NumberId(2000), TextId("FOO"));
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(std::string(foo->data.begin(), foo->data.end()), "xyz");
    EXPECT_EQ(FindResource(pe, NumberId(2000), NumberId(16000)), nullptr);
    EXPECT_EQ(FindResource(pe, TextId("PIPL"), TextId("FOO")), nullptr);
}

// Cut anywhere before the last byte a table uses, the file gives an error.
TEST(PeReader, TruncatedFilesGiveErrors) {
    TinyPe tiny;
    for (size_t length = 0; length < tiny.usedEnd; length += 3) {
        std::vector<uint8_t> cut(tiny.file.begin(), tiny.file.begin() + long(length));
        PeFile pe;
        std::string error;
        EXPECT_FALSE(ParsePe(cut, pe, error)) << length;
        EXPECT_FALSE(error.empty());
    }
}

TEST(PeReader, CorruptTablesGiveErrors) {
    struct Case {
        const char* what;
        uint32_t at;  // section offset, or ~0 for the file's PE offset
        uint32_t value;
        const char* error;
    };
    TinyPe tiny;
    const Case cases[] = {
        {"export name far away", tiny.exportNameSlot, 0x7FFF0000, "export name outside the file"},
        {"resource tree loops", tiny.pipllangEntry, 0x80000000u, "resource tree deeper than three levels"},
        {"no PE signature", ~0u, 0x1000, "not a PE file (no PE signature)"},
    };
    for (const Case& c : cases) {
        TinyPe copy;
        if (c.at == ~0u) {
            copy.Patch(copy.file, 0x3C, c.value);
        } else {
            copy.PatchSection(c.at, c.value);
        }
        PeFile pe;
        std::string error;
        EXPECT_FALSE(ParsePe(copy.file, pe, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace
