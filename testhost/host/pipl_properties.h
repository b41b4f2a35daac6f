// Reads a plug-in property list ("PIPL" resource) the way a host does
// before it loads a module: the properties, their keys and their data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PiplProperty {
    std::string vendor;  // e.g. "8BIM", in reading order
    std::string key;     // e.g. "kind"
    uint32_t id = 0;
    std::vector<uint8_t> data;  // as long as the length field says, padding included
    size_t keyOffset = 0;       // where the stored key lies in the resource
};

// Parses the list; false with a reason when it is truncated or malformed.
bool ParsePropertyList(const std::vector<uint8_t>& bytes, std::vector<PiplProperty>& properties,
                       std::string& error);

// The first property with this key, or null.
const PiplProperty* FindProperty(const std::vector<PiplProperty>& properties, const char* key);

// A property's data as a four-character code (stored reversed), or a C
// string ended by its first zero byte.
std::string PropertyCode(const PiplProperty& property);
std::string PropertyCString(const PiplProperty& property);
