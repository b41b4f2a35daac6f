/*
 * Connects the setup decisions to Windows: it finds the system's bitness, probes folders, lists
 * the payload held in a module and writes a plan to disk. The scan and the folder creation test a
 * folder in the same way, by entering it, which changes the current directory of the whole process
 * for a moment. A planned file is written whole and flushed under its temporary name before it is
 * renamed, and the first failure ends the run with the target and a message.
 */
#include "installer/setup_system.h"

#include <cstdio>

#include "platform/win32_settings_registry.h"

namespace {

// Cuts the line end and spaces that follow a system message, so that the text can stand inside a
// longer one. A code without a message text comes back as its number.
std::string SystemMessage(DWORD code) {
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' '))
        text[--length] = 0;
    if (length == 0) std::snprintf(text, sizeof text, "system error %lu", (unsigned long)code);
    return text;
}

// Succeeds when writing, flushing and closing all do; otherwise *error holds the code of the first
// step that failed. A partly written file stays on disk, and CarryOutPlan deletes it.
bool WriteWhole(const std::string& path, const void* bytes, DWORD size, DWORD* error) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    const BYTE* next = static_cast<const BYTE*>(bytes);
    DWORD left = size;
    bool ok = true;
    while (left > 0) {
        DWORD written = 0;
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // write of zero bytes counts as a failure, since the loop would not end otherwise.
        if (!WriteFile(file, next, left, &written, nullptr) || written == 0) {
            *error = GetLastError();
            ok = false;
            break;
        }
        next += written;
        left -= written;
    }
    // Flushed before the caller renames, so that the final name is not given to data still waiting
    // in the cache.
    if (ok && !FlushFileBuffers(file)) {
        *error = GetLastError();
        ok = false;
    }
    // CloseHandle stands first in the condition so that the handle is closed after an earlier
    // failure too.
    if (!CloseHandle(file) && ok) {
        *error = GetLastError();
        ok = false;
    }
    return ok;
}

}  // namespace

bool IsSystem64() {
    if (sizeof(void*) == 8) return true;
    using IsWow64Function = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleA("kernel32");
    if (!kernel) return false;
    auto isWow64 = reinterpret_cast<IsWow64Function>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

bool Win32ScanEnvironment::FolderPresent(const std::string& path) {
    char previous[MAX_PATH + 1] = {};
    DWORD length = GetCurrentDirectoryA(sizeof previous, previous);
    if (!SetCurrentDirectoryA(path.c_str())) return false;
    // The length is 0 on failure and the needed size when the buffer is too small; in both cases
    // previous holds no path to return to.
    if (length > 0 && length < sizeof previous) SetCurrentDirectoryA(previous);
    return true;
}

bool Win32ScanEnvironment::LogPresent() {
    FILE* log = std::fopen(kScanLogPath, "rt");
    if (!log) return false;
    std::fclose(log);
    return true;
}

void Win32ScanEnvironment::AppendLog(const std::string& text) {
    // This mode creates a missing file, so keeping to a log that already exists depends on asking
    // LogPresent first.
    FILE* log = std::fopen(kScanLogPath, "a+t");
    if (!log) return;
    std::fputs(text.c_str(), log);
    std::fclose(log);
}

std::vector<std::string> ScanForCandidates() {
    Win32SettingsRegistry registry;
    Win32ScanEnvironment environment;
    FolderScan scan(registry, environment, IsSystem64());
    return scan.Run();
}

bool MakeFolderPresent(const std::string& folder) {
    Win32ScanEnvironment environment;
    if (environment.FolderPresent(folder)) return true;
    return CreateDirectoryA(folder.c_str(), nullptr) && environment.FolderPresent(folder);
}

namespace {

struct Listing {
    uint16_t type;
    std::vector<PayloadResource> found;
};

BOOL CALLBACK ListResource(HMODULE, LPCSTR, LPSTR name, LONG_PTR context) {
    Listing& listing = *reinterpret_cast<Listing*>(context);
    PayloadResource resource;
    resource.type = listing.type;
    // A resource named by number has no text: the pointer is the number itself and must not be
    // read through. The form "#7" is one FindResourceA accepts, so CarryOutPlan can look the name
    // up again.
    if (IS_INTRESOURCE(name))
        resource.name = "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    else
        resource.name = name;
    listing.found.push_back(resource);
    return TRUE;
}

}  // namespace

std::vector<PayloadResource> ListPayload(HMODULE module, uint16_t type) {
    Listing listing{type, {}};
    // For a type the module does not hold, the callback is not called and the list stays empty.
    EnumResourceNamesA(module, MAKEINTRESOURCEA(type), ListResource,
                       reinterpret_cast<LONG_PTR>(&listing));
    return listing.found;
}

InstallResult CarryOutPlan(HMODULE module, const std::vector<PlannedFile>& plan) {
    InstallResult result;
    for (const PlannedFile& file : plan) {
        HRSRC found = FindResourceA(module, file.resourceName.c_str(), MAKEINTRESOURCEA(file.type));
        // Each step runs if the one before it gave something, so a missing or empty resource ends
        // as null bytes. The memory belongs to the module and is not freed here.
        DWORD size = found ? SizeofResource(module, found) : 0;
        HGLOBAL loaded = size ? LoadResource(module, found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (!bytes) {
            // Setup's own copy is missing or empty: nothing usable to write.
            result.ok = false;
            result.failedFile = file.target;
            result.reason = "Setup's copy of this file cannot be read.";
            return result;
        }
        DWORD error = 0;
        bool written = WriteWhole(file.temporary, bytes, size, &error);
        if (written) {
            DWORD attributes = GetFileAttributesA(file.target.c_str());
            // INVALID_FILE_ATTRIBUTES has every bit set, so without this test a target that does
            // not exist yet would look read-only.
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_READONLY)) {
                // Replacing would discard the user's protection of the file.
                error = ERROR_ACCESS_DENIED;
                written = false;
            } else if (!MoveFileExA(file.temporary.c_str(), file.target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                // Taken before DeleteFileA below can replace the last error.
                error = GetLastError();
                written = false;
            }
        }
        if (!written) {
            DeleteFileA(file.temporary.c_str());
            result.ok = false;
            result.failedFile = file.target;
            result.reason = SystemMessage(error);
            return result;
        }
    }
    return result;
}
