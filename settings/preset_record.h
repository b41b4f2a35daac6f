// The 64-byte preset record: the one form in which settings are stored,
// exported, scripted, compared and undone.
//
//   0..3   check value of bytes 4..63 (little-endian)
//   4      product code
//   5      format version (below 2: the earlier format, which had no Mix)
//   6..14  the parameters, packed from bit position 48 (see settings_record.h)
//   15..62 reserved, 0
//   63     bit 0: UserFlag
//
// Everything here is a pure function over bytes; the registry and the host's
// descriptor are thin layers on top.
#pragma once

#include <cstdint>

constexpr int kRecordLength = 64;
// The store and the undo history move records in buffers of this size.
constexpr int kRecordBufferSize = 256;
constexpr uint8_t kProductCode = 0x16;
constexpr uint8_t kFormatVersion = 2;
constexpr int kFirstParameterBit = 48;
constexpr int kMixBitPosition = 110;
constexpr int kScriptingIntegerCount = 16;
// Key of scripting integer i is kScriptingKeyBase + i: 'kk00' ... 'kk0?'.
constexpr uint32_t kScriptingKeyBase = 0x6B6B3030;

// Check value of bytes 4 .. length-1; 0 when length is 4 or less.
uint32_t RecordCheckValue(const uint8_t* record, int length);

uint32_t StoredCheckValue(const uint8_t* record);
void StoreCheckValue(uint8_t* record, uint32_t value);

// Accepted when the stored check value matches bytes 4..63 and byte 4 is the
// product code. Any format version is accepted.
bool RecordIsValid(const uint8_t* record, uint8_t productCode = kProductCode);

// For a record of format version below 2: Mix := 100 and a fresh check value.
// Byte 5 keeps its old value. Records of version 2 or more are left alone.
void UpgradeRecord(uint8_t* record);

// Prepares a record for the registry or the host: product code, format
// version, UserFlag as given, then the check value.
void SealRecord(uint8_t* record, bool userFlag, uint8_t productCode = kProductCode,
                uint8_t formatVersion = kFormatVersion);

bool UserFlag(const uint8_t* record);

// Bit fields at record bit positions: position p is mask 0x80 >> (p % 8) of
// byte p / 8, and a field's least significant bit comes first.
uint32_t ReadRecordBits(const uint8_t* record, int position, int bits);
void WriteRecordBits(uint8_t* record, int position, int bits, uint32_t value);

// Scripting integer i carries bytes 4i..4i+3, least significant byte first.
int32_t ScriptingInteger(const uint8_t* record, int i);
void SetScriptingInteger(uint8_t* record, int i, int32_t value);
