// Preset records from anywhere (a registry value, an imported script, the
// host's descriptor): validation, the upgrade of older formats and the
// unpacking into the ten values hold for any bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_check.h"
#include "settings/parameters.h"
#include "settings/preset_record.h"
#include "settings/settings_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The check value over exactly the bytes given, at every length a
    // caller may pass.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    RecordCheckValue(exact.get(), int(std::min<size_t>(size, 4096)));

    // The store keeps records in a 256-byte buffer, zeroed past what was read.
    uint8_t record[kRecordBufferSize] = {};
    std::memcpy(record, data, std::min(size, sizeof record));

    const bool valid = RecordIsValid(record);
    FUZZ_CHECK(!valid || record[4] == kProductCode);
    if (valid) {
        const uint8_t version = record[5];
        UpgradeRecord(record);
        FUZZ_CHECK(RecordIsValid(record));
        FUZZ_CHECK(record[5] == version);
    }

    int32_t values[kParameterCount];
    UnpackParameters(record, values);
    for (const ParameterInfo& p : kParameters) {
        FUZZ_CHECK(values[p.index] >= 0);
        FUZZ_CHECK(values[p.index] < (1 << p.bits));
    }
    // Packing the unpacked values gives back the same parameter field.
    uint8_t repacked[kRecordBufferSize];
    std::memcpy(repacked, record, sizeof repacked);
    PackParameters(repacked, values);
    FUZZ_CHECK(std::memcmp(repacked, record, sizeof repacked) == 0);

    // What a render would use stays within the sliders' ranges.
    LimitSliderParameters(values);
    for (const ParameterInfo& p : kParameters) {
        if (p.control != ControlKind::Slider) continue;
        FUZZ_CHECK(values[p.index] >= p.minimum && values[p.index] <= p.maximum);
    }

    // The sixteen scripting integers carry the record unchanged.
    uint8_t scripted[kRecordBufferSize] = {};
    for (int i = 0; i < kScriptingIntegerCount; ++i)
        SetScriptingInteger(scripted, i, ScriptingInteger(record, i));
    FUZZ_CHECK(std::memcmp(scripted, record, kRecordLength) == 0);

    // A sealed copy always validates, whatever it held before.
    SealRecord(record, (size & 1) != 0);
    FUZZ_CHECK(RecordIsValid(record));
    FUZZ_CHECK(UserFlag(record) == ((size & 1) != 0));
    return 0;
}
