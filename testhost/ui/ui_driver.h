// Carries out ui-script commands on a started program: its windows are
// found by process, and input goes to them as the messages a person's mouse
// and keyboard produce.
#pragma once

#include <windows.h>

#include <string>

#include "testhost/ui/ui_script.h"

class UiDriver {
public:
    // commandLine: the program and its arguments, quoted as needed.
    explicit UiDriver(std::string commandLine) : commandLine_(std::move(commandLine)) {}
    ~UiDriver();

    bool Start(std::string& error);
    // One command; false with error when it fails.
    bool Run(const UiAction& action, std::string& error);
    // Whether the program has ended, waiting at most milliseconds.
    bool Ended(int milliseconds);
    // Ends the program if it still runs (after a failed script).
    void Stop();

private:
    HWND MainWindow() const;
    HWND ListControl() const;
    // Lets the program work through what it was sent.
    void Settle(int milliseconds = 150) const;
    bool ChoosePreset(const std::string& text, std::string& error);
    bool PickFolder(const std::string& path, std::string& error);
    bool ExpectMessage(const std::string& text, std::string& error);
    bool WaitExit(int milliseconds, std::string& error);
    bool SecondCopyExits(int milliseconds, std::string& error);
    bool Screenshot(const std::string& path, std::string& error);

    std::string commandLine_;
    PROCESS_INFORMATION process_ = {};
    HWND main_ = nullptr;
};
