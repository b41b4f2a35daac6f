/*
 * Changes a full array of parameter values in place for Reset and Random, and turns a displayed
 * preset name into its resource name. RandomSettings seeds the runtime's generator and then draws
 * through RandomInRange.
 */
#include "plugin/dialog/dialog_commands.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Also serves as a bit mask in RandomInRange, which works because 32767 is fifteen one bits.
constexpr int32_t kRandomMaximum = 32767;
constexpr int32_t kLargestRandomResult = 0xFFFFFF;
constexpr int32_t kModeThreshold = 70;

}  // namespace

int32_t RandomInRangeFrom(int32_t x, int32_t lo, int32_t hi) {
    double fraction = double(x) / double(kRandomMaximum);
    if (fraction > 1.0) fraction = 1.0;
    // The cast truncates, so adding 0.4999 rounds: for 0..100, x = 163 gives 0.9973 and so 0,
    // while x = 164 gives 1.0004 and so 1.
    const int32_t result = lo + int32_t(double(hi - lo) * fraction + 0.4999);
    return result > kLargestRandomResult ? 0 : result;
}

int32_t RandomInRange(int32_t lo, int32_t hi) {
    // The Windows runtime's rand() gives 0..32767; others give more bits,
    // of which the same fifteen are taken.
    return RandomInRangeFrom(int32_t(std::rand() & kRandomMaximum), lo, hi);
}

void ResetSliderSettings(int32_t values[kParameterCount]) {
    for (const ParameterInfo& p : kParameters)
        if (p.control == ControlKind::Slider) values[p.index] = p.resetValue;
}

void RandomSettings(int32_t values[kParameterCount], uint32_t tick) {
    std::srand(tick);
    values[Sharpness] = RandomInRange(0, 100);
    values[LineWidth] = RandomInRange(0, 100);
    values[Turbulence] = RandomInRange(0, 100);
    values[Angle] = RandomInRange(0, 100);
    values[Radius] = RandomInRange(40, 100);
    // Integer division makes the choice: 69 / 70 is 0 and 100 / 70 is 1, so Mode is 0 or 2. It
    // must be drawn before Mix, whose range depends on it.
    values[Mode] = 2 * (RandomInRange(0, 100) / kModeThreshold);
    values[Mix] = values[Mode] == 0 ? RandomInRange(75, 100) : RandomInRange(40, 70);
}

std::string PresetResourceName(const char* entryText) {
    std::string name(entryText);
    for (size_t i = 0; i < name.size(); ++i) {
        // The cast matters because toupper is undefined for the negative values a plain char may
        // hold.
        name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
        if (name[i] == ' ' && i + 1 < name.size()) name[i] = '_';
    }
    return name;
}
