#include "plugin/help/help_file.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "plugin/host/module_state.h"
#include "settings/preset_names.h"

namespace {

constexpr int kPathCapacity = 400;
constexpr char kSharedHelpTail[] = "Documents and Settings\\All Users\\Application Data\\Velmora";

// The name of the last help resource the extraction visited, as the
// resource table gives it.
char LastHelpName[kPathCapacity] = {};

INT_PTR ShellOpenDocument(HWND owner, const char* path) {
    return reinterpret_cast<INT_PTR>(
        ShellExecuteA(owner, "open", path, nullptr, nullptr, SW_SHOWMAXIMIZED));
}

HelpShellOpen ShellOpen = ShellOpenDocument;

// Presence without moving the process's current directory: the host's
// working directory is not ours to change.
bool FolderPresent(const char* folder) {
    const DWORD attributes = GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The module's folder, without a trailing backslash; false when the system
// cannot name the module.
bool PluginFolder(HMODULE module, char* folder) {
    const DWORD length = GetModuleFileNameA(module, folder, kPathCapacity);
    if (length == 0 || length >= DWORD(kPathCapacity)) return false;
    char* cut = std::strrchr(folder, '\\');
    if (!cut) return false;
    *cut = '\0';
    return true;
}

// The help file's name: the resource name through the preset-name rule.
void HelpFileName(const char* resourceName, char* fileName) {
    std::snprintf(fileName, kPathCapacity, "%s", resourceName);
    PrettifyPresetName(fileName);
}

bool JoinPath(char* path, const char* folder, const char* name) {
    const int length = std::snprintf(path, kPathCapacity, "%s\\%s", folder, name);
    return length > 0 && length < kPathCapacity;
}

// True when the file at path holds exactly these bytes.
bool SameFile(const char* path, const void* bytes, DWORD size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool same = GetFileSize(file, nullptr) == size;
    const auto* expected = static_cast<const unsigned char*>(bytes);
    unsigned char chunk[16384];
    for (DWORD done = 0; same && done < size;) {
        DWORD got = 0;
        const DWORD want = (size - done) < sizeof chunk ? (size - done) : DWORD(sizeof chunk);
        if (!ReadFile(file, chunk, want, &got, nullptr) || got != want ||
            std::memcmp(chunk, expected + done, got) != 0)
            same = false;
        done += got;
    }
    CloseHandle(file);
    return same;
}

// Writes the document at path unless it is already there: into a new file
// beside it, renamed over it once every byte is written.
bool WriteDocument(const char* path, const void* bytes, DWORD size) {
    if (SameFile(path, bytes, size)) return true;
    char temporary[kPathCapacity];
    if (std::snprintf(temporary, sizeof temporary, "%s.%lu.tmp", path, GetCurrentProcessId()) >=
        int(sizeof temporary))
        return false;
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool complete = WriteFile(file, bytes, size, &written, nullptr) && written == size;
    const bool closed = CloseHandle(file);
    if (complete && closed && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileA(temporary);
    return false;
}

bool SharedFolderReady(char* folder) {
    SharedHelpFolder(folder, kPathCapacity);
    return FolderPresent(folder) || CreateDirectoryA(folder, nullptr);
}

}  // namespace

void SharedHelpFolder(char* folder, size_t capacity) {
    char windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    char root[4] = "C:\\";
    if (length >= 3) std::memcpy(root, windows, 3);
    std::snprintf(folder, capacity, "%s%s", root, kSharedHelpTail);
}

void SetHelpShellOpen(HelpShellOpen open) { ShellOpen = open ? open : ShellOpenDocument; }

BOOL CALLBACK ExtractHelpResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR) {
    HRSRC resource = FindResourceA(module, name, type);
    if (!resource) return FALSE;
    const DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = size ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return FALSE;
    if (IS_INTRESOURCE(name)) return FALSE;  // the document is named, never numbered
    std::snprintf(LastHelpName, sizeof LastHelpName, "%s", name);

    char fileName[kPathCapacity], folder[kPathCapacity], path[kPathCapacity];
    HelpFileName(name, fileName);
    if (PluginFolder(module, folder) && FolderPresent(folder) && JoinPath(path, folder, fileName) &&
        WriteDocument(path, bytes, size))
        return TRUE;
    // The module's folder takes no file (no rights, say): the shared folder.
    if (!SharedFolderReady(folder)) return FALSE;
    return JoinPath(path, folder, fileName) && WriteDocument(path, bytes, size);
}

void OpenHelpFrom(HMODULE module, HWND owner) {
    LastHelpName[0] = '\0';
    if (!EnumResourceNamesA(module, MAKEINTRESOURCEA(kHelpResourceType), ExtractHelpResource, 0))
        return;
    char fileName[kPathCapacity], folder[kPathCapacity], path[kPathCapacity];
    HelpFileName(LastHelpName, fileName);
    // A copy in the shared folder is the one opened where there is one;
    // otherwise the shell's request fails and the copy next to the module is.
    if (SharedFolderReady(folder) && JoinPath(path, folder, fileName) && ShellOpen(owner, path) > 32)
        return;
    if (PluginFolder(module, folder) && FolderPresent(folder) && JoinPath(path, folder, fileName))
        ShellOpen(owner, path);
}

void OpenHelp(HWND owner) { OpenHelpFrom(static_cast<HMODULE>(ModuleInstance), owner); }
