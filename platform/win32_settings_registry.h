// The system registry: the preset store's view of HKEY_CURRENT_USER, read
// access to any key for the installer's scan, and the store's error
// message box.
#pragma once

#include <cstdint>

#include "settings/settings_registry.h"

class Win32SettingsRegistry : public SettingsRegistry {
public:
    int32_t ReadValueAt(const char* subkey, int index, char* name, int nameCapacity, uint8_t* data,
                        int dataCapacity, int* nameLength) override;
    int32_t ReadValue(const char* subkey, const char* name, uint8_t* data, int capacity,
                      int* size) override;
    int32_t WriteBinaryValue(const char* subkey, const char* name, const uint8_t* data,
                             int size) override;
    int32_t SubkeyAt(const RegistryKey& key, int index, char* name, int nameCapacity) override;
    int32_t ValueAt(const RegistryKey& key, int index, char* name, int nameCapacity,
                    uint32_t* type, uint8_t* data, int dataCapacity, int* size) override;
    int32_t QueryValue(const RegistryKey& key, const char* name, uint32_t* type, uint8_t* data,
                       int capacity, int* size) override;
};

// Message boxes owned by a given window (0: none).
class Win32PresetMessages : public PresetMessages {
public:
    explicit Win32PresetMessages(intptr_t ownerWindow) : owner_(ownerWindow) {}
    void ShowPresetError(const char* text) override;

private:
    intptr_t owner_;
};
