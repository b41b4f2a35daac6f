// The main dialog's preset list: the stored records with their prefixes
// ("#" user, ">" other, "?" not valid), the built-in presets by display name
// and "SAVE USER PRESET" last; choosing an entry loads it into the controls
// and the preview.
#pragma once

#include <windows.h>

#include <cstdint>

#include "settings/settings_record.h"

constexpr char kSavePresetEntry[] = "SAVE USER PRESET";
constexpr int kMaxListedRecords = 1000;

// Where the list lives: the dialog window and its module, the run's store
// and the slots kept between fills (the entry last loaded, the list's id).
struct PresetListState {
    HWND dialog = nullptr;
    HINSTANCE instance = nullptr;
    SettingsStore* store = nullptr;
    int32_t listId = 0;
    int32_t currentIndex = 0;
};

// Rebuilds the list. The first fill with a new list id also selects and
// loads "#Last Used", or the first entry when there is none.
void FillPresetList(PresetListState& list, int32_t listId);

// Loads the entry at `position`: a stored record (refused with a message
// box when it does not validate), a built-in preset, or, for the save entry,
// returns the selection to the entry loaded before. Returns 1, or 0 when
// there is nothing to do.
int32_t SelectPreset(PresetListState& list, int32_t position);
