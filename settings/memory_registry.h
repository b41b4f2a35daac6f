// An in-memory registry for tests: values keep the order in which they were
// first written, subkeys the order in which they were created, and both
// are returned in that order by the enumerations. Key paths are compared
// without regard to case, as the system does. The 64-bit view is a tree of
// its own: keys put with view64 are seen only by reads that ask for it.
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
        uint32_t type = kRegistryBinary;
    };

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

    // A binary value of HKCU\subkey (the preset store's part).
    void Put(const std::string& subkey, const std::string& name, std::vector<uint8_t> data);
    // Null when the value does not exist.
    const std::vector<uint8_t>* Find(const std::string& subkey, const std::string& name) const;

    // Creates the key and every missing key above it.
    void AddKey(const RegistryKey& key);
    // A value of any type; the key is created as by AddKey.
    void PutValue(const RegistryKey& key, const std::string& name, uint32_t type,
                  std::vector<uint8_t> data);
    // A REG_SZ value with its terminating zero.
    void PutString(const RegistryKey& key, const std::string& name, const std::string& text);

    int writes = 0;

private:
    struct Key {
        std::vector<Value> values;
        std::vector<std::string> subkeys;  // names as created
    };
    static std::string Id(const RegistryKey& key);
    Key* FindKey(const RegistryKey& key);
    const Key* FindKey(const RegistryKey& key) const;
    Key& MakeKey(const RegistryKey& key);

    std::map<std::string, Key> keys_;
};

class RecordingMessages : public PresetMessages {
public:
    void ShowPresetError(const char* text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};
