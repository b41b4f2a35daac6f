// Runs a ui script (ui_script.h) against the filter's dialogs while the
// filter runs on this thread. The script's own thread posts input to the
// dialog as the system would deliver a person's; this thread keeps an idle
// timer, which fires only when the dialog's message loop has nothing else
// to do (no render running, no input pending), and watches the dialog's
// queue for the filter's announcements of completed preview renders, which
// it prints as "preview render: N ms".
#pragma once

#include <string>
#include <vector>

#include "testhost/host/ui_script.h"

// Call on the thread that will call the filter, before the run.
void StartUiScript(const std::vector<UiAction>& actions);

// After the run, on the same thread: false with a one-line reason ("line N:
// ...") when an action failed or the script did not reach its end. The
// dialogs were then cancelled, so the filter reported userCanceledErr.
bool FinishUiScript(std::string& error);
