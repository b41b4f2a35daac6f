/*
 * Computes, stores and checks a record's check value and accesses its bit fields, flag and 32-bit
 * integers directly in the caller's buffer. A change to bytes 4..63 must be followed by a fresh
 * check value: UpgradeRecord and SealRecord store it themselves, while WriteRecordBits and
 * SetScriptingInteger leave that to the caller.
 */
#include "settings/preset_record.h"

uint32_t RecordCheckValue(const uint8_t* record, int length) {
    uint32_t v = 0;
    for (int i = 4; i < length; ++i) {
        // Each step copies bit 30 into bit 0 while bit 31 falls out, so this rotates the low 31
        // bits, not the full 32. From v = 0, a first byte of 0x16 gives 0x55 + 0x16 = 0x6B.
        for (int n = 0; n < 11; ++n) v = (v << 1) | ((v >> 30) & 1u);
        v ^= 0x55u;
        v += record[i];
    }
    return v;
}

uint32_t StoredCheckValue(const uint8_t* record) {
    return uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 |
           uint32_t(record[3]) << 24;
}

void StoreCheckValue(uint8_t* record, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[i] = uint8_t(value >> (8 * i));
}

bool RecordIsValid(const uint8_t* record, uint8_t productCode) {
    return StoredCheckValue(record) == RecordCheckValue(record, kRecordLength) &&
           record[4] == productCode;
}

void UpgradeRecord(uint8_t* record) {
    if (record[5] >= 2) return;
    // Bits 110..117 straddle bytes 13 and 14. The value 100 puts 1,0,0,1,1,0 at the top of byte
    // 14, which reads 0x98 when its last two bits are 0.
    WriteRecordBits(record, kMixBitPosition, 8, 100);
    StoreCheckValue(record, RecordCheckValue(record, kRecordLength));
}

void SealRecord(uint8_t* record, bool userFlag, uint8_t productCode, uint8_t formatVersion) {
    // The other seven bits of byte 63 stay. The flag goes in before the check value, which covers
    // it.
    record[63] = uint8_t((record[63] & ~1u) | (userFlag ? 1u : 0u));
    record[4] = productCode;
    record[5] = formatVersion;
    StoreCheckValue(record, RecordCheckValue(record, kRecordLength));
}

bool UserFlag(const uint8_t* record) { return (record[63] & 1u) != 0; }

uint32_t ReadRecordBits(const uint8_t* record, int position, int bits) {
    uint32_t value = 0;
    for (int j = 0; j < bits; ++j, ++position) {
        if (record[position / 8] & (0x80u >> (position % 8))) value |= 1u << j;
    }
    return value;
}

void WriteRecordBits(uint8_t* record, int position, int bits, uint32_t value) {
    for (int j = 0; j < bits; ++j, ++position) {
        const uint8_t mask = uint8_t(0x80u >> (position % 8));
        if ((value >> j) & 1u)
            record[position / 8] |= mask;
        else
            record[position / 8] &= uint8_t(~mask);
    }
}

int32_t ScriptingInteger(const uint8_t* record, int i) {
    const uint8_t* b = record + 4 * i;
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void SetScriptingInteger(uint8_t* record, int i, int32_t value) {
    for (int k = 0; k < 4; ++k) record[4 * i + k] = uint8_t(uint32_t(value) >> (8 * k));
}
