// One filter run as an image editor drives it: Parameters when asked,
// Prepare, Start, Continue while the filter asks for pixels, Finish. The
// host's side of every call is logged on stdout.
#pragma once

#include <cstdint>
#include <string>

#include "host_interface/plugin_interface.h"
#include "tools/host/host_document.h"
#include "tools/host/host_options.h"

struct SessionOutcome {
    int16_t result = 0;     // the filter's last non-zero code, else 0
    bool hostError = false;  // the filter asked for something the host cannot give
    int lastOutPlane = 2;   // last plane the filter wrote (from its Start request)
};

// Runs the filter over `document`, writing its result back into it.
// `hostWindow` is offered as platformData unless the options say none.
SessionOutcome RunFilterSession(FilterEntryPoint entry, const HostOptions& options,
                                HostDocument& document, intptr_t hostWindow);

// After the run: saves the descriptor the filter wrote back when asked to,
// disposes of it and reports handles left over or misused. False when the
// action file could not be written.
bool FinishScripting(const HostOptions& options, std::string& error);

// Prepares the scripting the run will see; false when the replayed action
// cannot be read.
bool PrepareScripting(const HostOptions& options, std::string& error);
