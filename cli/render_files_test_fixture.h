// Tests of torquel render on files: each test gets a folder of its own under
// the system's temporary folder, empty at the start and removed at the end,
// and runs the command in process on files there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/torquel_cli.h"

class RenderFilesTest : public ::testing::Test {
protected:
    // The folder is named after the prefix and the test.
    explicit RenderFilesTest(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() / (folderPrefix_ + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // torquel render with the arguments and --quiet; its exit code, and
    // what it wrote to standard error in *err.
    int Render(std::vector<std::string> args, std::string* err = nullptr) const {
        std::vector<const char*> argv{"torquel", "render"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back("--quiet");
        std::ostringstream out, errors;
        const int code = RunTorquel(int(argv.size()), argv.data(), out, errors);
        if (err) *err = errors.str();
        return code;
    }

    std::filesystem::path dir_;

private:
    std::string folderPrefix_;
};
