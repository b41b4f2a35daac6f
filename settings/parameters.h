// The ten effect parameters: one table from which the record layout, the
// dialogs' controls, labels and hints, the command-line names and the set
// of settings the direction analysis reads all follow.
#pragma once

#include <cstdint>
#include <string>

enum ParameterIndex : int {
    Preview = 0,
    Sharpness = 1,
    LineWidth = 2,
    Turbulence = 3,
    Angle = 4,
    Radius = 5,
    Brightness = 6,
    Saturation = 7,
    Mode = 8,
    Mix = 9,
};

constexpr int kParameterCount = 10;

enum class ControlKind { Toggle, Slider };

struct ParameterInfo {
    int index;
    const char* name;   // identifier-like name, as the engine knows it
    const char* label;  // the dialog's label; empty for Mode, which has none
    char mnemonic;      // the letter of the label (of the name for Mode) a key reaches the control by
    const char* hint;   // the dialog's hint line
    int bits;           // width of the field in the packed record, fields in table order
    ControlKind control;
    bool centreMark;    // slider with a mark at 50
    int minimum;
    int maximum;
    // "Reset All Settings" value; -1 for the toggles, which reset leaves alone.
    int resetValue;
    // Read by the direction analysis; the others only colour its result,
    // so a change of them keeps the analysis.
    bool feedsAnalysis;
};

extern const ParameterInfo kParameters[kParameterCount];

// Pairs (parameter index, bit count) ended by an index of 255: the table's
// fields in record order.
extern const uint8_t* const ParameterLayout;

// The "Reset All Settings" values with Preview on and Mode 0: the settings
// used when nothing else could be loaded.
void DefaultParameters(int32_t out[kParameterCount]);

// Limits the slider parameters to their ranges, as the dialog's sliders do.
// A stored record can carry up to 255 in an 8-bit field; rendering such a
// value would mix outside the source's range.
void LimitSliderParameters(int32_t values[kParameterCount]);

// The values a front end accepts for parameter `index`: 0..100 for the
// sliders; 0 or 2 for the two toggles, which settle on even values only (odd
// ones exist only while the mouse button is held on them in the dialog).
bool ParameterValueAllowed(int index, int32_t value);

// The label (the name for Mode, which has none) with `marker` before its
// mnemonic letter, as a toolkit that marks mnemonics in the text takes it:
// "S_harpness" for marker '_'.
std::string MnemonicLabel(const ParameterInfo& parameter, char marker);

// Looks a parameter up by its dialog label or name, ignoring case and blanks
// ("line width", "LineWidth"); returns -1 when there is none.
int FindParameter(const char* text);
