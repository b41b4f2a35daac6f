// The operation's properties: the nine effect settings of the parameter
// table (Preview is the dialog's own switch and stays on), named as
// `torquel render --set` names them in GEGL's form ("LineWidth" is
// "line-width"), with the table's ranges, "Reset All Settings" values,
// labels and hints. Mode is a boolean: false is Mode 0, true Mode 2.
#pragma once

#include <cstdint>
#include <string>

#include "settings/parameters.h"

struct OpProperty {
    int parameter;      // index into kParameters
    std::string name;   // GEGL's property name
    std::string label;  // shown in GIMP's filter dialog
    std::string description;
    bool boolean;       // Mode
    int minimum;
    int maximum;
    int defaultValue;   // for the boolean: 0 (false) or 1
};

constexpr int kOpPropertyCount = kParameterCount - 1;

// The properties in the table's order, Preview left out.
const OpProperty& OpPropertyAt(int i);

// "LineWidth" -> "line-width".
std::string GeglPropertyName(const char* parameterName);

// A property's value as the engine's parameter value, and back: the
// boolean's true is 2.
int32_t ParameterValueOf(const OpProperty& property, int value);
int PropertyValueOf(const OpProperty& property, int32_t parameterValue);

// The ten values an operation with these property values renders with
// (Preview on); `values` holds kOpPropertyCount property values in order.
void RenderValues(const int propertyValues[kOpPropertyCount], int32_t out[kParameterCount]);
