// The module's Windows face: attach, and the exported entry point that hands
// each selector to the portable dispatch with the Win32 services.
#include <windows.h>

#include "plugin/host/filter_selectors.h"
#include "plugin/dialog/main_dialog.h"
#include "plugin/host/module_state.h"
#include "host_interface/plugin_interface.h"
#include "platform/win32_settings_registry.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ModuleInstance = instance;
    return TRUE;
}

// Exported undecorated as ENTRYPOINT through torquel.def.
extern "C" void PI_CALLBACK ENTRYPOINT(int16_t selector, FilterRecord* record, intptr_t* data,
                                       int16_t* result) {
    (void)data;  // settings live in the registry and the host's descriptor
    Win32SettingsRegistry registry;
    // Start-up preset errors come before any dialog exists: no owner.
    Win32PresetMessages messages(0);
    FilterServices services;
    services.registry = &registry;
    services.messages = &messages;
    services.runMainDialog = RunMainDialog;
    DispatchSelector(selector, record, result, services);
}
