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

void DisposeDescriptor(FilterRecord& filterRecord, PIDescriptorHandle descriptor) {
    if (descriptor && filterRecord.handleProcs && filterRecord.handleProcs->disposeProc)
        filterRecord.handleProcs->disposeProc(descriptor);
}

// Reads the sixteen integers of a replayed step; when they form a valid
// record it becomes the candidate and "Last Used". The descriptor is
// consumed either way.
void ReadScriptingRecord(SettingsStore& store, SettingsRegistry& registry, FilterRecord& filterRecord,
                         uint8_t* candidate) {
    PIDescriptorParameters& parameters = *filterRecord.descriptorParameters;
    const ReadDescriptorProcs* procs = parameters.readDescriptorProcs;
    if (!procs || !parameters.descriptor || !procs->openReadDescriptorProc) return;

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
        if (!procs->getKeyProc || !procs->getKeyProc(token, &key, &type, &flags)) break;
        int32_t value = 0;
        if (!procs->getIntegerProc || procs->getIntegerProc(token, &value) != noErr) break;
        SetScriptingInteger(scripted, i, value);
    }
    if (RecordIsValid(scripted, store.productCode)) {
        UpgradeRecord(scripted);
        registry.WriteBinaryValue(store.subkey, kLastUsedValueName, scripted, RecordLength(store));
        std::memcpy(candidate, scripted, kRecordBufferSize);
    }

    if (procs->closeReadDescriptorProc) procs->closeReadDescriptorProc(token);
    DisposeDescriptor(filterRecord, parameters.descriptor);
    parameters.descriptor = nullptr;
}

}  // namespace

int32_t RegistryValueOp(SettingsRegistry& registry, const char* subkey, int position, char* name,
                        uint8_t* data, int capacity) {
    return registry.ReadValueAt(subkey, position - 1, name, capacity, data, capacity);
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
    if (!parameters || !parameters->writeDescriptorProcs) return;
    const WriteDescriptorProcs& procs = *parameters->writeDescriptorProcs;
    if (!procs.openWriteDescriptorProc || !procs.putIntegerProc || !procs.closeWriteDescriptorProc) return;
    PIWriteDescriptor token = procs.openWriteDescriptorProc();
    if (!token) return;
    for (int i = 0; i < RecordLength(store) / 4; ++i)
        procs.putIntegerProc(token, kScriptingKeyBase + uint32_t(i), ScriptingInteger(store.record, i));
    DisposeDescriptor(*filterRecord, parameters->descriptor);
    parameters->descriptor = nullptr;
    procs.closeWriteDescriptorProc(token, &parameters->descriptor);
    parameters->recordInfo = plugInDialogDontDisplay;
}
