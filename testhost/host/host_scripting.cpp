#include "testhost/host/host_scripting.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

struct Descriptor {
    std::vector<DescriptorItem> items;
};

struct Reader {
    Descriptor* descriptor;
    size_t next = 0;
    bool haveKey = false;
};

struct Writer {
    std::vector<DescriptorItem> items;
};

// A handle from newProc: its bytes and how often it is locked.
struct HostHandle {
    std::vector<char> bytes;
    int locks = 0;
};

constexpr DescType kTypeInteger = 0x6C6F6E67;  // 'long'
constexpr OSErr kDescriptorNotFound = -1701;
constexpr int32_t kLargestHandle = 256 << 20;

std::set<Descriptor*> liveDescriptors;
std::set<Reader*> liveReaders;
std::set<Writer*> liveWriters;
std::set<HostHandle*> liveHandles;
std::vector<std::string> problems;

Descriptor* Live(PIDescriptorHandle handle) {
    auto* descriptor = static_cast<Descriptor*>(handle);
    return liveDescriptors.count(descriptor) ? descriptor : nullptr;
}

HostHandle* LiveHandle(Handle handle, const char* procedure) {
    auto* h = static_cast<HostHandle*>(handle);
    if (liveHandles.count(h)) return h;
    problems.push_back(std::string(procedure) + " given a handle that is not live");
    return nullptr;
}

// --- Handles ---

Handle PI_CALLBACK NewHandle(int32_t size) {
    if (size < 0 || size > kLargestHandle) return nullptr;
    auto* h = new HostHandle;
    h->bytes.assign(size_t(size), 0);
    liveHandles.insert(h);
    return h;
}

void PI_CALLBACK DisposeHandle(Handle handle) {
    if (!handle) return;  // disposing of nothing is allowed
    DisposeHostHandle(handle);
}

int32_t PI_CALLBACK GetHandleSize(Handle handle) {
    HostHandle* h = LiveHandle(handle, "getSizeProc");
    return h ? int32_t(h->bytes.size()) : 0;
}

OSErr PI_CALLBACK SetHandleSize(Handle handle, int32_t size) {
    HostHandle* h = LiveHandle(handle, "setSizeProc");
    if (!h) return nilHandleErr;
    if (size < 0 || size > kLargestHandle) return memFullErr;
    if (h->locks) {
        problems.push_back("setSizeProc given a locked handle");
        return memFullErr;
    }
    h->bytes.resize(size_t(size), 0);
    return noErr;
}

Ptr PI_CALLBACK LockHandle(Handle handle, Boolean) {
    HostHandle* h = LiveHandle(handle, "lockProc");
    if (!h) return nullptr;
    ++h->locks;
    return h->bytes.data();
}

void PI_CALLBACK UnlockHandle(Handle handle) {
    HostHandle* h = LiveHandle(handle, "unlockProc");
    if (!h) return;
    if (h->locks == 0) {
        problems.push_back("unlockProc given a handle that is not locked");
        return;
    }
    --h->locks;
}

void PI_CALLBACK RecoverSpace(int32_t) {}

// --- Reading descriptors ---

PIReadDescriptor PI_CALLBACK OpenRead(PIDescriptorHandle handle, DescriptorKeyIDArray) {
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
    if (!reader || reader->next >= reader->descriptor->items.size()) return false;
    if (key) *key = reader->descriptor->items[reader->next].key;
    if (type) *type = kTypeInteger;
    if (flags) *flags = 0;
    reader->haveKey = true;
    return true;
}

// The value under the current key, which every getter consumes.
const DescriptorItem* TakeValue(PIReadDescriptor token, const char* procedure) {
    Reader* reader = LiveReader(token, procedure);
    if (!reader) return nullptr;
    if (!reader->haveKey) {
        problems.push_back(std::string(procedure) + " called without a key");
        return nullptr;
    }
    reader->haveKey = false;
    return &reader->descriptor->items[reader->next++];
}

OSErr PI_CALLBACK GetInteger(PIReadDescriptor token, int32_t* value) {
    const DescriptorItem* item = TakeValue(token, "getIntegerProc");
    if (!item) return kDescriptorNotFound;
    if (value) *value = item->value;
    return noErr;
}

OSErr PI_CALLBACK GetPinnedInteger(PIReadDescriptor token, int32_t min, int32_t max, int32_t* value) {
    const DescriptorItem* item = TakeValue(token, "getPinnedIntegerProc");
    if (!item) return kDescriptorNotFound;
    if (value) *value = std::clamp(item->value, min, max);
    return noErr;
}

// Every item is an integer: the other getters answer that the value has
// another type, after consuming it as a host does.
template <typename... Args>
OSErr PI_CALLBACK WrongType(PIReadDescriptor token, Args...) {
    return TakeValue(token, "a descriptor getter") ? OSErr(-1702) : kDescriptorNotFound;
}

// --- Writing descriptors ---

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
    writer->items.push_back({key, value});
    return noErr;
}

// This host keeps integers only; other values are refused.
template <typename... Args>
OSErr PI_CALLBACK Unsupported(PIWriteDescriptor token, DescriptorKeyID, Args...) {
    return LiveWriter(token, "a descriptor putter") ? OSErr(paramErr) : kDescriptorNotFound;
}

OSErr PI_CALLBACK CloseWrite(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor) {
    Writer* writer = LiveWriter(token, "closeWriteDescriptorProc");
    if (!writer) return kDescriptorNotFound;
    if (newDescriptor) {
        *newDescriptor = MakeDescriptor(writer->items);
    } else {
        problems.push_back("closeWriteDescriptorProc given no place for the descriptor");
    }
    liveWriters.erase(writer);
    delete writer;
    return noErr;
}

// The suites as a full host offers them; copies cut to the counts are
// what the record points at.
const HandleProcs kFullHandleProcs = {
    0, kCurrentHandleProcsCount, NewHandle, DisposeHandle, GetHandleSize, SetHandleSize,
    LockHandle, UnlockHandle, RecoverSpace, DisposeHandle};

const ReadDescriptorProcs kFullReadProcs = {
    0, kCurrentReadDescriptorProcsCount, OpenRead, CloseRead, GetKey, GetInteger,
    WrongType<double*>, WrongType<DescriptorUnitID*, double*>, WrongType<Boolean*>,
    WrongType<Handle*>, WrongType<Handle*>, WrongType<DescriptorEnumID*>,
    WrongType<DescriptorClassID*>, WrongType<void*>, WrongType<DescriptorClassID*, PIDescriptorHandle*>,
    WrongType<uint32_t*>, WrongType<unsigned char*>, GetPinnedInteger,
    WrongType<const double*, const double*, double*>,
    WrongType<const double*, const double*, DescriptorUnitID*, double*>};

const WriteDescriptorProcs kFullWriteProcs = {
    0, kCurrentWriteDescriptorProcsCount, OpenWrite, CloseWrite, PutInteger,
    Unsupported<const double*>, Unsupported<DescriptorUnitID, const double*>, Unsupported<Boolean>,
    Unsupported<Handle>, Unsupported<Handle>, Unsupported<DescriptorEnumTypeID, DescriptorEnumID>,
    Unsupported<DescriptorClassID>, Unsupported<const void*>,
    Unsupported<DescriptorClassID, PIDescriptorHandle>, Unsupported<uint32_t>,
    Unsupported<const unsigned char*>, Unsupported<DescriptorClassID>,
    Unsupported<DescriptorClassID, PIDescriptorHandle*>};

// Keeps the first `count` procedure pointers of a suite (they follow two
// int16 fields, from the first pointer-aligned offset) and nulls the rest.
template <typename Suite>
Suite CutSuite(const Suite& full, int16_t count, int16_t Suite::*countField) {
    Suite suite = full;
    suite.*countField = count;
    auto* pointers = reinterpret_cast<void**>(reinterpret_cast<char*>(&suite) + sizeof(void*));
    const size_t total = (sizeof(Suite) - sizeof(void*)) / sizeof(void*);
    for (size_t i = size_t(std::max<int16_t>(count, 0)); i < total; ++i) pointers[i] = nullptr;
    return suite;
}

HandleProcs handleProcs;
ReadDescriptorProcs readProcs;
WriteDescriptorProcs writeProcs;
PIDescriptorParameters descriptorParameters;

}  // namespace

void InstallHostSuites(FilterRecord& record, const SuiteCounts& counts, bool handles, bool descriptor,
                       int16_t playInfo) {
    handleProcs = CutSuite(kFullHandleProcs, counts.handle, &HandleProcs::numHandleProcs);
    readProcs = CutSuite(kFullReadProcs, counts.read, &ReadDescriptorProcs::numReadDescriptorProcs);
    writeProcs = CutSuite(kFullWriteProcs, counts.write, &WriteDescriptorProcs::numWriteDescriptorProcs);
    descriptorParameters = PIDescriptorParameters{};
    descriptorParameters.playInfo = playInfo;
    descriptorParameters.recordInfo = plugInDialogOptional;
    descriptorParameters.readDescriptorProcs = &readProcs;
    descriptorParameters.writeDescriptorProcs = &writeProcs;
    record.handleProcs = handles ? &handleProcs : nullptr;
    record.descriptorParameters = descriptor ? &descriptorParameters : nullptr;
}

PIDescriptorParameters& HostDescriptorParameters() { return descriptorParameters; }

PIDescriptorHandle MakeDescriptor(const std::vector<DescriptorItem>& items) {
    Descriptor* descriptor = new Descriptor{items};
    liveDescriptors.insert(descriptor);
    return descriptor;
}

const std::vector<DescriptorItem>* DescriptorItems(PIDescriptorHandle handle) {
    Descriptor* descriptor = Live(handle);
    return descriptor ? &descriptor->items : nullptr;
}

void DisposeHostHandle(Handle handle) {
    if (Descriptor* descriptor = Live(handle)) {
        liveDescriptors.erase(descriptor);
        delete descriptor;
        return;
    }
    if (HostHandle* h = LiveHandle(handle, "disposeProc")) {
        liveHandles.erase(h);
        delete h;
    }
}

int LiveDescriptorCount() { return int(liveDescriptors.size()); }

int LiveHandleCount() { return int(liveHandles.size()); }

bool HandleIsLive(Handle handle) { return liveHandles.count(static_cast<HostHandle*>(handle)) != 0; }

const std::vector<std::string>& ScriptingProblems() { return problems; }

void CheckTokensClosed() {
    if (!liveReaders.empty()) problems.push_back(std::to_string(liveReaders.size()) + " read tokens left open");
    if (!liveWriters.empty()) problems.push_back(std::to_string(liveWriters.size()) + " write tokens left open");
    for (Reader* r : liveReaders) delete r;
    for (Writer* w : liveWriters) delete w;
    liveReaders.clear();
    liveWriters.clear();
}
