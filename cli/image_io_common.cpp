#include "cli/image_io.h"

#include <cctype>

std::string PathExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot in a folder name does not count: "v1.2/render" gives "".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    // A leading dot names a hidden file, not an extension.
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return "";
    std::string extension = path.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool CheckPictureSides(int width, int height, std::string& error) {
    if (width > kMaxImageSide || height > kMaxImageSide) {
        error = "is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; sides of at most " + std::to_string(kMaxImageSide) + " are supported";
        return false;
    }
    return true;
}

bool CheckPictureSize(int width, int height, int channels, std::string& error) {
    if (!CheckPictureSides(width, height, error)) return false;
    // Counted with a filter byte per row, as a PNG encoder holds it.
    if ((int64_t(width) * channels + 1) * height > kMaxPictureBytes) {
        error = "is too large: a " + std::to_string(width) + " x " + std::to_string(height) +
                " picture needs more than " + std::to_string(kMaxPictureBytes / 1000000) +
                " MB of pixels";
        return false;
    }
    return true;
}
