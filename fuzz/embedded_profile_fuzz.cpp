// The byte-level readers torquel.exe runs on a file before and after the
// platform's decoder: none may read past the input or crash, and what they
// report stays in range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/embedded_profile.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const JpegFacts facts = ReadJpegFacts(data, size);
    FUZZ_CHECK(facts.orientation >= 1 && facts.orientation <= 8);
    FUZZ_CHECK(facts.icc.size() <= size);
    const int orientation = TiffOrientation(data, size);
    FUZZ_CHECK(orientation >= 1 && orientation <= 8);
    uint32_t width = 0, height = 0;
    ReadHeaderSize(data, size, width, height);

    // The profile goes only into a file without one: the file grows, or it
    // keeps the profile it had and is unchanged; either way it carries one
    // then, so a second embed keeps it. A refusal changes nothing.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string file = input;
    const std::string icc(132, '\x11');
    if (!EmbedIccProfile(file, icc)) {
        FUZZ_CHECK(file == input);
        return 0;
    }
    FUZZ_CHECK(file == input || file.size() > size);
    const std::string once = file;
    FUZZ_CHECK(EmbedIccProfile(file, icc));
    FUZZ_CHECK(file == once);
    return 0;
}
