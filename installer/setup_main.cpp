// Torquel Setup: one copy at a time, one dialog, exit code 0.
#include <windows.h>

#include "installer/setup_dialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, " ");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex) CloseHandle(mutex);
        return 0;
    }
    if (!RunSetupDialog(instance)) MessageBoxA(nullptr, "E", nullptr, MB_OK);
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return 0;
}
