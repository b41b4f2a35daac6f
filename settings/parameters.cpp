#include "settings/parameters.h"

#include <string>

#include "settings/suggest.h"

const ParameterInfo kParameters[kParameterCount] = {
    {Preview, "Preview", "Preview", "Preview", 2, ControlKind::Toggle, false, 0, 2, -1},
    {Sharpness, "Sharpness", "Sharpness", "Sharpness", 8, ControlKind::Slider, false, 0, 100, 10},
    {LineWidth, "LineWidth", "Line Width", "Line Width", 8, ControlKind::Slider, false, 0, 100, 50},
    {Turbulence, "Turbulence", "Turbulence", "Turbulence", 8, ControlKind::Slider, true, 0, 100, 60},
    {Angle, "Angle", "Angle", "Angle", 8, ControlKind::Slider, true, 0, 100, 60},
    {Radius, "Radius", "Radius", "Radius of the Effect", 8, ControlKind::Slider, false, 0, 100, 50},
    {Brightness, "Brightness", "Brightness", "Brightness Correction", 8, ControlKind::Slider, true, 0,
     100, 50},
    {Saturation, "Saturation", "Saturation", "Saturation", 8, ControlKind::Slider, true, 0, 100, 50},
    {Mode, "Mode", "", "Mode", 4, ControlKind::Toggle, false, 0, 2, -1},
    {Mix, "Mix", "Mix", "Mix", 8, ControlKind::Slider, false, 0, 100, 50},
};

const uint8_t ParameterLayout[] = {
    0, 2, 1, 8, 2, 8, 3, 8, 4, 8, 5, 8, 6, 8, 7, 8, 8, 4, 9, 8, 0xFF,
};

void DefaultParameters(int32_t out[kParameterCount]) {
    for (const ParameterInfo& p : kParameters) out[p.index] = p.resetValue;
    out[Preview] = 2;
    out[Mode] = 0;
}

void LimitSliderParameters(int32_t values[kParameterCount]) {
    for (const ParameterInfo& p : kParameters) {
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

int FindParameter(const char* text) {
    const std::string wanted = FoldedName(text);
    if (wanted.empty()) return -1;
    for (const ParameterInfo& p : kParameters) {
        if (wanted == FoldedName(p.name) || (p.label[0] && wanted == FoldedName(p.label))) return p.index;
    }
    return -1;
}
