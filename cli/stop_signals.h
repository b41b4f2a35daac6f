// Ctrl-C, SIGTERM and a closed terminal end the program as they always do,
// but first remove the temporary file of every output being written, so a
// stopped run leaves no partial file; finished outputs stay.
#pragma once

#include <string>

// Set up once, first thing in main, before any thread is started: the
// signals are then taken by a thread of their own. Signals the program was
// started with ignored (nohup, a background job) stay ignored.
void RemoveTemporaryFilesWhenStopped();

// For the tests of the above: when TORQUEL_TEST_HOLD_OUTPUT names the file
// `path` writes (by its name alone), says so on standard error and waits
// for a signal, its temporary file written but not renamed.
void HoldOutputForTest(const std::string& path);
