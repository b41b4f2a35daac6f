/*
 * Keeps all keys in one map, addressed by a string that Id builds from the hive, the view and the
 * lower-cased path. Reads go through FindKey and answer a missing key with a status or null,
 * creating nothing. Writes end in MakeKey, which first creates the missing ancestors so that
 * SubkeyAt can enumerate the new key from its parent. The calls that take a bare subkey share the
 * same map by way of CurrentUser.
 */
#include "settings/memory_registry.h"

#include <cctype>
#include <cstring>

namespace {

// Hive and view stay at the defaults of RegistryKey. The key borrows the pointer, so the subkey
// text must outlive it.
RegistryKey CurrentUser(const char* subkey) {
    RegistryKey key;
    key.path = subkey;
    return key;
}

int32_t CopyValue(const MemoryRegistry::Value& value, char* name, int nameCapacity, uint8_t* data,
                  int dataCapacity) {
    // The extra 1 is for the terminating zero: a name of 8 characters needs a capacity of 9. If
    // either buffer is too small, neither is written.
    if (int(value.name.size()) + 1 > nameCapacity || int(value.data.size()) > dataCapacity)
        return kRegistryMoreData;
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    // An empty vector may return a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (!value.data.empty()) std::memcpy(data, value.data.data(), value.data.size());
    return kRegistryOk;
}

}  // namespace

std::string MemoryRegistry::Id(const RegistryKey& key) {
    // The prefix keeps hives and views apart. It ends in "/", so stripping trailing backslashes
    // from the id stops there at the latest, and a path with or without them gives the same id.
    std::string id = std::to_string(int(key.hive)) + (key.view64 ? "/64/" : "/32/");
    for (const char* c = key.path; *c; ++c) id += char(std::tolower(static_cast<unsigned char>(*c)));
    while (!id.empty() && id.back() == '\\') id.pop_back();
    return id;
}

MemoryRegistry::Key* MemoryRegistry::FindKey(const RegistryKey& key) {
    auto found = keys_.find(Id(key));
    return found == keys_.end() ? nullptr : &found->second;
}

const MemoryRegistry::Key* MemoryRegistry::FindKey(const RegistryKey& key) const {
    auto found = keys_.find(Id(key));
    return found == keys_.end() ? nullptr : &found->second;
}

// Returns the existing key or creates it, parents first. For "A\B" in an empty map the calls
// recurse to "A" and then to the empty path; the hive's entry is created, gets subkey "A", and "A"
// then gets subkey "B". The returned reference survives later insertions, since std::map does not
// move its elements.
MemoryRegistry::Key& MemoryRegistry::MakeKey(const RegistryKey& key) {
    std::string path = key.path;
    while (!path.empty() && path.back() == '\\') path.pop_back();
    std::string id = Id(key);
    auto found = keys_.find(id);
    if (found != keys_.end()) return found->second;
    if (path.empty()) return keys_[id];  // the hive itself
    // Register the new key with its parent (the hive itself for a top key).
    size_t cut = path.rfind('\\');
    std::string parentPath = cut == std::string::npos ? std::string() : path.substr(0, cut);
    std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
    RegistryKey parent = key;
    // Borrowed from the local string, which stays alive through the recursive call.
    parent.path = parentPath.c_str();
    Key& parentKey = MakeKey(parent);
    // Reached only for a key that was not in the map, so a name is listed once under its parent.
    // The leaf keeps the case it was created with, though the id is lower case.
    parentKey.subkeys.push_back(leaf);
    return keys_[id];
}

int32_t MemoryRegistry::ReadValueAt(const char* subkey, int index, char* name, int nameCapacity,
                                    uint8_t* data, int dataCapacity, int* nameLength) {
    const Key* key = FindKey(CurrentUser(subkey));
    if (!key) return kRegistryNotFound;
    // Running past the last value has its own status, distinct from a missing key, so a caller can
    // count up from 0 until it appears.
    if (index < 0 || index >= int(key->values.size())) return kRegistryNoMoreItems;
    const Value& value = key->values[size_t(index)];
    const int32_t status = CopyValue(value, name, nameCapacity, data, dataCapacity);
    // The length leaves out the terminating zero and is set only on success.
    if (status == kRegistryOk && nameLength) *nameLength = int(value.name.size());
    return status;
}

int32_t MemoryRegistry::ReadValue(const char* subkey, const char* name, uint8_t* data, int capacity,
                                  int* size) {
    const std::vector<uint8_t>* value = Find(subkey, name);
    if (!value) return kRegistryNotFound;
    *size = int(value->size());
    // The size is already stored here, so a caller whose buffer is too small learns how much it
    // needs.
    if (int(value->size()) > capacity) return kRegistryMoreData;
    if (!value->empty()) std::memcpy(data, value->data(), value->size());
    return kRegistryOk;
}

int32_t MemoryRegistry::WriteBinaryValue(const char* subkey, const char* name, const uint8_t* data,
                                         int size) {
    // Counted here and not in Put, so a test can fill the registry beforehand and still expect
    // zero writes.
    ++writes;
    Put(subkey, name, std::vector<uint8_t>(data, data + size));
    return kRegistryOk;
}

int32_t MemoryRegistry::SubkeyAt(const RegistryKey& key, int index, char* name, int nameCapacity) {
    const Key* found = FindKey(key);
    if (!found) return kRegistryNotFound;
    if (index < 0 || index >= int(found->subkeys.size())) return kRegistryNoMoreItems;
    const std::string& subkey = found->subkeys[size_t(index)];
    if (int(subkey.size()) + 1 > nameCapacity) return kRegistryMoreData;
    std::memcpy(name, subkey.c_str(), subkey.size() + 1);
    return kRegistryOk;
}

int32_t MemoryRegistry::ValueAt(const RegistryKey& key, int index, char* name, int nameCapacity,
                                uint32_t* type, uint8_t* data, int dataCapacity, int* size) {
    const Key* found = FindKey(key);
    if (!found) return kRegistryNotFound;
    if (index < 0 || index >= int(found->values.size())) return kRegistryNoMoreItems;
    const Value& value = found->values[size_t(index)];
    *type = value.type;
    *size = int(value.data.size());
    // Type and data size are set before the copy, so they are valid even when it reports
    // kRegistryMoreData.
    return CopyValue(value, name, nameCapacity, data, dataCapacity);
}

int32_t MemoryRegistry::QueryValue(const RegistryKey& key, const char* name, uint32_t* type,
                                   uint8_t* data, int capacity, int* size) {
    const Key* found = FindKey(key);
    if (!found) return kRegistryNotFound;
    for (const Value& value : found->values) {
        // Value names must match exactly, case included, unlike key paths.
        if (value.name != name) continue;
        *type = value.type;
        *size = int(value.data.size());
        if (int(value.data.size()) > capacity) return kRegistryMoreData;
        if (!value.data.empty()) std::memcpy(data, value.data.data(), value.data.size());
        return kRegistryOk;
    }
    return kRegistryNotFound;
}

void MemoryRegistry::Put(const std::string& subkey, const std::string& name,
                         std::vector<uint8_t> data) {
    PutValue(CurrentUser(subkey.c_str()), name, kRegistryBinary, std::move(data));
}

const std::vector<uint8_t>* MemoryRegistry::Find(const std::string& subkey,
                                                 const std::string& name) const {
    // The result points into the stored value. Adding another value to the same key can move it,
    // so don't hold it across writes.
    const Key* key = FindKey(CurrentUser(subkey.c_str()));
    if (!key) return nullptr;
    for (const Value& value : key->values)
        if (value.name == name) return &value.data;
    return nullptr;
}

void MemoryRegistry::AddKey(const RegistryKey& key) { MakeKey(key); }

void MemoryRegistry::PutValue(const RegistryKey& key, const std::string& name, uint32_t type,
                              std::vector<uint8_t> data) {
    std::vector<Value>& values = MakeKey(key).values;
    // Overwriting in place keeps the value's position in the enumeration; the type is replaced
    // along with the data.
    for (Value& value : values) {
        if (value.name == name) {
            value.data = std::move(data);
            value.type = type;
            return;
        }
    }
    values.push_back({name, std::move(data), type});
}

void MemoryRegistry::PutString(const RegistryKey& key, const std::string& name,
                               const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    // The zero counts towards the stored size: "ab" takes 3 bytes.
    data.push_back(0);
    PutValue(key, name, kRegistryString, std::move(data));
}
