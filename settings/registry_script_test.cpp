#include "settings/registry_script.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "settings/builtin_presets.h"
#include "settings/preset_record.h"

namespace {

constexpr char kSubkey[] = "Software\\Velmora\\torquel";

// Takes int so that a list can mix numbers and characters without a cast at each element.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> bytes;
    for (int b : list) bytes.push_back(uint8_t(b));
    return bytes;
}

TEST(RegistryScriptText, AnEmptySubkeyExportsFiveLines) {
    EXPECT_EQ(RegistryScriptText(kSubkey, {}),
              "REGEDIT4\r\n\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\r\n\r\n");
}

TEST(RegistryScriptText, EachValueIsOneLineOfLowerCaseHexBytes) {
    uint8_t record[kRecordLength];
    BuiltinPresetRecord(kBuiltinPresetCount - 1, record);  // Torsion Field
    SealRecord(record, true);
    const std::string text =
        RegistryScriptText(kSubkey, {{"Last Used", std::vector<uint8_t>(record, record + 64)}});
    const std::string line = text.substr(text.find("\"Last Used\""));
    ASSERT_EQ(line.compare(0, 16, "\"Last Used\"=hex:"), 0) << line;
    // 16 characters up to the colon, 64 bytes of two digits with 63 commas between them (191), and
    // CR LF: 209 in all.
    EXPECT_EQ(line.size(), 16 + 64 * 3 - 1 + 2);
    // The last byte is byte 63 of the record, where SealRecord has set the user flag.
    EXPECT_EQ(line.substr(line.size() - 5), ",01\r\n");
    // The search covers the name as well, which works because "Last Used" has no capital from A to
    // F.
    EXPECT_EQ(line.find_first_of("ABCDEF"), std::string::npos);
}

TEST(RegistryScript, ExportedNamesReadBackUnchanged) {
    // The last name is built with its length, 11, because a plain literal would stop at the zero
    // it contains. The empty name is written as "" and not as @, and must read back as empty too.
    const std::vector<ExportedValue> exported = {
        {"plain", Bytes({0, 1, 0xFE})},
        {"say \"cheese\"", Bytes({2})},
        {"back\\slash\\", Bytes({3, 4})},
        {"", Bytes({})},
        {std::string("cr\rlf\nzero\0", 11), Bytes({5})},
    };
    std::vector<RegistryScriptValue> values;
    std::string error;
    ASSERT_TRUE(ReadRegistryScript(RegistryScriptText(kSubkey, exported), values, error)) << error;
    ASSERT_EQ(values.size(), exported.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].name, exported[i].name);
        EXPECT_EQ(values[i].data, exported[i].data);
        EXPECT_EQ(values[i].type, 3u);
        EXPECT_TRUE(SameRegistryKey(values[i].key, "HKEY_CURRENT_USER\\" + std::string(kSubkey)));
        EXPECT_EQ(values[i].line, 6 + int(i));
    }
}

// What the registry editor writes: a version-5 header, values of every kind,
// long binary values continued over lines, comments, keys to delete.
TEST(RegistryScript, ReadsWhatTheRegistryEditorWrites) {
    const std::string text =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "; exported for the studio\n"
        "[HKEY_CURRENT_USER\\Software\\Velmora\\torquel]\n"
        "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
        "  16,17,18,19,1A,1b\n"
        "@=\"default\"\n"
        "\"Number\"=dword:0000012c\n"
        "\"Expand\"=hex(2):41,00,00,00\n"
        "\"Gone\"=-\n"
        "\"Path\"=\"C:\\\\Plug-ins\\\\\"\n"
        "\n"
        "[-HKEY_CURRENT_USER\\Software\\Velmora\\old]\n"
        "\"Ignored\"=hex:01\n";
    std::vector<RegistryScriptValue> values;
    std::string error;
    ASSERT_TRUE(ReadRegistryScript(text, values, error)) << error;
    // Seven values are written, but "Gone" is a deletion and "Ignored" stands under a deleted key,
    // which leaves five.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].name, "Long");
    // 22 bytes on the first line (00 to 15 in hexadecimal) and 6 on the continuation.
    ASSERT_EQ(values[0].data.size(), 28u);
    EXPECT_EQ(values[0].data[27], 0x1B);
    EXPECT_EQ(values[0].line, 5);
    EXPECT_EQ(values[1].name, "");
    EXPECT_EQ(values[1].type, 1u);
    // The eighth byte is the terminating zero that the reader adds to text.
    EXPECT_EQ(values[1].data, Bytes({'d', 'e', 'f', 'a', 'u', 'l', 't', 0}));
    EXPECT_EQ(values[1].line, 7) << "numbered by physical lines after a continuation";
    EXPECT_EQ(values[2].type, 4u);
    // 0x12C is 300, stored with its low byte first.
    EXPECT_EQ(values[2].data, Bytes({0x2C, 0x01, 0, 0}));
    EXPECT_EQ(values[3].type, 2u);
    EXPECT_EQ(values[4].name, "Path");
    // The end is moved back by one to leave out the terminating zero. The doubled backslashes of
    // the script have become single ones.
    EXPECT_EQ(std::string(values[4].data.begin(), values[4].data.end() - 1), "C:\\Plug-ins\\");
}

TEST(RegistryScript, ReadsUtf16FilesAndCarriageReturns) {
    const std::string ascii = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"\xE9t\xE9\"=hex:01,\\\r\n  02\r\n";
    std::string utf16 = "\xFF\xFE";
    // Each 8-bit character becomes a little-endian unit with a zero high byte, so 0xE9 is written
    // as E9 00 and must come back as 0xE9.
    for (char c : ascii) {
        utf16 += c;
        utf16 += '\0';
    }
    // Both encodings have to give the same value, including the data continued after a CR LF.
    for (const std::string& text : {ascii, utf16}) {
        std::vector<RegistryScriptValue> values;
        std::string error;
        ASSERT_TRUE(ReadRegistryScript(text, values, error)) << error;
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].name, "\xE9t\xE9");
        EXPECT_EQ(values[0].data, Bytes({1, 2}));
    }
}

// The editor wraps a long value after every 25 bytes or so; a value of
// megabytes is as many continuations, each joined once.
TEST(RegistryScript, LongWrappedValuesReadWhole) {
    for (const std::string& type : {std::string("hex"), std::string("hex(7)")}) {
        SCOPED_TRACE(type);
        std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"Big\"=" + type + ":";
        std::vector<uint8_t> expected;
        for (int i = 0; i < 200000; ++i) {
            char byte[16];
            std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : (i % 25 ? ",%02x" : ",\\\r\n  %02x"), (i * 7) & 255);
            text += byte;
            expected.push_back(uint8_t(i * 7));
        }
        text += "\r\n\"After\"=\"a\\\\\"\r\n";
        std::vector<RegistryScriptValue> values;
        std::string error;
        ASSERT_TRUE(ReadRegistryScript(text, values, error)) << error;
        ASSERT_EQ(values.size(), 2u);
        EXPECT_TRUE(values[0].data == expected);
        EXPECT_EQ(values[1].line, 4 + 200000 / 25) << "the value after it keeps its line number";
        EXPECT_EQ(std::string(values[1].data.begin(), values[1].data.end()), std::string("a\\", 3));
    }
}

TEST(RegistryScript, MalformedScriptsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "line 1: not a registry script (no REGEDIT4 or version 5.00 header)"},
        {"PNG\n[HKEY_CURRENT_USER\\K]\n", "line 1: not a registry script (no REGEDIT4 or version 5.00 header)"},
        {"REGEDIT4\n\"a\"=hex:01\n", "line 2: a value outside of any key"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\K\n", "line 2: a key line without its closing bracket"},
        {"REGEDIT4\n[K]\n\"a\"=hex:01,zz\n", "line 3: a byte that is not two hexadecimal digits"},
        {"REGEDIT4\n[K]\n\"a\"=hex:01 02\n", "line 3: bytes not separated by commas"},
        {"REGEDIT4\n[K]\n\n\"a\"hex:01\n", "line 4: a value name without '='"},
        {"REGEDIT4\n[K]\n\"a=hex:01\n", "line 3: a quoted text without its closing quote"},
        {"REGEDIT4\n[K]\n\"a\\q\"=hex:01\n", "line 3: an unknown escape \\q"},
        {"REGEDIT4\n[K]\n\"a\"=dword:12\n", "line 3: a dword that is not eight hexadecimal digits"},
        {"REGEDIT4\n[K]\n\"a\"=binary\n", "line 3: a value that is neither text, dword nor hex"},
        {"REGEDIT4\n[K]\nhex:01\n", "line 3: a line that is neither a key nor a value"},
        {"REGEDIT4\n[K]\n\"a\"=hex:01,\\\n  02,\\\n  0g\n", "line 3: a byte that is not two hexadecimal digits"},
    };
    for (const Case& c : cases) {
        std::vector<RegistryScriptValue> values;
        std::string error;
        EXPECT_FALSE(ReadRegistryScript(c.text, values, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // A failed read has to leave the caller's list empty.
        EXPECT_TRUE(values.empty());
    }
}

}  // namespace
