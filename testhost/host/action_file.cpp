#include "testhost/host/action_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

bool ReadActionFile(const std::string& path, int32_t values[kActionIntegerCount],
                    std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read action file '" + path + "'";
        return false;
    }
    std::string line;
    int count = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        const std::string text = line.substr(start);
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (*end || errno || value < INT32_MIN || value > INT32_MAX) {
            error = path + ":" + std::to_string(number) + ": not a signed 32-bit integer: '" + text + "'";
            return false;
        }
        if (count == kActionIntegerCount) {
            error = path + ":" + std::to_string(number) + ": more than sixteen integers";
            return false;
        }
        values[count++] = int32_t(value);
    }
    if (count != kActionIntegerCount) {
        error = path + ": " + std::to_string(count) + " integers, expected sixteen";
        return false;
    }
    return true;
}

bool WriteActionFile(const std::string& path, const int32_t values[kActionIntegerCount],
                     std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write action file '" + path + "'";
        return false;
    }
    for (int i = 0; i < kActionIntegerCount; ++i) std::fprintf(file, "%ld\n", long(values[i]));
    if (std::fclose(file) != 0) {
        error = "cannot write action file '" + path + "'";
        return false;
    }
    return true;
}
