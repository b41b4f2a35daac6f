// Preset and resource names of any text: the name rule works in place in a
// buffer of the path size, looks at no more than it holds and never makes a
// name longer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "settings/preset_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly as long as the text with its terminator, so a read past the
    // end is caught.
    const size_t length = std::min<size_t>(size, kPresetNameCapacity + 100);
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), data, length);
    text[length] = '\0';
    const size_t before = strnlen(text.get(), kPresetNameCapacity);
    PrettifyPresetName(text.get());
    FUZZ_CHECK(strnlen(text.get(), kPresetNameCapacity) <= before);

    // Without a terminator within reach: the rule stops at its capacity.
    if (size >= kPresetNameCapacity) {
        std::unique_ptr<char[]> full(new char[kPresetNameCapacity]);
        std::memcpy(full.get(), data, kPresetNameCapacity);
        PrettifyPresetName(full.get());
    }

    // The copying form agrees with the in-place one.
    const std::string input(reinterpret_cast<const char*>(data), length);
    const std::string pretty = PrettifyPresetName(input);
    FUZZ_CHECK(pretty == std::string(text.get(), strnlen(text.get(), kPresetNameCapacity)));
    return 0;
}
