// The main dialog's ten parameter controls: made from the parameter table
// (captions, hints, ranges, the centre mark) and the list of their places
// on the skin below.
#pragma once

#include <windows.h>

#include "settings/parameters.h"

struct JContext;
class JElement;

// The ids the controls report their changes with.
constexpr WPARAM kSliderId = 2000;
constexpr WPARAM kToggleId = 2300;

// Where each control sits, in client pixels at 100 %, by parameter index:
// a slider's groove (left, y) to (right, y); a toggle's picture strip as
// the toolkit's selector takes it.
constexpr RECT kParameterPlaces[kParameterCount] = {
    {808, 560, 10, 10},    // Preview
    {695, 117, 795, 117},  // Sharpness
    {695, 147, 795, 147},  // Line Width
    {695, 207, 795, 207},  // Turbulence
    {695, 237, 795, 237},  // Angle
    {695, 267, 795, 267},  // Radius
    {695, 327, 795, 327},  // Brightness
    {695, 357, 795, 357},  // Saturation
    {659, 225, 759, 225},  // Mode
    {695, 387, 795, 387},  // Mix
};

// Adds the ten controls to `context` in parameter order (the first ten
// elements the dialog registers); controls[i] is parameter i's.
void AddParameterControls(JContext& context, JElement* controls[kParameterCount]);
