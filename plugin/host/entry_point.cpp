#include <windows.h>

#include "plugin/host/plugin_interface.h"

static HINSTANCE ModuleInstance;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ModuleInstance = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) void PI_CALLBACK ENTRYPOINT(int16_t selector, FilterRecord* record,
                                                             intptr_t* data, int16_t* result) {
    (void)selector;
    (void)record;
    (void)data;
    *result = noErr;
}
