// Starts a program and waits for it, with its standard output and error in
// a file, as the Windows tests run the programs they check.
#pragma once

#include <windows.h>

#include <string>

struct ProgramRun {
    DWORD status = 9999;  // the exit code; 9998 when it had to be stopped
    std::string output;   // standard output and error, without carriage returns
    bool Says(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Runs `commandLine` with standard output and error going to `log` (created
// afresh; use a file of its own for each run, since a program that has just
// ended may still hold its log open for a moment) and standard input shared.
// A program still running after `timeoutMs` is stopped.
ProgramRun RunProgram(const std::string& commandLine, const std::string& log, DWORD timeoutMs);
