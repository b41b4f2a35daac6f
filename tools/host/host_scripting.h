// The test host's scripting services: descriptors as lists of integers under
// four-character keys, read and written through the interface's descriptor
// procedures, and the handle procedure that disposes of them. One set per
// process; the host drives one filter run at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_interface/plugin_interface.h"

struct DescriptorItem {
    DescriptorKeyID key;
    int32_t value;
};

// Fills the record's descriptorParameters (with the given playInfo and no
// descriptor yet) and handleProcs. The structures live as long as the
// process.
void InstallHostScripting(FilterRecord& record, int16_t playInfo);

// A descriptor as a replayed step carries it.
PIDescriptorHandle MakeDescriptor(const std::vector<DescriptorItem>& items);
// The items of a live descriptor; null for anything else.
const std::vector<DescriptorItem>* DescriptorItems(PIDescriptorHandle descriptor);
void DisposeDescriptor(PIDescriptorHandle descriptor);

// Descriptors made and not yet disposed.
int LiveDescriptorCount();
// Misuse seen so far: a handle disposed twice or never made, a value read
// without a key, a token used after it was closed.
const std::vector<std::string>& ScriptingProblems();
