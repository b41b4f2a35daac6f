// Where the main dialog opens the help document.
#pragma once

#include <windows.h>

// Opens the help document with `owner` as the parent of anything shown.
// Until the help document is carried by the module this does nothing.
void OpenHelp(HWND owner);
