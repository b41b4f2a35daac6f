// Checks the two built plug-in modules without running them: the x86 module
// cannot run on these machines at all. The modules come from the Windows
// build folders beside this native one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "settings/builtin_presets.h"
#include "settings/preset_record.h"
#include "testhost/host/pipl_properties.h"
#include "lanes/pecheck/pe_reader.h"
#include "generators/pipl/host_resources_for_tests.h"
#include "generators/pipl/resource_description.h"
#include "torquel_version.h"

namespace {

struct Module {
    const char* path;
    uint16_t machine;
    ModuleArch arch;
    const char* entryKey;
    const char* manifestArch;
};

const Module kX86 = {TORQUEL_BUILDS "/win32/plugin/host/Torquel.8bf", kMachineX86, ModuleArch::X86, "wx86", "x86"};
const Module kX64 = {TORQUEL_BUILDS "/win64/plugin/host/Torquel(x64).8bf", kMachineX64, ModuleArch::X64, "8664", "amd64"};

PeFile Load(const Module& module) {
    PeFile pe;
    std::string error;
    if (!std::ifstream(module.path)) {
        ADD_FAILURE() << module.path << " is missing: build the Windows modules first (make all)";
        return pe;
    }
    EXPECT_TRUE(ReadPeFile(module.path, pe, error)) << error;
    return pe;
}

std::vector<uint8_t> Resource(const PeFile& pe, const PeResourceId& type, const PeResourceId& name) {
    const PeResource* resource = FindResource(pe, type, name);
    return resource ? resource->data : std::vector<uint8_t>();
}

class ModuleCheck : public ::testing::TestWithParam<Module> {};

TEST_P(ModuleCheck, MachineAndTheOneUndecoratedExport) {
    const PeFile pe = Load(GetParam());
    EXPECT_EQ(pe.machine, GetParam().machine);
    EXPECT_EQ(pe.pe32Plus, GetParam().machine == kMachineX64);
    EXPECT_TRUE(pe.characteristics & 0x2000) << "not a DLL";
    EXPECT_EQ(pe.exports, std::vector<std::string>{"ENTRYPOINT"});
}

TEST_P(ModuleCheck, ImportsSystemDllsOnly) {
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
                                          "shell32.dll", "comdlg32.dll", "comctl32.dll", "msvcrt.dll",
                                          "ole32.dll", "shlwapi.dll", "msimg32.dll", "version.dll", "winmm.dll"};
    const PeFile pe = Load(GetParam());
    EXPECT_FALSE(pe.importedDlls.empty());
    for (std::string dll : pe.importedDlls) {
        std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_TRUE(system.count(dll)) << "imports " << dll;
    }
}

TEST_P(ModuleCheck, PropertyListAndTerminologyAreTheDescribedOnes) {
    const PeFile pe = Load(GetParam());
    const auto described = CompiledHostResources(GetParam().arch);
    ASSERT_EQ(described.size(), 2u);
    const std::vector<uint8_t> pipl = Resource(pe, TextId("PIPL"), NumberId(16000));
    EXPECT_EQ(pipl, described[0].bytes);
    EXPECT_EQ(Resource(pe, TextId("AETE"), NumberId(16000)), described[1].bytes);

    std::vector<PiplProperty> properties;
    std::string error;
    ASSERT_TRUE(ParsePropertyList(pipl, properties, error)) << error;
    ASSERT_EQ(properties.size(), 10u);
    EXPECT_EQ(properties[4].key, GetParam().entryKey);
    EXPECT_EQ(PropertyCString(properties[4]), "ENTRYPOINT");
    // The module scales its windows for each monitor itself.
    EXPECT_EQ(properties[9].key, "pmsa");
}

TEST_P(ModuleCheck, BuiltinPresetsAreUsEnglishType2000Records) {
    const PeFile pe = Load(GetParam());
    int count = 0;
    for (const PeResource& r : pe.resources) count += r.type.IsNumber() && r.type.number == 2000;
    EXPECT_EQ(count, kBuiltinPresetCount);
    for (int i = 0; i < kBuiltinPresetCount; ++i) {
        SCOPED_TRACE(kBuiltinPresets[i].resourceName);
        const PeResource* r = FindResource(pe, NumberId(2000), TextId(kBuiltinPresets[i].resourceName));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->language, 1033u);
        uint8_t record[kRecordLength];
        BuiltinPresetRecord(i, record);
        EXPECT_EQ(r->data, std::vector<uint8_t>(record, record + kRecordLength));
    }
}

TEST_P(ModuleCheck, CarriesTheHelpDocumentAsUsEnglishType3000) {
    const PeFile pe = Load(GetParam());
    const PeResource* r = FindResource(pe, NumberId(3000), TextId("TORQUEL.CHM"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->language, 1033u);
    std::ifstream in(TORQUEL_HELP_DOCUMENT, std::ios::binary);
    const std::vector<uint8_t> built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(built.empty()) << TORQUEL_HELP_DOCUMENT;
    EXPECT_TRUE(r->data == built) << "the module's document is the one this build compiled";
}

TEST_P(ModuleCheck, VersionBlockAndManifest) {
    const PeFile pe = Load(GetParam());
    const std::vector<uint8_t> version = Resource(pe, NumberId(16), NumberId(1));
    ASSERT_GE(version.size(), 92u);
    // VS_FIXEDFILEINFO follows the "VS_VERSION_INFO" key.
    const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
    auto at = std::search(version.begin(), version.end(), signature, signature + 4);
    ASSERT_NE(at, version.end());
    const size_t fixed = size_t(at - version.begin());
    auto u32 = [&](size_t o) {
        return uint32_t(version[o]) | uint32_t(version[o + 1]) << 8 | uint32_t(version[o + 2]) << 16 |
               uint32_t(version[o + 3]) << 24;
    };
    // The build's version, e.g. 1.2 then .5.0 for 1.2.5.
    EXPECT_EQ(u32(fixed + 8), uint32_t(TORQUEL_VERSION_MAJOR) << 16 | TORQUEL_VERSION_MINOR);
    EXPECT_EQ(u32(fixed + 12), uint32_t(TORQUEL_VERSION_PATCH) << 16);
    auto hasText = [&](const std::string& text) {
        std::vector<uint8_t> wide;
        for (char c : text) wide.push_back(uint8_t(c)), wide.push_back(0);
        return std::search(version.begin(), version.end(), wide.begin(), wide.end()) != version.end();
    };
    for (const char* text : {"Adobe Photoshop Plug-in Filter", "Velmora Plugins", "Torquel filter",
                             "Torquel.8bf", TORQUEL_VERSION_TEXT})
        EXPECT_TRUE(hasText(text)) << text;

    const std::vector<uint8_t> manifest = Resource(pe, NumberId(24), NumberId(2));
    const std::string xml(manifest.begin(), manifest.end());
    EXPECT_NE(xml.find(std::string("processorArchitecture=\"") + GetParam().manifestArch + "\""),
              std::string::npos);
}

// The property lists of the two modules differ only in the four bytes of
// the entry point's key.
TEST(ModulePair, PropertyListsDifferOnlyInTheEntryKey) {
    const std::vector<uint8_t> x86 = Resource(Load(kX86), TextId("PIPL"), NumberId(16000));
    const std::vector<uint8_t> x64 = Resource(Load(kX64), TextId("PIPL"), NumberId(16000));
    ASSERT_FALSE(x86.empty());
    ASSERT_EQ(x86.size(), x64.size());
    std::vector<PiplProperty> properties;
    std::string error;
    ASSERT_TRUE(ParsePropertyList(x64, properties, error)) << error;
    const size_t key = properties.at(4).keyOffset;
    for (size_t i = 0; i < x64.size(); ++i) {
        if (i >= key && i < key + 4) {
            EXPECT_NE(x86[i], x64[i]) << i;
        } else {
            EXPECT_EQ(x86[i], x64[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleCheck, ::testing::Values(kX86, kX64),
                         [](const ::testing::TestParamInfo<Module>& info) {
                             return std::string(info.param.machine == kMachineX86 ? "x86" : "x64");
                         });

}  // namespace
