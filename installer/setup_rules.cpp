/*
 * Turns a folder text, the system's bitness and a list of payload resources into a list of files
 * to write, without touching disk or registry. The tag in the folder text picks the builds, each
 * build picks the resources of its type, and the exclusion list drops some of them. PlanInstall
 * and BuildsLeftOut both ask ChooseBuilds, so they need the same folder text and bitness for their
 * answers to agree.
 */
#include "installer/setup_rules.h"

#include "settings/preset_names.h"

BitnessTag TagOf(const std::string& folderText) {
    if (folderText.find("(64") != std::string::npos) return BitnessTag::Bits64;
    if (folderText.find("86)") != std::string::npos) return BitnessTag::Bits32;
    return BitnessTag::Untagged;
}

std::vector<Build> ChooseBuilds(const std::string& folderText, bool system64) {
    if (!system64) return {Build::X86};
    switch (TagOf(folderText)) {
    case BitnessTag::Bits64: return {Build::X64};
    case BitnessTag::Bits32: return {Build::X86};
    case BitnessTag::Untagged: break;
    }
    return {Build::X64, Build::X86};
}

void ExclusionList::Add(const std::string& tag) {
    if (int(tags_.size()) < kCapacity) tags_.push_back(tag);
}

bool ExclusionList::Excludes(const std::string& resourceName) const {
    for (const std::string& tag : tags_) {
        // An empty tag ends the list as an empty entry does.
        if (tag.empty()) break;
        // A tag matches at any position, so "TORQUEL" excludes both "TORQUEL.8BF" and
        // "TORQUEL(X64).8BF".
        if (resourceName.find(tag) != std::string::npos) return true;
    }
    return false;
}

std::string PayloadFileName(const std::string& resourceName) {
    return PrettifyPresetName(resourceName);
}

std::vector<PlannedFile> PlanInstall(const std::string& folderText, bool system64,
                                     const ExclusionList& exclusions,
                                     const std::vector<PayloadResource>& payload) {
    std::vector<PlannedFile> plan;
    for (Build build : ChooseBuilds(folderText, system64)) {
        for (const PayloadResource& resource : payload) {
            if (resource.type != PayloadType(build) || exclusions.Excludes(resource.name))
                continue;
            PlannedFile file;
            file.type = resource.type;
            file.resourceName = resource.name;
            // No separator is put in between: "C:\Ps" without its backslash would give
            // "C:\PsTorquel.8bf".
            file.target = folderText + PayloadFileName(resource.name);
            // Hosts load only names ending in their plug-in extension, so a
            // half-written file under this name is never taken for one.
            file.temporary = file.target + ".new";
            plan.push_back(file);
        }
    }
    return plan;
}

std::vector<Build> BuildsLeftOut(const std::string& folderText, bool system64,
                                 const std::vector<PlannedFile>& plan) {
    std::vector<Build> missing;
    for (Build build : ChooseBuilds(folderText, system64)) {
        bool planned = false;
        // One file of its type is enough for a build to count as planned. A build whose files were
        // all excluded is reported as left out too.
        for (const PlannedFile& file : plan) planned = planned || file.type == PayloadType(build);
        if (!planned) missing.push_back(build);
    }
    return missing;
}
