// The host's scripting record: whatever keys, integers, failures and suite
// sizes a replayed step brings, loading at start picks a valid record or
// none, disposes of the descriptor exactly once when the host offers its
// disposeProc (else leaves it to the host), and writes "Last Used" only with
// a valid record; what the end of a run writes reads back as the same record.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host_interface/plugin_interface.h"
#include "settings/memory_registry.h"
#include "settings/preset_record.h"
#include "settings/settings_store_io.h"

namespace {

struct Entry {
    DescriptorKeyID key;
    int32_t value;
    bool keyFails;
    bool integerFails;
};

struct Descriptor {
    std::vector<Entry> entries;
    size_t next = 0;
    bool open = false;
};

int disposals = 0;
int closes = 0;
bool openFails = false;

PIReadDescriptor PI_CALLBACK OpenRead(PIDescriptorHandle handle, DescriptorKeyIDArray keys) {
    FUZZ_CHECK(keys != nullptr);
    if (openFails) return nullptr;
    Descriptor* descriptor = static_cast<Descriptor*>(handle);
    FUZZ_CHECK(!descriptor->open);
    descriptor->open = true;
    return reinterpret_cast<PIReadDescriptor>(descriptor);
}
OSErr PI_CALLBACK CloseRead(PIReadDescriptor token) {
    ++closes;
    reinterpret_cast<Descriptor*>(token)->open = false;
    return noErr;
}
Boolean PI_CALLBACK GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags) {
    Descriptor* d = reinterpret_cast<Descriptor*>(token);
    if (d->next >= d->entries.size() || d->entries[d->next].keyFails) return false;
    *key = d->entries[d->next].key;
    *type = 0x6C6F6E67;  // 'long'
    *flags = 0;
    return true;
}
OSErr PI_CALLBACK GetInteger(PIReadDescriptor token, int32_t* value) {
    Descriptor* d = reinterpret_cast<Descriptor*>(token);
    FUZZ_CHECK(d->next < d->entries.size());
    const Entry& e = d->entries[d->next++];
    if (e.integerFails) return -1;
    *value = e.value;
    return noErr;
}
PIWriteDescriptor PI_CALLBACK OpenWrite() { return reinterpret_cast<PIWriteDescriptor>(new Descriptor); }
OSErr PI_CALLBACK PutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32_t value) {
    reinterpret_cast<Descriptor*>(token)->entries.push_back({key, value, false, false});
    return noErr;
}
OSErr PI_CALLBACK CloseWrite(PIWriteDescriptor token, PIDescriptorHandle* handle) {
    *handle = token;
    return noErr;
}
void PI_CALLBACK Dispose(Handle handle) {
    ++disposals;
    delete static_cast<Descriptor*>(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    disposals = closes = 0;
    openFails = input.ConsumeBool();

    MemoryRegistry registry;
    std::vector<uint8_t> lastUsed;
    const bool haveLastUsed = input.ConsumeBool();
    if (haveLastUsed) {
        lastUsed = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 80));
        registry.Put(kSettingsSubkey, kLastUsedValueName, lastUsed);
    }

    auto* replayed = new Descriptor;
    const size_t count = input.ConsumeIntegralInRange<size_t>(0, 40);
    for (size_t i = 0; i < count; ++i) {
        Entry e{};
        e.key = input.ConsumeBool() ? kScriptingKeyBase + uint32_t(i) : input.ConsumeIntegral<uint32_t>();
        e.keyFails = input.ConsumeProbability<float>() < 0.02f;
        e.integerFails = input.ConsumeProbability<float>() < 0.02f;
        e.value = input.ConsumeIntegral<int32_t>();
        replayed->entries.push_back(e);
    }

    // Hosts that offer fewer reading procedures than the record needs, or
    // no disposeProc.
    const int16_t readCount = input.ConsumeIntegralInRange<int16_t>(0, 5);
    const bool hostDisposes = input.ConsumeBool();
    ReadDescriptorProcs readProcs{};
    readProcs.numReadDescriptorProcs = readCount;
    readProcs.openReadDescriptorProc = OpenRead;
    readProcs.closeReadDescriptorProc = CloseRead;
    readProcs.getKeyProc = GetKey;
    readProcs.getIntegerProc = GetInteger;
    WriteDescriptorProcs writeProcs{};
    writeProcs.numWriteDescriptorProcs = 3;
    writeProcs.openWriteDescriptorProc = OpenWrite;
    writeProcs.closeWriteDescriptorProc = CloseWrite;
    writeProcs.putIntegerProc = PutInteger;
    HandleProcs handleProcs{};
    handleProcs.numHandleProcs = hostDisposes ? 2 : 1;
    handleProcs.disposeProc = Dispose;
    PIDescriptorParameters parameters = {0, input.ConsumeIntegral<int16_t>(), 0, replayed,
                                         &writeProcs, &readProcs};
    FilterRecord record{};
    record.handleProcs = &handleProcs;
    record.descriptorParameters = &parameters;
    record.inRect = {0, 0, 30, 40};

    SettingsStore store;
    InitSettingsStore(store, &record, kSettingsSubkey);
    RecordingMessages messages;
    LoadAtStart(store, registry, messages);

    FUZZ_CHECK(RecordIsValid(store.record));
    const bool opened = readCount >= 4 && !openFails;
    FUZZ_CHECK(closes == (opened ? 1 : 0));
    if (opened && hostDisposes) {
        FUZZ_CHECK(parameters.descriptor == nullptr && disposals == 1);
    } else {
        // Never opened, or no way to dispose of it: still the host's.
        FUZZ_CHECK(parameters.descriptor == replayed && disposals == 0);
        Dispose(replayed);
        parameters.descriptor = nullptr;
    }
    if (!opened) FUZZ_CHECK(registry.writes == 0);
    // "Last Used" changes only to a valid record.
    const std::vector<uint8_t>* after = registry.Find(kSettingsSubkey, kLastUsedValueName);
    if (registry.writes > 0) {
        FUZZ_CHECK(after && after->size() == size_t(kRecordLength) && RecordIsValid(after->data()));
    } else if (haveLastUsed) {
        FUZZ_CHECK(after && *after == lastUsed);
    }

    // A successful run hands the record to the host; replayed, it loads as
    // the same record.
    record.inRect = {0, 0, 0, 0};
    SaveAtEnd(store, registry);
    FUZZ_CHECK(parameters.descriptor != nullptr);
    uint8_t saved[kRecordBufferSize];
    std::memcpy(saved, store.record, sizeof saved);

    openFails = false;
    readProcs.numReadDescriptorProcs = 4;
    handleProcs.numHandleProcs = 2;
    MemoryRegistry empty;
    SettingsStore again;
    InitSettingsStore(again, &record, kSettingsSubkey);
    LoadAtStart(again, empty, messages);
    FUZZ_CHECK(parameters.descriptor == nullptr);
    FUZZ_CHECK(std::memcmp(again.record, saved, kRecordLength) == 0);
    return 0;
}
