// The current user's registry as the preset store sees it: one subkey of
// binary values. The Win32 registry implements it in the plug-in; tests use
// an in-memory one. Results are the system's codes: 0 on success.
#pragma once

#include <cstdint>

// System codes the store relies on (the Win32 values).
enum : int32_t {
    kRegistryOk = 0,
    kRegistryNotFound = 2,      // ERROR_FILE_NOT_FOUND
    kRegistryMoreData = 234,    // ERROR_MORE_DATA
    kRegistryNoMoreItems = 259  // ERROR_NO_MORE_ITEMS
};

class SettingsRegistry {
public:
    virtual ~SettingsRegistry() = default;

    // Value number `index` (from 0, in the registry's enumeration order) of
    // HKCU\subkey: its name, with room for nameCapacity characters including
    // the terminator, and its data, with room for dataCapacity bytes. A name
    // or data that does not fit gives kRegistryMoreData.
    virtual int32_t ReadValueAt(const char* subkey, int index, char* name, int nameCapacity,
                                uint8_t* data, int dataCapacity) = 0;

    // The value `name` of HKCU\subkey into data; *size receives its length.
    // A value longer than capacity gives kRegistryMoreData and leaves data
    // untouched.
    virtual int32_t ReadValue(const char* subkey, const char* name, uint8_t* data, int capacity,
                              int* size) = 0;

    // Creates the subkey when missing and writes the value as REG_BINARY.
    virtual int32_t WriteBinaryValue(const char* subkey, const char* name, const uint8_t* data,
                                     int size) = 0;
};

// How the preset store tells the user about a preset it cannot load.
class PresetMessages {
public:
    virtual ~PresetMessages() = default;
    // A message box with the caption "Error" and the stop icon, owned by
    // the main dialog when there is one.
    virtual void ShowPresetError(const char* text) = 0;
};
