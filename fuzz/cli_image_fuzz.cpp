// The renderer's picture and mask loading over any file: a clear error or a
// picture within the limits the rest of the renderer relies on. It goes
// through LoadPicture and LoadMask by name, whatever decodes behind them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/image_io.h"
#include "fuzz/fuzz_check.h"

namespace {

std::string InputPath() {
    static const std::string path = [] {
        char name[] = "/tmp/torquel-image-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        FUZZ_CHECK(fd >= 0);
        close(fd);
        static std::string made = name;
        std::atexit([] { unlink(made.c_str()); });
        return made;
    }();
    return path;
}

void CheckLoaded(const Image& image, bool mask) {
    FUZZ_CHECK(image.width >= 1 && image.width <= kMaxImageSide);
    FUZZ_CHECK(image.height >= 1 && image.height <= kMaxImageSide);
    FUZZ_CHECK(image.pixels != nullptr);
    if (mask) {
        FUZZ_CHECK(image.channels == 1);
    } else {
        FUZZ_CHECK(image.channels == 3 || image.channels == 4);
        std::string error;
        FUZZ_CHECK(CheckPictureSize(image.width, image.height, image.channels, error));
    }
    // Every byte is there: touch the first and the last.
    volatile uint8_t first = image.pixels[0];
    volatile uint8_t last = image.pixels[image.ByteCount() - 1];
    (void)first;
    (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = InputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    Image picture;
    std::string error;
    if (LoadPicture(path, picture, error))
        CheckLoaded(picture, false);
    else
        FUZZ_CHECK(!error.empty());

    Image mask;
    error.clear();
    if (LoadMask(path, mask, error))
        CheckLoaded(mask, true);
    else
        FUZZ_CHECK(!error.empty());
    return 0;
}
