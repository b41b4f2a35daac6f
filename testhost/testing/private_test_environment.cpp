// Linked into every Windows test program: gives the program a registry and a
// temporary folder of its own, so that test programs, demos and other runs
// sharing one Wine prefix cannot see or change each other's state.
//
// HKEY_CURRENT_USER becomes HKEY_CURRENT_USER\Software\TorquelTests\NAME.PID
// for this process, and TMP and TEMP name a new folder under the system's
// temporary folder; both are removed when the program ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class PrivateTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char module[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, module, MAX_PATH);
        const std::string name =
            std::filesystem::path(module).stem().string() + "." + std::to_string(GetCurrentProcessId());

        root_ = "Software\\TorquelTests\\" + name;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, root_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &rootKey_, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, rootKey_), ERROR_SUCCESS);

        std::error_code error;
        temp_ = std::filesystem::temp_directory_path(error) / ("torquel-tests-" + name);
        std::filesystem::create_directories(temp_, error);
        ASSERT_FALSE(error) << temp_.string() << ": " << error.message();
        SetEnvironmentVariableA("TMP", temp_.string().c_str());
        SetEnvironmentVariableA("TEMP", temp_.string().c_str());
    }

    void TearDown() override {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (rootKey_) RegCloseKey(rootKey_);
        RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(temp_, ignored);
    }

private:
    std::string root_;
    HKEY rootKey_ = nullptr;
    std::filesystem::path temp_;
};

const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new PrivateTestEnvironment);

}  // namespace
