// Finding the folders image editors load filter plug-ins from: the folder
// the plug-in last ran from, the plug-in folders the editors record in the
// registry, and the folders of two registered programs. The walk runs over
// the registry interface, so it works the same on a prepared in-memory
// registry; the file system is reached through ScanEnvironment.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_registry.h"

class ScanEnvironment {
public:
    virtual ~ScanEnvironment() = default;
    // The text names a folder that can be made the current directory.
    virtual bool FolderPresent(const std::string& path) = 0;
    // The diagnostic log exists; it is never created by the scan.
    virtual bool LogPresent() = 0;
    // Appends text ("\n" ends a line) to the log, when it can be opened.
    virtual void AppendLog(const std::string& text) = 0;
};

constexpr int kMaxCandidates = 20;
constexpr int kKeyPathCapacity = 400;  // characters, terminator included
constexpr int kMaxDescent = 19;        // levels below the start path
constexpr int kValueNameCapacity = 256;
constexpr int kValueDataCapacity = 256;
constexpr int kStripCut = 390;

// Removes every character before the first letter; a text that starts with
// a letter stays as it is, any other is first cut to 390 characters.
std::string StripLeadingNonLetters(std::string text);

// Lower case, cut in front of a "\velm..." folder, a trailing backslash, and
// upper case at the start and after every non-letter.
std::string NormaliseCandidate(std::string text);

class FolderScan {
public:
    FolderScan(SettingsRegistry& registry, ScanEnvironment& environment, bool system64);

    // The whole scan, in its fixed order; returns the candidate list.
    const std::vector<std::string>& Run();

    // One company's tree under "software\<company>" in HKCU, then HKLM.
    void TreeScan(const std::string& company, const std::string& filter);
    // The folder of the program whose path is the default value of
    // keyPath\keyName, extended by folderWord, submitted with label.
    void ProgramPathLookup(RegistryHive hive, const std::string& keyPath,
                           const std::string& keyName, const std::string& folderWord,
                           const std::string& label);
    // Presence test with shortening, log line, normalisation, and the list.
    void Submit(std::string folderText, const std::string& label);

    const std::vector<std::string>& candidates() const { return candidates_; }
    void SetView64(bool view64) { view64_ = view64; }

private:
    void ScanHive(RegistryHive hive, const std::string& startPath, const std::string& filter);
    void ExamineValues(RegistryHive hive, const std::string& keyPath, const std::string& filter);

    SettingsRegistry& registry_;
    ScanEnvironment& environment_;
    bool system64_;
    bool view64_ = false;
    std::vector<std::string> candidates_;
};
