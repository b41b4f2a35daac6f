// Texts the elements compose: hint parts, slider value texts, the
// performance meter, and the packed offsets captions are placed with.
// Portable: no window code.
#pragma once

#include <cstddef>
#include <cstdint>

// At most this many characters of a hint are ever shown.
constexpr int kShownHintLength = 200;

struct TextSpan {
    const char* start;
    int length;
};

// The hint's first half is the text before the first '@' (or all of it),
// within the first 200 characters; its second half is what follows that '@'
// to the end, empty without one. Half 0 (and any other number) is empty.
TextSpan HintPart(const char* hint, int part);

// A packed offset: high half 0x8000 + dx, low half 0x8000 + dy.
struct Offset {
    int32_t dx;
    int32_t dy;
};
Offset DecodeOffsetWord(uint32_t word);

// Number of decimal digits of a non-negative value (1 for 0).
int32_t DecimalDigits(int32_t value);

// The digit count a slider formats its value with: of half the range for a
// centred slider, else of the range, where a range of exactly 100 counts as
// two digits.
int32_t SliderDigits(int32_t range, bool centred);

// "%0.3i" for three digits; otherwise "%0.2i" for negative values and
// " %0.2i" (a leading blank) for others.
void FormatSliderValue(char* out, size_t size, int32_t shown, int32_t digits);

// The meter's text for an elapsed tick count: four digits of the count
// modulo 16384 and a trailing blank.
void FormatMeterText(char* out, size_t size, uint32_t elapsedTicks);

// Copies text into a fixed buffer of capacity characters, always
// terminated; longer text is cut.
void CopyBounded(char* destination, size_t capacity, const char* text);
