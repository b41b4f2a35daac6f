// The help document the module carries as resource type 3000 "TORQUEL.CHM":
// written out as "Torquel.chm" next to the module (or, where that folder
// takes no file, into the shared help folder on the system drive) and
// opened through the shell.
#pragma once

#include <windows.h>

constexpr int kHelpResourceType = 3000;

// Extracts the module's help document if needed and asks the shell to open
// it, the owner window as parent. Silent on every failure. OpenHelp reads the
// plug-in module itself.
void OpenHelp(HWND owner);
void OpenHelpFrom(HMODULE module, HWND owner);

// The resource enumeration's callback over type 3000 of `module`: writes the
// named document unless an identical copy is already there. TRUE lets the
// enumeration go on, FALSE stops it (the resource is missing or empty, or no
// folder takes the file). A copy is replaced whenever its bytes differ, and
// a new copy is written beside the target and renamed into place, so a
// failed write never leaves a truncated document.
BOOL CALLBACK ExtractHelpResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context);

// The shared help folder: the system drive's root and "Documents and
// Settings\All Users\Application Data\Velmora".
void SharedHelpFolder(char* folder, size_t capacity);

// How the document is handed to the shell: ShellExecute's result, above 32
// on success. Tests replace it; null restores the shell.
using HelpShellOpen = INT_PTR (*)(HWND owner, const char* path);
void SetHelpShellOpen(HelpShellOpen open);
