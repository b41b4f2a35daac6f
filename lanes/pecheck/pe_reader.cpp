#include "lanes/pecheck/pe_reader.h"

#include <fstream>
#include <iterator>

namespace {

class Bytes {
public:
    explicit Bytes(const std::vector<uint8_t>& b) : b_(b) {}
    bool Has(uint64_t offset, uint64_t size) const { return offset <= b_.size() && size <= b_.size() - offset; }
    uint16_t U16(uint64_t o) const { return uint16_t(b_[o] | b_[o + 1] << 8); }
    uint32_t U32(uint64_t o) const {
        return uint32_t(b_[o]) | uint32_t(b_[o + 1]) << 8 | uint32_t(b_[o + 2]) << 16 |
               uint32_t(b_[o + 3]) << 24;
    }
    const std::vector<uint8_t>& all() const { return b_; }

private:
    const std::vector<uint8_t>& b_;
};

struct Directory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, PeFile& pe) : b_(bytes), pe_(pe) {}

    bool Run(std::string& error) {
        if (!Headers() || !Exports() || !Imports() || !Resources()) {
            error = error_;
            return false;
        }
        return true;
    }

private:
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

    // File offset of `size` bytes at `rva`, when a section holds them.
    bool Offset(uint32_t rva, uint32_t size, uint64_t& offset) const {
        for (const PeSection& s : pe_.sections) {
            const uint64_t extent = s.rawSize;
            if (rva >= s.virtualAddress && uint64_t(rva) - s.virtualAddress + size <= extent) {
                offset = uint64_t(s.rawOffset) + (rva - s.virtualAddress);
                return b_.Has(offset, size);
            }
        }
        return false;
    }

    bool CString(uint32_t rva, std::string& text) const {
        uint64_t offset = 0;
        if (!Offset(rva, 1, offset)) return false;
        text.clear();
        for (uint64_t o = offset; o < b_.all().size(); ++o) {
            if (b_.all()[o] == 0) return true;
            if (text.size() > 4096) return false;
            text.push_back(char(b_.all()[o]));
        }
        return false;
    }

    bool Headers() {
        if (!b_.Has(0, 0x40) || b_.U16(0) != 0x5A4D) return Fail("not a PE file (no MZ header)");
        const uint32_t pe = b_.U32(0x3C);
        if (!b_.Has(pe, 24) || b_.U32(pe) != 0x00004550) return Fail("not a PE file (no PE signature)");
        pe_.machine = b_.U16(pe + 4);
        const uint16_t sectionCount = b_.U16(pe + 6);
        const uint16_t optionalSize = b_.U16(pe + 20);
        pe_.characteristics = b_.U16(pe + 22);
        const uint64_t optional = uint64_t(pe) + 24;
        if (!b_.Has(optional, optionalSize) || optionalSize < 2) return Fail("optional header cut short");
        const uint16_t magic = b_.U16(optional);
        if (magic != 0x10B && magic != 0x20B) return Fail("unknown optional header");
        pe_.pe32Plus = magic == 0x20B;
        const uint32_t countAt = pe_.pe32Plus ? 108 : 92;
        if (optionalSize < countAt + 4 || optionalSize < 70) return Fail("optional header cut short");
        pe_.subsystem = b_.U16(optional + 68);
        const uint32_t directoryCount = b_.U32(optional + countAt);
        for (uint32_t i = 0; i < 3 && i < directoryCount; ++i) {
            const uint64_t at = optional + countAt + 4 + 8 * i;
            if (at + 8 > optional + optionalSize) return Fail("data directories cut short");
            directories_[i] = {b_.U32(at), b_.U32(at + 4)};
        }
        const uint64_t table = optional + optionalSize;
        if (!b_.Has(table, uint64_t(sectionCount) * 40)) return Fail("section table cut short");
        for (uint16_t i = 0; i < sectionCount; ++i) {
            const uint64_t at = table + 40u * i;
            PeSection s;
            for (int c = 0; c < 8 && b_.all()[at + uint64_t(c)]; ++c) s.name.push_back(char(b_.all()[at + uint64_t(c)]));
            s.virtualSize = b_.U32(at + 8);
            s.virtualAddress = b_.U32(at + 12);
            s.rawSize = b_.U32(at + 16);
            s.rawOffset = b_.U32(at + 20);
            pe_.sections.push_back(s);
        }
        return true;
    }

    bool Exports() {
        const Directory d = directories_[0];
        if (!d.rva) return true;
        uint64_t at = 0;
        if (!Offset(d.rva, 40, at)) return Fail("export directory outside the file");
        const uint32_t names = b_.U32(at + 24);
        const uint32_t nameTable = b_.U32(at + 32);
        if (names > 65536) return Fail("export table too large");
        uint64_t table = 0;
        if (names && !Offset(nameTable, names * 4, table)) return Fail("export names outside the file");
        for (uint32_t i = 0; i < names; ++i) {
            std::string name;
            if (!CString(b_.U32(table + 4u * i), name)) return Fail("export name outside the file");
            pe_.exports.push_back(name);
        }
        return true;
    }

    bool Imports() {
        const Directory d = directories_[1];
        if (!d.rva) return true;
        for (uint32_t i = 0;; ++i) {
            if (i > 4096) return Fail("import table too large");
            uint64_t at = 0;
            if (!Offset(d.rva + 20 * i, 20, at)) return Fail("import table outside the file");
            bool empty = true;
            for (int k = 0; k < 20; ++k) empty &= b_.all()[at + uint64_t(k)] == 0;
            if (empty) return true;
            std::string name;
            if (!CString(b_.U32(at + 12), name)) return Fail("imported DLL name outside the file");
            pe_.importedDlls.push_back(name);
        }
    }

    bool ResourceId(uint64_t base, uint32_t sectionSize, uint32_t field, PeResourceId& id) {
        if (!(field & 0x80000000u)) {
            id.number = field;
            return true;
        }
        const uint32_t offset = field & 0x7FFFFFFFu;
        if (uint64_t(offset) + 2 > sectionSize) return Fail("resource name outside its section");
        const uint16_t length = b_.U16(base + offset);
        if (uint64_t(offset) + 2 + 2ull * length > sectionSize) return Fail("resource name outside its section");
        for (uint16_t c = 0; c < length; ++c) {
            const uint16_t unit = b_.U16(base + offset + 2 + 2u * c);
            id.text.push_back(unit < 0x80 ? char(unit) : '?');
        }
        if (id.text.empty()) return Fail("empty resource name");
        return true;
    }

    // One directory level; levels 0, 1, 2 are type, name and language.
    bool ResourceLevel(uint64_t base, uint32_t sectionSize, uint32_t offset, int level, PeResource& path) {
        if (level > 2) return Fail("resource tree deeper than three levels");
        if (uint64_t(offset) + 16 > sectionSize) return Fail("resource directory outside its section");
        const uint32_t count = uint32_t(b_.U16(base + offset + 12)) + b_.U16(base + offset + 14);
        if (uint64_t(offset) + 16 + 8ull * count > sectionSize) return Fail("resource directory outside its section");
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t entry = base + offset + 16 + 8u * i;
            PeResourceId id;
            if (!ResourceId(base, sectionSize, b_.U32(entry), id)) return false;
            const uint32_t target = b_.U32(entry + 4);
            PeResource next = path;
            if (level == 0) next.type = id;
            if (level == 1) next.name = id;
            if (level == 2) next.language = id.number;
            if (target & 0x80000000u) {
                if (level == 2) return Fail("resource tree deeper than three levels");
                if (++visited_ > 100000) return Fail("resource tree too large");
                if (!ResourceLevel(base, sectionSize, target & 0x7FFFFFFFu, level + 1, next)) return false;
            } else {
                if (level != 2) return Fail("resource data above the language level");
                if (uint64_t(target) + 16 > sectionSize) return Fail("resource data entry outside its section");
                const uint32_t rva = b_.U32(base + target);
                const uint32_t size = b_.U32(base + target + 4);
                uint64_t at = 0;
                if (!Offset(rva, size, at)) return Fail("resource data outside the file");
                if (pe_.resources.size() >= 100000) return Fail("too many resources");
                next.data.assign(b_.all().begin() + long(at), b_.all().begin() + long(at + size));
                pe_.resources.push_back(std::move(next));
            }
        }
        return true;
    }

    bool Resources() {
        const Directory d = directories_[2];
        if (!d.rva) return true;
        uint64_t base = 0;
        if (!Offset(d.rva, 16, base)) return Fail("resource directory outside the file");
        // Offsets inside the tree are relative to its start and stay within
        // the section that holds it.
        uint32_t sectionSize = 0;
        for (const PeSection& s : pe_.sections)
            if (d.rva >= s.virtualAddress && d.rva - s.virtualAddress < s.rawSize)
                sectionSize = s.rawSize - (d.rva - s.virtualAddress);
        // A file cut short ends the section where it ends.
        if (sectionSize > b_.all().size() - base) sectionSize = uint32_t(b_.all().size() - base);
        PeResource root;
        return ResourceLevel(base, sectionSize, 0, 0, root);
    }

    Bytes b_;
    PeFile& pe_;
    Directory directories_[3];
    int visited_ = 0;
    std::string error_;
};

}  // namespace

bool ParsePe(const std::vector<uint8_t>& bytes, PeFile& pe, std::string& error) {
    pe = PeFile{};
    return Reader(bytes, pe).Run(error);
}

bool ReadPeFile(const std::string& path, PeFile& pe, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read '" + path + "'";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ParsePe(bytes, pe, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

const PeResource* FindResource(const PeFile& pe, const PeResourceId& type, const PeResourceId& name) {
    auto same = [](const PeResourceId& a, const PeResourceId& b) {
        return a.text == b.text && (!a.IsNumber() || a.number == b.number);
    };
    for (const PeResource& r : pe.resources)
        if (same(r.type, type) && same(r.name, name)) return &r;
    return nullptr;
}

PeResourceId NumberId(uint32_t number) { return PeResourceId{number, {}}; }
PeResourceId TextId(const std::string& text) { return PeResourceId{0, text}; }
