/*
 * Moves parameter values between a packed record, the run's array and the dialog's controls. A
 * layout of (index, width) pairs ending in 0xFF steers the loops; fields lie back to back from
 * kFirstParameterBit, so a field's position is the sum of the widths before it. Packing and
 * unpacking must therefore walk the same layout in the same order.
 */
#include "settings/settings_record.h"

#include <cstring>

// Resets the whole store, so links such as run and controls must be set after this call. The copy
// stops one short of the capacity, leaving a zero byte to end even a shortened subkey.
void InitSettingsStore(SettingsStore& store, FilterRecord* filterRecord, const char* subkey) {
    store = SettingsStore{};
    store.filterRecord = filterRecord;
    std::strncpy(store.subkey, subkey, kSubkeyCapacity - 1);
}

void UnpackRecord(FilterRun& run) {
    SettingsStore& store = *run.store;
    if (!store.layout) return;
    int position = kFirstParameterBit;
    for (int pair = 0; pair < kMaxLayoutPairs && store.layout[2 * pair] != 0xFF; ++pair) {
        const int index = store.layout[2 * pair];
        const int bits = store.layout[2 * pair + 1];
        run.parameters[index] = int32_t(ReadRecordBits(store.record, position, bits));
        position += bits;
    }
}

void PullAndPack(FilterRun& run) {
    SettingsStore& store = *run.store;
    if (!store.controls) {
        UnpackRecord(run);
        return;
    }
    if (!store.layout) return;
    int position = kFirstParameterBit;
    for (int pair = 0; pair < kMaxLayoutPairs && store.layout[2 * pair] != 0xFF; ++pair) {
        const int index = store.layout[2 * pair];
        const int bits = store.layout[2 * pair + 1];
        const int32_t value = store.controls->GetValue(index);
        // The array keeps the control's full value while the record takes only the field's low
        // bits: 300 stays 300 here but packs into 8 bits as 44.
        run.parameters[index] = value;
        WriteRecordBits(store.record, position, bits, uint32_t(value));
        position += bits;
    }
    // Refreshing the header after every field would leave the same record as
    // this: version byte first, so that the check value covers it.
    store.record[5] = store.formatVersion;
    StoreCheckValue(store.record, RecordCheckValue(store.record, kRecordLength));
}

void PushToControls(FilterRun& run) {
    SettingsStore& store = *run.store;
    if (!store.controls || !store.layout) return;
    const int maxPairs = store.recordLength - 6;
    for (int pair = 0; pair < maxPairs && store.layout[2 * pair] != 0xFF; ++pair) {
        const int index = store.layout[2 * pair];
        store.controls->SetValue(index, run.parameters[index]);
    }
}

float PreviewScale(int32_t width, int32_t height) {
    // 1500 by 900 gives 2.5; 300 by 200 gives 0.5, which is raised to 1.
    double scale = (width > height ? width : height) / 600.0;
    if (scale < 1.0) scale = 1.0;
    return float(scale);
}

void BuildRecord(uint8_t* record, const int32_t values[kParameterCount], bool userFlag,
                 uint8_t productCode, uint8_t formatVersion) {
    std::memset(record, 0, kRecordLength);
    PackParameters(record, values);
    // Comes last because the check value covers the packed bytes; packing afterwards would make it
    // stale.
    SealRecord(record, userFlag, productCode, formatVersion);
}

void PackParameters(uint8_t* record, const int32_t values[kParameterCount]) {
    int position = kFirstParameterBit;
    // No pair limit here: only the 0xFF ending ParameterLayout stops the loop.
    for (int pair = 0; ParameterLayout[2 * pair] != 0xFF; ++pair) {
        const int bits = ParameterLayout[2 * pair + 1];
        WriteRecordBits(record, position, bits, uint32_t(values[ParameterLayout[2 * pair]]));
        position += bits;
    }
}

void UnpackParameters(const uint8_t* record, int32_t values[kParameterCount]) {
    int position = kFirstParameterBit;
    for (int pair = 0; ParameterLayout[2 * pair] != 0xFF; ++pair) {
        const int bits = ParameterLayout[2 * pair + 1];
        values[ParameterLayout[2 * pair]] = int32_t(ReadRecordBits(record, position, bits));
        position += bits;
    }
}
