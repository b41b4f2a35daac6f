// The save-preset dialog: the user types or picks a preset name and chooses
// Save, Delete or Cancel, or exports every stored preset into a registry
// script. Saving and deleting are left to the caller; the export is done
// here.
#pragma once

#include <windows.h>

#include <string>

#include "toolkit/jcontext.h"

// The dialog's window text; it has no caption bar, so nobody sees it, but
// test drivers find the window by it.
constexpr char kSaveDialogTitle[] = "Save User Preset";
constexpr char kExportDialogTitle[] = "Export User Presets. Choose a Filename.";

struct SaveDialogOutcome {
    // Empty: nothing to do (Cancel, Export, or the dialog did not open).
    std::string name;
    bool deleteRequest = false;
};

// Runs the dialog "SAVE" modally over owner, on a surface of its own that
// borrows mainContext's background. startName is the text its name field
// starts with; subkey and recordLength say what the export writes.
SaveDialogOutcome RunSaveDialog(HINSTANCE instance, HWND owner, JContext& mainContext,
                                const std::string& startName, const char* subkey, int recordLength);

// "PresetsExportDir": the folder of the last export, with its trailing
// backslash, under the vendor key.
constexpr char kPresetsExportDirValue[] = "PresetsExportDir";
