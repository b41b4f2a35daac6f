#include <cstdio>
#include <iostream>

#include "cli/stop_signals.h"
#include "cli/torquel_cli.h"

#if defined(_WIN32)
#include <io.h>
#define TORQUEL_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define TORQUEL_ISATTY(f) isatty(fileno(f))
#endif

int main(int argc, char** argv) {
    RemoveTemporaryFilesWhenStopped();
    return RunTorquel(argc, argv, std::cout, std::cerr, TORQUEL_ISATTY(stderr) != 0);
}
