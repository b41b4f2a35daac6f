// The module checker's PE reader over any bytes: every offset is checked
// against the file, so bad input gives an error and never a read outside it.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "lanes/pecheck/pe_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    PeFile pe;
    std::string error;
    if (!ParsePe(bytes, pe, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // The resources are copied out of the file; each fits in it.
    for (const PeResource& resource : pe.resources) FUZZ_CHECK(resource.data.size() <= size);
    FindResource(pe, NumberId(16), NumberId(1));
    FindResource(pe, TextId("PIPL"), NumberId(16000));
    return 0;
}
