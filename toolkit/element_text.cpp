/*
 * Composes short element texts and unpacks caption offsets. HintPart returns spans into the
 * caller's string, which must outlive them; the formatting functions write into the caller's
 * buffer.
 */
#include "toolkit/element_text.h"

#include <cstdio>
#include <cstring>

TextSpan HintPart(const char* hint, int part) {
    if (!hint || (part != 1 && part != 2)) return {hint, 0};
    int separator = -1;
    int shown = 0;
    while (shown < kShownHintLength && hint[shown] != '\0') {
        if (separator < 0 && hint[shown] == '@') separator = shown;
        ++shown;
    }
    if (part == 1) return {hint, separator < 0 ? shown : separator};
    if (separator < 0) return {hint + shown, 0};
    const char* second = hint + separator + 1;
    return {second, int(std::strlen(second))};
}

Offset DecodeOffsetWord(uint32_t word) {
    // For example, 0x80057FFE gives dx = 5 and dy = -2.
    return {int32_t(word >> 16) - 0x8000, int32_t(word & 0xFFFF) - 0x8000};
}

int32_t DecimalDigits(int32_t value) {
    int32_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

int32_t SliderDigits(int32_t range, bool centred) {
    if (centred) return DecimalDigits(range / 2);
    // The digit count is a minimum, so a value of 100 still prints in full with two digits.
    return range == 100 ? 2 : DecimalDigits(range);
}

void FormatSliderValue(char* out, size_t size, int32_t shown, int32_t digits) {
    // The leading blank stands where a minus sign would: 5 gives " 05" and -5 gives "-05".
    if (digits == 3)
        std::snprintf(out, size, "%.3i", shown);
    else if (shown < 0)
        std::snprintf(out, size, "%.2i", shown);
    else
        std::snprintf(out, size, " %.2i", shown);
}

void FormatMeterText(char* out, size_t size, uint32_t elapsedTicks) {
    std::snprintf(out, size, "%.4i ", int(elapsedTicks & 0x3FFF));
}

void CopyBounded(char* destination, size_t capacity, const char* text) {
    if (capacity == 0) return;
    size_t n = 0;
    // Stops one short of capacity to leave room for the terminator; null text gives an empty
    // string.
    if (text)
        for (; n + 1 < capacity && text[n] != '\0'; ++n) destination[n] = text[n];
    destination[n] = '\0';
}
