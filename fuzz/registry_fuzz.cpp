// Registry values of any name and size, as another program or a hand-edited
// import may leave them: loading at start always ends with a valid record,
// the walks over the stored values (the preset list's and the save dialog's,
// through RegistryValueOp) never write past their buffers, and choosing any
// listed value either loads a valid record or reports it and changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "settings/memory_registry.h"
#include "settings/preset_record.h"
#include "settings/settings_store_io.h"

namespace {

// A walk as the list fills do it: positions from 1, stopping at the first
// failure; buffers exactly `capacity` long, so an overrun is caught.
int Walk(MemoryRegistry& registry, int capacity) {
    int listed = 0;
    for (int n = 1; n <= 1000; ++n) {
        std::unique_ptr<char[]> name(new char[size_t(capacity)]);
        std::unique_ptr<uint8_t[]> data(new uint8_t[size_t(capacity)]());
        if (RegistryValueOp(registry, kSettingsSubkey, n, name.get(), data.get(), capacity) != 0) break;
        FUZZ_CHECK(strnlen(name.get(), size_t(capacity)) < size_t(capacity));
        if (capacity >= kRecordLength) RecordIsValid(data.get());
        ++listed;
    }
    return listed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    MemoryRegistry registry;
    const size_t count = input.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < count; ++i) {
        std::string name = input.ConsumeBool() ? std::string(kLastUsedValueName)
                                               : input.ConsumeRandomLengthString(80);
        std::vector<uint8_t> value = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 300));
        // Half the time a sealed record, so that valid values are common.
        if (value.size() >= size_t(kRecordLength) && input.ConsumeBool())
            SealRecord(value.data(), input.ConsumeBool());
        registry.Put(kSettingsSubkey, name, value);
    }
    const std::vector<uint8_t>* lastUsed = registry.Find(kSettingsSubkey, kLastUsedValueName);
    const std::vector<uint8_t> lastUsedBefore = lastUsed ? *lastUsed : std::vector<uint8_t>();
    const bool hadLastUsed = lastUsed != nullptr;

    SettingsStore store;
    InitSettingsStore(store, nullptr, kSettingsSubkey);
    RecordingMessages messages;
    LoadAtStart(store, registry, messages);
    FUZZ_CHECK(RecordIsValid(store.record));
    FUZZ_CHECK(registry.writes == 0);

    const int listed = Walk(registry, kRecordLength);
    Walk(registry, input.ConsumeIntegralInRange<int>(1, kRecordBufferSize));

    for (int position = 0; position <= listed; ++position) {
        uint8_t before[kRecordBufferSize];
        std::memcpy(before, store.record, sizeof before);
        const size_t shown = messages.shown.size();
        const bool stored = SelectStoredPreset(store, registry, messages, position);
        FUZZ_CHECK(stored == (position < listed));
        if (!stored || messages.shown.size() > shown)
            FUZZ_CHECK(std::memcmp(before, store.record, sizeof before) == 0);
        FUZZ_CHECK(RecordIsValid(store.record));
    }
    // Reading never writes.
    FUZZ_CHECK(registry.writes == 0);
    lastUsed = registry.Find(kSettingsSubkey, kLastUsedValueName);
    FUZZ_CHECK((lastUsed != nullptr) == hadLastUsed);
    if (lastUsed) FUZZ_CHECK(*lastUsed == lastUsedBefore);
    return 0;
}
