// The test host's command line.
#pragma once

#include <string>

struct HostOptions {
    std::string plugin;
    std::string input;
    std::string output;
    bool dialog = false;          // call Parameters first, as a menu choice with "..." does
    std::string mask;             // empty: no selection
    int planes = 3;               // planes the host reports (1..4)
    int filterCase = 0;           // 0: chosen from the planes and the mask
    std::string replay;           // action file offered as the descriptor
    std::string record;           // action file that receives the descriptor written back
    int playInfo = 0;
    int abortAfter = -1;          // -1: never abort
    bool platformData = true;
    bool descriptor = true;       // false: no descriptorParameters at all
    bool cancelDialogs = false;   // answer the filter's own dialogs with Cancel
    int outputFill = 0;           // the byte the output buffer holds before the filter writes
    std::string uiScript;         // drive the dialogs with this script (ui_script.h)
};

// False with a one-line reason for a usage error.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error);

const char* HostUsageText();

// The filter case a host would report for this document.
int EffectiveFilterCase(const HostOptions& options);
