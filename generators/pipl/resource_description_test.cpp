#include "generators/pipl/resource_description.h"
#include "generators/pipl/host_resources_for_tests.h"

#include <gtest/gtest.h>


namespace {

using Bytes = std::vector<uint8_t>;

// Expected bytes, written out from the published layouts rather than
// through the compiler's own rules.
struct Writer {
    Bytes b;
    void U8(int v) { b.push_back(uint8_t(v)); }
    void U16(int v) { U8(v & 0xFF), U8((v >> 8) & 0xFF); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) U8(int(v >> (8 * i)) & 0xFF); }
    void Raw(const char* s) { while (*s) U8(*s++); }
    void Counted(const char* s) { U8(int(std::string(s).size())), Raw(s); }
};

void Property(Writer& w, const char* reversedKey, const Bytes& data) {
    w.Raw("MIB8");
    w.Raw(reversedKey);
    w.U32(0);
    const size_t padded = (data.size() + 3) / 4 * 4;
    w.U32(uint32_t(padded));
    w.b.insert(w.b.end(), data.begin(), data.end());
    w.b.resize(w.b.size() + padded - data.size(), 0);
}

Bytes Data(std::initializer_list<int> bytes) { return Bytes(bytes.begin(), bytes.end()); }
Bytes Text(const std::string& s, bool counted) {
    Bytes b;
    if (counted) b.push_back(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    if (!counted) b.push_back(0);
    return b;
}

Bytes ExpectedPipl(const char* reversedEntryKey) {
    Writer w;
    w.U16(1), w.U32(0), w.U32(10);
    Property(w, "dnik", Data({'M', 'F', 'B', '8'}));
    Property(w, "eman", Text("Torquel", true));
    Property(w, "gtac", Text("Velmora", true));
    Property(w, "srev", Data({0x00, 0x00, 0x04, 0x00}));
    Property(w, reversedEntryKey, Text("ENTRYPOINT", false));
    Property(w, "edom", Data({0x10, 0x10}));
    Bytes hstm = Data({0, 0, 0, 0, 'q', 'o', 'z', 'w', 'q', 'o', 'z', 'w', 0x80, 0x3E});
    const Bytes scope = Text("velmora.com/TorquelV125", false);
    hstm.insert(hstm.end(), scope.begin(), scope.end());
    Property(w, "mtsh", hstm);
    Property(w, "lbne", Text("in (PSHOP_ImageMode,RGBMode,RGB48Mode)", false));
    Bytes fici;
    for (int flags : {0x07, 0x0F, 0x0F, 0x07, 0x0F, 0x07, 0x0F})
        for (int v : {1, 1, flags, 0}) fici.push_back(uint8_t(v));
    Property(w, "icif", fici);
    Property(w, "asmp", Data({1, 0, 0, 0}));
    return w.b;
}

Bytes ExpectedAete() {
    Writer w;
    w.U16(1), w.U8(1), w.U8(0), w.U16(0), w.U16(0), w.U16(1);
    w.Counted("Velmora"), w.Counted("Velmora Plugins"), w.Raw("qozw"), w.U16(1), w.U16(1), w.U16(1);
    w.Counted("Torquel"), w.Counted("Velmora Plugins"), w.Raw("qozw"), w.Raw("qozw");
    w.Raw("llun"), w.Counted(""), w.U16(0);
    w.Raw("RmI#"), w.Counted(""), w.U16(0xB000);
    w.U16(16);
    for (int i = 0; i < 16; ++i) {
        const std::string digits = (i < 10 ? "0" : "") + std::to_string(i);
        w.Counted(digits.c_str());
        w.U32(0x6B6B3030u + uint32_t(i));  // a code stored reversed is its value little-endian
        w.Raw("gnol");
        w.Counted(digits.c_str());
        w.U16(0);
    }
    w.U16(0), w.U16(0), w.U16(0), w.U8(0);
    return w.b;
}

TEST(HostResources, BytesAreThePublishedLayouts) {
    const auto x64 = CompiledHostResources(ModuleArch::X64);
    const auto x86 = CompiledHostResources(ModuleArch::X86);
    ASSERT_EQ(x64.size(), 2u);
    ASSERT_EQ(x86.size(), 2u);
    EXPECT_EQ(x64[0].type, "PIPL");
    EXPECT_EQ(x64[0].id, 16000);
    EXPECT_EQ(x64[1].type, "AETE");
    EXPECT_EQ(x64[1].id, 16000);
    EXPECT_EQ(x64[0].bytes, ExpectedPipl("4668"));
    EXPECT_EQ(x86[0].bytes, ExpectedPipl("68xw"));
    EXPECT_EQ(x64[1].bytes, ExpectedAete());
    EXPECT_EQ(x86[1].bytes, x64[1].bytes);

    // The two property lists differ in the four bytes of the entry point's key.
    ASSERT_EQ(x64[0].bytes.size(), x86[0].bytes.size());
    int differing = 0;
    for (size_t i = 0; i < x64[0].bytes.size(); ++i) differing += x64[0].bytes[i] != x86[0].bytes[i];
    EXPECT_EQ(differing, 4);
}

TEST(ResourceDescription, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"resource PIPL 1\n  code ABC\nend", "line 2: a code has four characters: ABC"},
        {"resource PIPL 1\n  int16 70000\nend", "line 2: out of range: 70000"},
        {"resource PIPL 1\n  word 3\nend", "line 2: unknown item: word"},
        {"resource PIPL 1\n  cstring \"open\nend", "line 2: unterminated string"},
        {"resource PIPL 1\n  byte 1\n", "line 2: missing \"end\" of PIPL"},
        {"  byte 1", "line 1: expected \"resource\""},
        {"resource PIPL 1 pstring end", "line 1: expected a string"},
    };
    for (const Case& c : cases) {
        std::vector<CompiledResource> resources;
        std::string error;
        EXPECT_FALSE(CompileResourceDescription(c.text, ModuleArch::X64, resources, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ResourceDescription, PropertyPadsToFourAndCountsThePadding) {
    std::vector<CompiledResource> resources;
    std::string error;
    ASSERT_TRUE(CompileResourceDescription("resource X 7 property abcd byte 5 end", ModuleArch::X86,
                                           resources, error));
    const Bytes expected = {'M', 'I', 'B', '8', 'd', 'c', 'b', 'a', 0, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(resources.at(0).bytes, expected);
}

}  // namespace
