// The setup program's decisions, as functions of their inputs: which builds
// of the plug-in a folder gets, which payload resources are left out, and
// the files an installation writes. The Win32 layer gathers the inputs
// (the system's bitness, the payload resources of the module) and carries
// out the plan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class BitnessTag { Untagged, Bits64, Bits32 };

// "(64" anywhere tags a folder text 64-bit, else "86)" tags it 32-bit
// (case-sensitive).
BitnessTag TagOf(const std::string& folderText);

enum class Build { X86, X64 };

// On a 32-bit system the x86 build only; on a 64-bit one the build the tag
// names, or both (x86-64 first) for an untagged text.
std::vector<Build> ChooseBuilds(const std::string& folderText, bool system64);

// Payload resource types of the setup program's module (language 1033).
constexpr uint16_t kPayloadTypeX86 = 3000;
constexpr uint16_t kPayloadTypeX64 = 3001;
constexpr uint16_t PayloadType(Build build) {
    return build == Build::X64 ? kPayloadTypeX64 : kPayloadTypeX86;
}

// Product tags whose products are not to be installed: at most 20, filled
// from the first, no duplicate test; a tag beyond the 20th is dropped.
class ExclusionList {
public:
    static constexpr int kCapacity = 20;
    void Add(const std::string& tag);
    // A resource name (as the resource table stores it) that contains one
    // of the tags, case-sensitively.
    bool Excludes(const std::string& resourceName) const;
    const std::vector<std::string>& tags() const { return tags_; }

private:
    std::vector<std::string> tags_;
};

struct PayloadResource {
    uint16_t type = 0;
    std::string name;
};

struct PlannedFile {
    uint16_t type = 0;
    std::string resourceName;
    std::string target;     // folder text followed by the file name
    std::string temporary;  // written first, then renamed to target
};

// The file name a payload resource is written under.
std::string PayloadFileName(const std::string& resourceName);

// The files an installation into folderText (ending in a backslash) writes,
// in order: for each chosen build, the module's resources of its type in
// their enumeration order, without the excluded ones.
std::vector<PlannedFile> PlanInstall(const std::string& folderText, bool system64,
                                     const ExclusionList& exclusions,
                                     const std::vector<PayloadResource>& payload);

// The builds the folder needs (ChooseBuilds) of which the plan writes no
// file: a setup program made without one of the modules. Installing then
// would write nothing the folder's editor can load and still say it had, so
// the program refuses and tells the user.
std::vector<Build> BuildsLeftOut(const std::string& folderText, bool system64,
                                 const std::vector<PlannedFile>& plan);
