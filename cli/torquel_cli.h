// The torquel program as a function, so its commands run in-process in tests.
#pragma once

#include <ostream>

// Exit codes.
enum : int {
    kExitSuccess = 0,
    kExitFailure = 1,  // the command could not be carried out
    kExitUsage = 2,    // the command line is wrong
};

// Runs `torquel argv[1..]`: results go to `out`, one-line errors (prefixed
// "torquel: ") to `err`. The progress bar is drawn on `err` only when
// `errIsTerminal` and --quiet was not given.
int RunTorquel(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool errIsTerminal = false);
