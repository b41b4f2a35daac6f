/*
 * Turns resource-style names into display names in two passes over one buffer. The first
 * lower-cases everything and raises the first character; the second walks left to right, replacing
 * or erasing separators and raising what follows them. The string overload runs the same code on a
 * bounded copy.
 */
#include "settings/preset_names.h"

#include <cstring>

namespace {

// Letters of the Western 8-bit code page: ASCII, the Latin-1 block (less the
// multiplication and division signs) and the few letters in 0x80..0x9F.
bool IsLetter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
    switch (c) {
        case 0x83: case 0x8A: case 0x8C: case 0x8E:
        case 0x9A: case 0x9C: case 0x9E: case 0x9F:
        case 0xAA: case 0xB5: case 0xBA:
            return true;
        default:
            return false;
    }
}

char ToLower(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return char(c + 32);
    // The range stops before 0xDF, the sharp s, which has no capital in this code page.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return char(c + 16);
    // This pair lies outside the fixed offsets used above, so it is mapped by hand, here and in
    // ToUpper.
    if (c == 0x9F) return char(0xFF);
    return ch;
}

char ToUpper(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return char(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char(c - 32);
    if (c == 0x9A || c == 0x9C || c == 0x9E) return char(c - 16);
    if (c == 0xFF) return char(0x9F);
    return ch;
}

}  // namespace

char* PrettifyPresetName(char* text) {
    int length = int(strnlen(text, kPresetNameCapacity));
    // Removing characters pulls the rest of the text (and its terminator,
    // when it lies within reach) forward.
    auto erase = [&](int at, int count) {
        // Moves only the characters after the gap; the terminator is written anew at the shortened
        // length.
        std::memmove(text + at, text + at + count, size_t(length - at - count));
        length -= count;
        text[length] = '\0';
    };

    for (int i = 0; i < length; ++i) text[i] = ToLower(text[i]);
    if (length > 0) text[0] = ToUpper(text[0]);

    // Stops one short of the end so that text[i + 1] is always a character of the text.
    for (int i = 0; i < length - 1; ++i) {
        if (text[i] == '_') {
            if (text[i + 1] == '_') {
                // "A__BC" is "A__bc" by now; dropping both underscores and raising the b gives
                // "ABc".
                erase(i, 2);
                text[i] = ToUpper(text[i]);
            }
            // Also catches a third underscore that has just moved up: "A___B" ends as "A B".
            if (text[i] == '_') text[i] = ' ';
        }
        if (i >= length) break;  // "__" at the very end
        const char c = text[i];
        if (c == ':') {
            erase(i, 1);
        } else if (!IsLetter(static_cast<unsigned char>(c)) && c != '\'' && c != '.' && c != '8') {
            // A blank made from "_" lands here too, which is how "Torsion field" becomes "Torsion
            // Field".
            text[i + 1] = ToUpper(text[i + 1]);
        }
    }
    return text;
}

std::string PrettifyPresetName(const std::string& text) {
    // The extra zeroed byte keeps the text terminated when strncpy fills all 400 characters.
    char buffer[kPresetNameCapacity + 1] = {};
    std::strncpy(buffer, text.c_str(), kPresetNameCapacity);
    PrettifyPresetName(buffer);
    return buffer;
}
