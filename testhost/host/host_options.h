// The test host's command line.
#pragma once

#include <string>

#include "testhost/host/host_scripting.h"

struct HostOptions {
    std::string plugin;
    std::string input;
    std::string output;
    bool dialog = false;          // call Parameters first, as a menu choice with "..." does
    std::string mask;             // empty: no selection
    int planes = 3;               // planes the host reports (1..4)
    int depth = 8;                // bits a sample of the document: 8, or 16 (0..32768)
    bool depthField = true;       // false: the record's depth is left 0, as older hosts do
    int filterCase = 0;           // 0: chosen from the planes and the mask
    std::string replay;           // action file offered as the descriptor
    std::string record;           // action file that receives the descriptor written back
    int playInfo = 0;
    int abortAfter = -1;          // -1: never abort
    bool platformData = true;
    bool window = true;           // false: platformData with hwnd 0
    bool closedWindow = false;    // platformData names a window destroyed before the run
    bool descriptor = true;       // false: no descriptorParameters at all
    bool handleProcs = true;      // false: no handleProcs at all
    SuiteCounts suites;           // procedures offered in each suite
    bool cancelDialogs = false;   // answer the filter's own dialogs with Cancel
    bool finish = true;           // false: never call Finish, as some hosts do
    int rowPadding = 0;           // extra bytes at the end of each row
    int runs = 1;                 // runs in one process; runs 2.. repeat the filter
    bool workerThread = false;    // drive every run from a thread of its own
    std::string registryRoot;     // non-empty: the filter's HKEY_CURRENT_USER is this subkey of it
    int outputFill = -1;          // the byte the output buffer holds before the filter writes;
                                  // -1: the layer's pixels, as an editor hands them
    std::string uiScript;         // drive the dialogs with this script (ui_script.h)
};

// False with a one-line reason for a usage error.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error);

const char* HostUsageText();

// The filter case a host would report for this document.
int EffectiveFilterCase(const HostOptions& options);
