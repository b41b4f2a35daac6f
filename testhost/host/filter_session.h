// One filter run as an image editor drives it: Parameters when asked,
// Prepare, Start, Continue while the filter asks for pixels, Finish. The
// record is allocated at its real size with every field an editor fills,
// followed by a canary; every rectangle and plane range the filter asks for
// is checked. The host's side of every call is logged on stdout.
#pragma once

#include <cstdint>
#include <string>

#include "host_interface/plugin_interface.h"
#include "testhost/host/host_document.h"
#include "testhost/host/host_options.h"

struct SessionOutcome {
    int16_t result = 0;          // the filter's last non-zero code, else 0
    bool protocolError = false;  // asked for what the host cannot give, or kept asking
    bool recordDamaged = false;  // wrote past the end of the filter record
    int lastOutPlane = 2;        // last plane the filter wrote (from its Start request)
};

// Runs the filter over `document`, writing its result back into it. Run 1
// is the one chosen from the menu (Parameters with --dialog, the replayed
// descriptor, playInfo); later runs repeat the filter without them, as an
// editor's "repeat last filter" does. `hostWindow` is offered as
// platformData unless the options say none.
SessionOutcome RunFilterSession(FilterEntryPoint entry, const HostOptions& options,
                                HostDocument& document, intptr_t hostWindow, int run);

// Prepares the scripting the first run will see; false when the replayed
// action cannot be read.
bool PrepareScripting(const HostOptions& options, std::string& error);

// After each run: saves the descriptor the first run wrote back when asked
// to and disposes of it. False when the action file could not be written.
bool TakeWrittenDescriptor(const HostOptions& options, int run, std::string& error);

// After the last run: reports handles and descriptors left over or misused.
// False when there were any.
bool CheckHandles();
