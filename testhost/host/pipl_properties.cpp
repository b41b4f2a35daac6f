#include "testhost/host/pipl_properties.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// Codes are stored byte-reversed.
std::string Code(const uint8_t* stored) {
    return std::string{char(stored[3]), char(stored[2]), char(stored[1]), char(stored[0])};
}

}  // namespace

bool ParsePropertyList(const std::vector<uint8_t>& bytes, std::vector<PiplProperty>& properties,
                       std::string& error) {
    properties.clear();
    if (bytes.size() < 10) {
        error = "property list shorter than its header";
        return false;
    }
    if (bytes[0] != 1 || bytes[1] != 0) {
        error = "property list of an unknown format";
        return false;
    }
    const uint32_t count = Le32(bytes, 6);
    size_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes.size() - at < 16) {
            error = "property " + std::to_string(i + 1) + " is cut short";
            return false;
        }
        PiplProperty property;
        property.vendor = Code(&bytes[at]);
        property.key = Code(&bytes[at + 4]);
        property.keyOffset = at + 4;
        property.id = Le32(bytes, at + 8);
        const uint32_t length = Le32(bytes, at + 12);
        at += 16;
        if (length > bytes.size() - at) {
            error = "property '" + property.key + "' runs past the end of the list";
            return false;
        }
        property.data.assign(bytes.begin() + long(at), bytes.begin() + long(at + length));
        at += length;
        properties.push_back(std::move(property));
    }
    return true;
}

const PiplProperty* FindProperty(const std::vector<PiplProperty>& properties, const char* key) {
    for (const PiplProperty& property : properties)
        if (property.key == key) return &property;
    return nullptr;
}

std::string PropertyCode(const PiplProperty& property) {
    if (property.data.size() < 4) return std::string();
    return Code(property.data.data());
}

std::string PropertyCString(const PiplProperty& property) {
    std::string text;
    for (uint8_t c : property.data) {
        if (c == 0) break;
        text.push_back(char(c));
    }
    return text;
}
