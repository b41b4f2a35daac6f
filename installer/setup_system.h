// The setup program's Win32 layer: the inputs its decisions need (the
// system's bitness, the registry, the folders on disk, the payload of its
// own module) and carrying out an install plan.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "installer/folder_scan.h"
#include "installer/setup_rules.h"

// A 64-bit process, or a 32-bit one under WOW64 (IsWow64Process looked up
// at run time; missing means a 32-bit system).
bool IsSystem64();

// The diagnostic log the scan appends to when it already exists.
constexpr char kScanLogPath[] = "c:\\inst581.txt";

// Folders tested by entering them; the current directory is put back
// afterwards, so that no folder the user may want to remove stays in use.
class Win32ScanEnvironment : public ScanEnvironment {
public:
    bool FolderPresent(const std::string& path) override;
    bool LogPresent() override;
    void AppendLog(const std::string& text) override;
};

// The candidate scan over the system registry.
std::vector<std::string> ScanForCandidates();

// The folder exists, or was created (one level, default security).
bool MakeFolderPresent(const std::string& folder);

// The module's resources of one payload type, in enumeration order.
std::vector<PayloadResource> ListPayload(HMODULE module, uint16_t type);

struct InstallResult {
    bool ok = true;
    std::string failedFile;  // the target that could not be written
    std::string reason;      // the system's message for it
};

// Writes each planned file under its temporary name, then renames it into
// place. Stops at the first file that cannot be written, or whose resource
// is missing or empty, removing its temporary file; files written before it
// stay.
InstallResult CarryOutPlan(HMODULE module, const std::vector<PlannedFile>& plan);
