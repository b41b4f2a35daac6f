#include "settings/input_file.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string WhyNotAFileToRead(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status) || fs::is_regular_file(status)) return std::string();
    if (fs::is_directory(status)) return "it is a folder";
    // An open pipe is reached through a link to no path at all
    // ("pipe:[N]" under /proc), a FIFO through a path of its own.
    if (fs::is_fifo(status) && fs::canonical(path, ec).empty()) return std::string();
    return "it is not a regular file";
}
