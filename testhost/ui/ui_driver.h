// Carries out ui-script commands on a started program: its windows are
// found by process, and input goes to them as the messages a person's mouse
// and keyboard produce. The shared verbs are the executor's
// (ui_executor.h); this driver adds the program's own.
#pragma once

#include <windows.h>

#include <string>

#include "testhost/ui/ui_executor.h"

class UiDriver : private UiTarget {
public:
    // commandLine: the program and its arguments, quoted as needed.
    explicit UiDriver(std::string commandLine) : commandLine_(std::move(commandLine)) {}
    ~UiDriver() override;

    bool Start(std::string& error);
    // One command; throws UiFailure when it fails.
    void Run(const UiAction& action);
    // Whether the program has ended, waiting at most milliseconds.
    bool Ended(int milliseconds);
    // Ends the program if it still runs (after a failed script).
    void Stop();

private:
    // What the shared verbs need.
    void WaitReady(int timeoutMs) override;
    HWND Window() override;
    HWND KeyWindow() override;
    HWND TextWindow() override;
    HWND List() override;
    void Click(int x, int y, bool right) override;
    DWORD Process() override { return process_.dwProcessId; }
    // Lets the program work through what it was sent.
    void Settle(int milliseconds = 150) override;

    void PickFolder(const std::string& path);
    void WaitExit(int milliseconds);
    void SecondCopyExits(int milliseconds);

    std::string commandLine_;
    PROCESS_INFORMATION process_ = {};
    HWND main_ = nullptr;
};
