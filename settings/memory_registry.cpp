#include "settings/memory_registry.h"

#include <cstring>

int32_t MemoryRegistry::ReadValueAt(const char* subkey, int index, char* name, int nameCapacity,
                                    uint8_t* data, int dataCapacity) {
    auto key = keys_.find(subkey);
    if (key == keys_.end()) return kRegistryNotFound;
    if (index < 0 || index >= int(key->second.size())) return kRegistryNoMoreItems;
    const Value& value = key->second[size_t(index)];
    if (int(value.name.size()) + 1 > nameCapacity || int(value.data.size()) > dataCapacity)
        return kRegistryMoreData;
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    if (!value.data.empty()) std::memcpy(data, value.data.data(), value.data.size());
    return kRegistryOk;
}

int32_t MemoryRegistry::ReadValue(const char* subkey, const char* name, uint8_t* data, int capacity,
                                  int* size) {
    const std::vector<uint8_t>* value = Find(subkey, name);
    if (!value) return kRegistryNotFound;
    *size = int(value->size());
    if (int(value->size()) > capacity) return kRegistryMoreData;
    if (!value->empty()) std::memcpy(data, value->data(), value->size());
    return kRegistryOk;
}

int32_t MemoryRegistry::WriteBinaryValue(const char* subkey, const char* name, const uint8_t* data,
                                         int size) {
    ++writes;
    Put(subkey, name, std::vector<uint8_t>(data, data + size));
    return kRegistryOk;
}

void MemoryRegistry::Put(const std::string& subkey, const std::string& name,
                         std::vector<uint8_t> data) {
    std::vector<Value>& values = keys_[subkey];
    for (Value& value : values) {
        if (value.name == name) {
            value.data = std::move(data);
            return;
        }
    }
    values.push_back({name, std::move(data)});
}

const std::vector<uint8_t>* MemoryRegistry::Find(const std::string& subkey,
                                                 const std::string& name) const {
    auto key = keys_.find(subkey);
    if (key == keys_.end()) return nullptr;
    for (const Value& value : key->second)
        if (value.name == name) return &value.data;
    return nullptr;
}
