// The objects of one filter run and the conversions between the three forms
// of the parameters: the dialog's controls, the FilterRun's array and the
// packed PresetRecord held by the SettingsStore.
#pragma once

#include <cstdint>

#include "settings/parameters.h"
#include "settings/preset_record.h"

struct FilterRecord;
struct FilterRun;
struct RenderContext;

// How the record code reaches the dialog's controls without knowing about
// windows: element i of the dialog's table owns parameter i.
class ParameterControls {
public:
    virtual ~ParameterControls() = default;
    virtual int32_t GetValue(int element) = 0;
    // The control clamps the value to its own range.
    virtual void SetValue(int element, int32_t value) = 0;
};

// How the render driver reaches the main dialog while it is open, without
// knowing about windows: the dialog implements this and links it into the
// store.
class DialogRenderer {
public:
    virtual ~DialogRenderer() = default;
    // The dialog has its preview pane: RenderEffect then takes the preview
    // path, RenderPreview, rather than the final one.
    virtual bool HasPreviewPane() const = 0;
    // The preview path; returns 0.
    virtual int16_t RenderPreview(FilterRun& run) = 0;
};

constexpr int kParameterArraySize = 150;
constexpr int kMaxLayoutPairs = 150;
constexpr int kSubkeyCapacity = 128;
// Slot 0 of the undo history is never used; 1..199 are.
constexpr int kHistorySlots = 200;
constexpr char kSettingsSubkey[] = "Software\\Velmora\\torquel";

struct SettingsStore {
    const uint8_t* layout = ParameterLayout;  // null: the conversions do nothing
    uint8_t record[kRecordBufferSize] = {};
    FilterRun* run = nullptr;
    // Non-null exactly while the main dialog exists.
    DialogRenderer* dialog = nullptr;
    // The dialog's controls, while its element host exists.
    ParameterControls* controls = nullptr;
    FilterRecord* filterRecord = nullptr;
    int32_t planes = 0;
    char subkey[kSubkeyCapacity] = {};
    uint8_t productCode = kProductCode;
    uint8_t formatVersion = kFormatVersion;
    float renderScale = 1.0f;
    int32_t showDialog = 0;
    int32_t recordLength = kRecordLength;
};

// Sets the members as a new run starts, without loading anything.
void InitSettingsStore(SettingsStore& store, FilterRecord* filterRecord, const char* subkey);

struct FilterRun {
    int32_t parameters[kParameterArraySize] = {};
    SettingsStore* store = nullptr;

    // Render driver state. The context holds the tables, the kernel, the
    // work buffers and what the passes keep between renders; the caller
    // owns it. forDialog: the run renders for the main dialog (32
    // directions, merged rings, the Preview switch honoured). passCount is
    // the engine's kPassCount.
    RenderContext* context = nullptr;
    bool forDialog = false;
    int32_t passCount = 6;
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    const uint8_t* mask = nullptr;
    int32_t bytesPerPixel = 3;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sourceStride = 0;
    int32_t destinationStride = 0;
    int32_t maskStride = 0;
    float renderScale = 1.0f;
    int32_t currentPass = 0;
    int32_t currentRow = 0;
    int32_t currentColumn = 0;
    // The record of the last completed preview render; 0xFF at creation so
    // that the first comparison always differs.
    uint8_t lastRenderedRecord[kRecordBufferSize];

    // Undo history: the slot matching the current settings, the highest
    // slot redo may reach, and whole record buffers per slot.
    int32_t historyPosition = 0;
    int32_t historyTop = 0;
    uint8_t history[kHistorySlots][kRecordBufferSize] = {};

    FilterRun() {
        for (uint8_t& b : lastRenderedRecord) b = 0xFF;
    }
};

// Record to array: parameters 0..9 from the store's record.
void UnpackRecord(FilterRun& run);
// Controls to array to record, refreshing the check value and format
// version; without controls, exactly UnpackRecord.
void PullAndPack(FilterRun& run);
// Array to controls; nothing without controls. Does not redraw.
void PushToControls(FilterRun& run);

// The effect's sizes in a final render are enlarged by this factor, so that
// the dialog's preview of at most 600 pixels looks like the result:
// max(width, height) / 600, at least 1. Every front end must compute it the
// same way for their renders to agree byte for byte.
float PreviewScale(int32_t width, int32_t height);

// A whole sealed record holding the ten values: zero bytes, the packed
// parameters, then SealRecord's header and check value.
void BuildRecord(uint8_t* record, const int32_t values[kParameterCount], bool userFlag,
                 uint8_t productCode = kProductCode, uint8_t formatVersion = kFormatVersion);

// Packs ten values into a record's parameter field (bits 48..117) by the
// standard layout. Header bytes are left to SealRecord.
void PackParameters(uint8_t* record, const int32_t values[kParameterCount]);
void UnpackParameters(const uint8_t* record, int32_t values[kParameterCount]);
