#include "tools/host/host_scripting.h"

#include <algorithm>
#include <set>

namespace {

struct Descriptor {
    std::vector<DescriptorItem> items;
};

struct Reader {
    // Borrowed: closing the reader leaves the descriptor alive, and the descriptor has to outlive
    // the reader.
    Descriptor* descriptor;
    // Index of the item whose key is offered next. It moves when a value is taken, so asking for
    // the key twice gives the same key.
    size_t next = 0;
    bool haveKey = false;
};

struct Writer {
    std::vector<DescriptorItem> items;
};

constexpr DescType kTypeInteger = 0x6C6F6E67;  // 'long'
constexpr OSErr kDescriptorNotFound = -1701;

std::set<Descriptor*> liveDescriptors;
std::set<Reader*> liveReaders;
std::set<Writer*> liveWriters;
std::vector<std::string> problems;

// Records no problem on a miss, unlike LiveHandle, so DisposeHostHandle can use it to ask which
// kind of handle it was given.
Descriptor* Live(PIDescriptorHandle handle) {
    auto* descriptor = static_cast<Descriptor*>(handle);
    return liveDescriptors.count(descriptor) ? descriptor : nullptr;
}

PIReadDescriptor PI_CALLBACK OpenRead(PIDescriptorHandle handle, DescriptorKeyIDArray) {
    // The caller's key array is ignored: items are offered in stored order.
    Descriptor* descriptor = Live(handle);
    if (!descriptor) {
        problems.push_back("openReadDescriptorProc given an unknown descriptor");
        return nullptr;
    }
    Reader* reader = new Reader{descriptor};
    liveReaders.insert(reader);
    return reinterpret_cast<PIReadDescriptor>(reader);
}

Reader* LiveReader(PIReadDescriptor token, const char* procedure) {
    auto* reader = reinterpret_cast<Reader*>(token);
    if (liveReaders.count(reader)) return reader;
    problems.push_back(std::string(procedure) + " given a token that is not open");
    return nullptr;
}

OSErr PI_CALLBACK CloseRead(PIReadDescriptor token) {
    Reader* reader = LiveReader(token, "closeReadDescriptorProc");
    if (!reader) return kDescriptorNotFound;
    liveReaders.erase(reader);
    delete reader;
    return noErr;
}

Boolean PI_CALLBACK GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type,
                           int32_t* flags) {
    Reader* reader = LiveReader(token, "getKeyProc");
    // False is both the normal end of the list and the answer to a token that is not open, so a
    // loop over the keys stops either way.
    if (!reader || reader->next >= reader->descriptor->items.size()) return false;
    if (key) *key = reader->descriptor->items[reader->next].key;
    if (type) *type = kTypeInteger;
    if (flags) *flags = 0;
    // With two items the sequence is key 0, value 0 (next = 1), key 1, value 1 (next = 2), then
    // false.
    reader->haveKey = true;
    return true;
}

OSErr PI_CALLBACK GetInteger(PIReadDescriptor token, int32_t* value) {
    Reader* reader = LiveReader(token, "getIntegerProc");
    if (!reader) return kDescriptorNotFound;
    if (!reader->haveKey) {
        problems.push_back("getIntegerProc called without a key");
        return kDescriptorNotFound;
    }
    *value = reader->descriptor->items[reader->next++].value;
    reader->haveKey = false;
    return noErr;
}

PIWriteDescriptor PI_CALLBACK OpenWrite() {
    Writer* writer = new Writer;
    liveWriters.insert(writer);
    return reinterpret_cast<PIWriteDescriptor>(writer);
}

Writer* LiveWriter(PIWriteDescriptor token, const char* procedure) {
    auto* writer = reinterpret_cast<Writer*>(token);
    if (liveWriters.count(writer)) return writer;
    problems.push_back(std::string(procedure) + " given a token that is not open");
    return nullptr;
}

OSErr PI_CALLBACK PutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32_t value) {
    Writer* writer = LiveWriter(token, "putIntegerProc");
    if (!writer) return kDescriptorNotFound;
    // A key put twice is kept twice; the earlier value is not replaced.
    writer->items.push_back({key, value});
    return noErr;
}

OSErr PI_CALLBACK CloseWrite(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor) {
    Writer* writer = LiveWriter(token, "closeWriteDescriptorProc");
    if (!writer) return kDescriptorNotFound;
    // The receiver owns the new descriptor and disposes of it through disposeProc. Without a place
    // for its address none is made, but the writer is closed all the same.
    if (newDescriptor) {
        *newDescriptor = MakeDescriptor(writer->items);
    } else {
        problems.push_back("closeWriteDescriptorProc given no place for the descriptor");
    }
    liveWriters.erase(writer);
    delete writer;
    return noErr;
}

void PI_CALLBACK DisposeHandle(Handle handle) { DisposeDescriptor(handle); }

ReadDescriptorProcs readProcs = {0, 4, OpenRead, CloseRead, GetKey, GetInteger};
WriteDescriptorProcs writeProcs = {0, 3, OpenWrite, CloseWrite, PutInteger};
HandleProcs handleProcs = {0, 1, DisposeHandle};
PIDescriptorParameters descriptorParameters = {};

}  // namespace

void InstallHostScripting(FilterRecord& record, int16_t playInfo) {
    descriptorParameters = PIDescriptorParameters{};
    descriptorParameters.descriptorParametersVersion = 0;
    descriptorParameters.playInfo = playInfo;
    descriptorParameters.recordInfo = plugInDialogDisplay;
    descriptorParameters.readDescriptorProcs = &readProcs;
    descriptorParameters.writeDescriptorProcs = &writeProcs;
    record.descriptorParameters = &descriptorParameters;
    record.handleProcs = &handleProcs;
}

PIDescriptorHandle MakeDescriptor(const std::vector<DescriptorItem>& items) {
    Descriptor* descriptor = new Descriptor{items};
    liveDescriptors.insert(descriptor);
    return descriptor;
}

const std::vector<DescriptorItem>* DescriptorItems(PIDescriptorHandle handle) {
    // The result points into the descriptor and dangles once that is disposed of.
    Descriptor* descriptor = Live(handle);
    return descriptor ? &descriptor->items : nullptr;
}

void DisposeDescriptor(PIDescriptorHandle handle) {
    Descriptor* descriptor = Live(handle);
    if (!descriptor) {
        problems.push_back("disposeProc given a handle that is not live");
        return;
    }
    liveDescriptors.erase(descriptor);
    delete descriptor;
}

int LiveDescriptorCount() { return int(liveDescriptors.size()); }

const std::vector<std::string>& ScriptingProblems() { return problems; }
