#include "settings/settings_store_io.h"

#include <algorithm>
#include <cstring>

#include "host_interface/plugin_interface.h"

namespace {

constexpr int kScriptingKeyListLength = 32;

// What a run uses when nothing could be loaded: deterministic, so that a
// filter repeated on a fresh machine always gives the same picture.
void FillDefaultRecord(SettingsStore& store) {
    int32_t values[kParameterCount];
    DefaultParameters(values);
    std::memset(store.record, 0, sizeof store.record);
    BuildRecord(store.record, values, /*userFlag=*/false, store.productCode, store.formatVersion);
}

int RecordLength(const SettingsStore& store) {
    return std::clamp(store.recordLength, 0, kRecordBufferSize);
}

// The host's disposeProc, when it offers one.
DisposePIHandleProc HostDisposeProc(const FilterRecord& filterRecord) {
    const HandleProcs* procs = filterRecord.handleProcs;
    if (!procs || !SuiteHas(procs, procs->numHandleProcs, 2, procs->disposeProc)) return nullptr;
    return procs->disposeProc;
}

// The four reading procedures the record needs, or null.
const ReadDescriptorProcs* UsableReadProcs(const PIDescriptorParameters& parameters) {
    const ReadDescriptorProcs* procs = parameters.readDescriptorProcs;
    if (!procs) return nullptr;
    const int16_t count = procs->numReadDescriptorProcs;
    if (!SuiteHas(procs, count, 1, procs->openReadDescriptorProc) ||
        !SuiteHas(procs, count, 2, procs->closeReadDescriptorProc) ||
        !SuiteHas(procs, count, 3, procs->getKeyProc) || !SuiteHas(procs, count, 4, procs->getIntegerProc))
        return nullptr;
    return procs;
}

// The three writing procedures the record needs, or null.
const WriteDescriptorProcs* UsableWriteProcs(const PIDescriptorParameters& parameters) {
    const WriteDescriptorProcs* procs = parameters.writeDescriptorProcs;
    if (!procs) return nullptr;
    const int16_t count = procs->numWriteDescriptorProcs;
    if (!SuiteHas(procs, count, 1, procs->openWriteDescriptorProc) ||
        !SuiteHas(procs, count, 2, procs->closeWriteDescriptorProc) ||
        !SuiteHas(procs, count, 3, procs->putIntegerProc))
        return nullptr;
    return procs;
}

// Reads the sixteen integers of a replayed step; when they form a valid
// record it becomes the candidate and "Last Used". The descriptor is
// consumed either way when the host lets the filter dispose of it; without
// its disposeProc it stays with the host.
void ReadScriptingRecord(SettingsStore& store, SettingsRegistry& registry, FilterRecord& filterRecord,
                         uint8_t* candidate) {
    PIDescriptorParameters& parameters = *filterRecord.descriptorParameters;
    const ReadDescriptorProcs* procs = UsableReadProcs(parameters);
    if (!procs || !parameters.descriptor) return;

    DescriptorKeyID keys[kScriptingKeyListLength + 1];
    for (int k = 0; k < kScriptingKeyListLength; ++k) keys[k] = kScriptingKeyBase + uint32_t(k);
    keys[kScriptingKeyListLength] = 0;
    PIReadDescriptor token = procs->openReadDescriptorProc(parameters.descriptor, keys);
    if (!token) return;

    // Integers fill the slots in the order read, whatever their keys.
    uint8_t scripted[kRecordBufferSize] = {};
    for (int i = 0; i < kScriptingIntegerCount; ++i) {
        DescriptorKeyID key = 0;
        DescType type = 0;
        int32_t flags = 0;
        if (!procs->getKeyProc(token, &key, &type, &flags)) break;
        int32_t value = 0;
        if (procs->getIntegerProc(token, &value) != noErr) break;
        SetScriptingInteger(scripted, i, value);
    }
    if (RecordIsValid(scripted, store.productCode)) {
        UpgradeRecord(scripted);
        registry.WriteBinaryValue(store.subkey, kLastUsedValueName, scripted, RecordLength(store));
        std::memcpy(candidate, scripted, kRecordBufferSize);
    }

    procs->closeReadDescriptorProc(token);
    if (DisposePIHandleProc dispose = HostDisposeProc(filterRecord)) {
        dispose(parameters.descriptor);
        parameters.descriptor = nullptr;
    }
}

}  // namespace

int32_t RegistryValueOp(SettingsRegistry& registry, const char* subkey, int position, char* name,
                        uint8_t* data, int capacity) {
    int fitting = 0;
    for (int index = 0;; ++index) {
        // A value that did not fit may have left part of itself behind.
        if (capacity > 0) std::memset(data, 0, size_t(capacity));
        const int32_t status = registry.ReadValueAt(subkey, index, name, capacity, data, capacity, nullptr);
        if (status == kRegistryMoreData) continue;
        if (status != kRegistryOk) return status;
        if (++fitting == position) return kRegistryOk;
    }
}

void ForEachStoredValue(SettingsRegistry& registry, const char* subkey, int capacity, int limit,
                        const std::function<void(const std::string& name, const uint8_t* data)>& visit) {
    capacity = std::clamp(capacity, 0, kRecordBufferSize);
    char name[kRecordBufferSize];
    uint8_t data[kRecordBufferSize];
    int visited = 0;
    for (int index = 0; visited < limit; ++index) {
        std::memset(name, 0, sizeof name);
        std::memset(data, 0, sizeof data);
        int nameLength = 0;
        const int32_t status = registry.ReadValueAt(subkey, index, name, capacity, data, capacity, &nameLength);
        if (status == kRegistryMoreData) continue;
        if (status != kRegistryOk) return;
        visit(std::string(name, size_t(std::clamp(nameLength, 0, capacity))), data);
        ++visited;
    }
}

bool SelectStoredPreset(SettingsStore& store, SettingsRegistry& registry, PresetMessages& messages,
                        int position) {
    char name[kRecordBufferSize] = {};
    uint8_t data[kRecordBufferSize] = {};
    if (RegistryValueOp(registry, store.subkey, position + 1, name, data, RecordLength(store)) != 0)
        return false;
    if (!RecordIsValid(data, store.productCode)) {
        messages.ShowPresetError(kNotValidPresetText);
        return true;
    }
    UpgradeRecord(data);
    std::memcpy(store.record, data, kRecordBufferSize);
    if (store.run) {
        UnpackRecord(*store.run);
        PushToControls(*store.run);
    }
    return true;
}

void LoadAtStart(SettingsStore& store, SettingsRegistry& registry, PresetMessages& messages) {
    uint8_t candidate[kRecordBufferSize] = {};
    int size = 0;
    // A value longer than a record is not read at all; a shorter one is read
    // into the zeroed buffer and validated like any other.
    if (registry.ReadValue(store.subkey, kLastUsedValueName, candidate, RecordLength(store), &size) !=
        kRegistryOk)
        std::memset(candidate, 0, sizeof candidate);

    FilterRecord* filterRecord = store.filterRecord;
    if (filterRecord && filterRecord->descriptorParameters) {
        if (filterRecord->descriptorParameters->playInfo == plugInDialogDisplay) store.showDialog = 1;
        ReadScriptingRecord(store, registry, *filterRecord, candidate);
    }

    if (RecordIsValid(candidate, store.productCode)) {
        UpgradeRecord(candidate);
        std::memcpy(store.record, candidate, kRecordBufferSize);
    } else {
        FillDefaultRecord(store);
        SelectStoredPreset(store, registry, messages, 0);
    }
    store.renderScale = 1.0f;
}

void SaveAtEnd(SettingsStore& store, SettingsRegistry& registry) {
    FilterRecord* filterRecord = store.filterRecord;
    // The entry point empties inRect only after a successful run.
    if (!filterRecord || filterRecord->inRect.right != 0) return;

    SealRecord(store.record, /*userFlag=*/true, store.productCode, store.formatVersion);
    if (store.subkey[0])
        registry.WriteBinaryValue(store.subkey, kLastUsedValueName, store.record, RecordLength(store));

    PIDescriptorParameters* parameters = filterRecord->descriptorParameters;
    if (!parameters) return;
    const WriteDescriptorProcs* procs = UsableWriteProcs(*parameters);
    if (!procs) return;
    // A descriptor still in place that the filter cannot dispose of is left
    // to the host rather than lost under the new one.
    const DisposePIHandleProc dispose = HostDisposeProc(*filterRecord);
    if (parameters->descriptor && !dispose) return;
    PIWriteDescriptor token = procs->openWriteDescriptorProc();
    if (!token) return;
    for (int i = 0; i < RecordLength(store) / 4; ++i)
        procs->putIntegerProc(token, kScriptingKeyBase + uint32_t(i), ScriptingInteger(store.record, i));
    if (parameters->descriptor) dispose(parameters->descriptor);
    parameters->descriptor = nullptr;
    procs->closeWriteDescriptorProc(token, &parameters->descriptor);
    parameters->recordInfo = plugInDialogDontDisplay;
}
