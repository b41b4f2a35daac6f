#include "settings/parameters.h"

#include <string>

#include "settings/suggest.h"

constexpr ParameterInfo kParameters[kParameterCount] = {
    {Preview, "Preview", "Preview", 'v', "Preview", 2, ControlKind::Toggle, false, 0, 2, -1, false},
    {Sharpness, "Sharpness", "Sharpness", 'h', "Sharpness", 8, ControlKind::Slider, false, 0, 100, 10, true},
    {LineWidth, "LineWidth", "Line Width", 'L', "Line Width", 8, ControlKind::Slider, false, 0, 100, 50, true},
    {Turbulence, "Turbulence", "Turbulence", 'T', "Turbulence", 8, ControlKind::Slider, true, 0, 100, 60, true},
    {Angle, "Angle", "Angle", 'A', "Angle", 8, ControlKind::Slider, true, 0, 100, 60, true},
    {Radius, "Radius", "Radius", 'i', "Radius of the Effect", 8, ControlKind::Slider, false, 0, 100, 50, true},
    {Brightness, "Brightness", "Brightness", 'B', "Brightness Correction", 8, ControlKind::Slider, true, 0,
     100, 50, false},
    {Saturation, "Saturation", "Saturation", 'u', "Saturation", 8, ControlKind::Slider, true, 0, 100, 50,
     false},
    {Mode, "Mode", "", 'd', "Mode", 4, ControlKind::Toggle, false, 0, 2, -1, true},
    {Mix, "Mix", "Mix", 'M', "Mix", 8, ControlKind::Slider, false, 0, 100, 50, false},
};

namespace {

struct LayoutPairs {
    uint8_t pairs[2 * kParameterCount + 1];
};

constexpr LayoutPairs MakeLayout() {
    LayoutPairs layout{};
    for (int i = 0; i < kParameterCount; ++i) {
        layout.pairs[2 * i] = uint8_t(kParameters[i].index);
        layout.pairs[2 * i + 1] = uint8_t(kParameters[i].bits);
    }
    layout.pairs[2 * kParameterCount] = 0xFF;
    return layout;
}

constexpr LayoutPairs kLayout = MakeLayout();

}  // namespace

const uint8_t* const ParameterLayout = kLayout.pairs;

void DefaultParameters(int32_t out[kParameterCount]) {
    for (const ParameterInfo& p : kParameters) out[p.index] = p.resetValue;
    // The loop has just put the toggles' -1 marker into these two, so they need real values.
    out[Preview] = 2;
    out[Mode] = 0;
}

void LimitSliderParameters(int32_t values[kParameterCount]) {
    for (const ParameterInfo& p : kParameters) {
        // Toggles pass through unchanged, even with an odd value.
        if (p.control != ControlKind::Slider) continue;
        if (values[p.index] < p.minimum) values[p.index] = p.minimum;
        if (values[p.index] > p.maximum) values[p.index] = p.maximum;
    }
}

bool ParameterValueAllowed(int index, int32_t value) {
    if (index < 0 || index >= kParameterCount) return false;
    const ParameterInfo& p = kParameters[index];
    if (p.control == ControlKind::Toggle) return value == 0 || value == 2;
    return value >= p.minimum && value <= p.maximum;
}

std::string MnemonicLabel(const ParameterInfo& parameter, char marker) {
    std::string text = parameter.label[0] ? parameter.label : parameter.name;
    const size_t at = text.find(parameter.mnemonic);
    if (at != std::string::npos) text.insert(at, 1, marker);
    return text;
}

int FindParameter(const char* text) {
    const std::string wanted = FoldedName(text);
    if (wanted.empty()) return -1;
    for (const ParameterInfo& p : kParameters) {
        if (wanted == FoldedName(p.name) || (p.label[0] && wanted == FoldedName(p.label))) return p.index;
    }
    return -1;
}
