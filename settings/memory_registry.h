// An in-memory registry for tests: values keep the order in which they were
// first written, as the enumeration returns them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "settings/settings_registry.h"

class MemoryRegistry : public SettingsRegistry {
public:
    struct Value {
        std::string name;
        std::vector<uint8_t> data;
    };

    int32_t ReadValueAt(const char* subkey, int index, char* name, int nameCapacity, uint8_t* data,
                        int dataCapacity) override;
    int32_t ReadValue(const char* subkey, const char* name, uint8_t* data, int capacity,
                      int* size) override;
    int32_t WriteBinaryValue(const char* subkey, const char* name, const uint8_t* data,
                             int size) override;

    void Put(const std::string& subkey, const std::string& name, std::vector<uint8_t> data);
    // Null when the value does not exist.
    const std::vector<uint8_t>* Find(const std::string& subkey, const std::string& name) const;
    int writes = 0;

private:
    std::map<std::string, std::vector<Value>> keys_;
};

class RecordingMessages : public PresetMessages {
public:
    void ShowPresetError(const char* text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};
