// How the plug-in ends when it is asked to stop: SIGTERM, SIGINT (Ctrl-C in
// the terminal that started GIMP sends it to GIMP and its plug-ins), SIGHUP
// and SIGQUIT. libgimp's own handler calls exit(), which runs destructors
// and atexit handlers from a signal handler while the render's threads work
// on; it has hung the plug-in. These handlers do only what is safe there:
//
// - during a render they ask it to stop at its next poll; the procedure
//   then fails with the image untouched, and the plug-in ends
//   as after any run (a second signal ends it at once);
// - while a finished render is written back they let the write-back
//   complete, so the image is never left half changed;
// - at any other time (the dialog, reading the layer) the process ends at
//   once, as libgimp's handler has it end, with status 1.
#pragma once

// Replaces libgimp's handlers of the four signals; call it in the run.
void InstallStopSignals();

// True once a stop signal came during a render or a write-back.
bool StopSignalled();

// While one exists, a stop signal asks the render to stop.
struct StoppableRender {
    StoppableRender();
    ~StoppableRender();
};

// While one exists, a stop signal waits for the write-back to complete.
struct UninterruptedWriteBack {
    UninterruptedWriteBack();
    ~UninterruptedWriteBack();
};
