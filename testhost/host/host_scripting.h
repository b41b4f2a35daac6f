// The test host's services behind the filter record's suites: handles from
// a tracking allocator, and descriptors as lists of integers under
// four-character keys, read and written through the descriptor procedures.
// One set per process; the host drives one filter run at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_interface/plugin_interface.h"

struct DescriptorItem {
    DescriptorKeyID key;
    int32_t value;
};

// How much of each suite the host offers.
struct SuiteCounts {
    int16_t handle = kCurrentHandleProcsCount;
    int16_t read = kCurrentReadDescriptorProcsCount;
    int16_t write = kCurrentWriteDescriptorProcsCount;
};

// Fills the suites with their first `counts` procedures (the pointers past
// a count stay null) and points the record at them: handleProcs unless
// `handles` is false, descriptorParameters (with the given playInfo and no
// descriptor yet) unless `descriptor` is false. The suites live as long as
// the process.
void InstallHostSuites(FilterRecord& record, const SuiteCounts& counts, bool handles, bool descriptor,
                       int16_t playInfo);

// The scripting parameters the record points at.
PIDescriptorParameters& HostDescriptorParameters();

// A descriptor as a replayed step carries it.
PIDescriptorHandle MakeDescriptor(const std::vector<DescriptorItem>& items);
// The items of a live descriptor; null for anything else.
const std::vector<DescriptorItem>* DescriptorItems(PIDescriptorHandle descriptor);
// Disposes of a descriptor or a handle, as the host's disposeProc does.
void DisposeHostHandle(Handle handle);

// Descriptors and handles made and not yet disposed.
int LiveDescriptorCount();
int LiveHandleCount();
bool HandleIsLive(Handle handle);
// Misuse seen so far: a handle disposed twice or never made, a value read
// without a key, a token used after it was closed or never closed.
const std::vector<std::string>& ScriptingProblems();
// Tokens opened and not closed count as misuse from here on.
void CheckTokensClosed();
