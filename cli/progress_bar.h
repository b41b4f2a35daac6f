// A one-line progress bar for a terminal, fed by the filter's progress
// reports.
#pragma once

#include <cstdint>
#include <ostream>

class ProgressBar {
public:
    // `passCount` is the number of passes a render runs; each pass reports
    // its own climb towards `total`, starting a little further along than the
    // one before, so a drop of `done` marks the start of the next pass. A
    // batch of `itemCount` pictures shares one bar.
    ProgressBar(std::ostream& out, int passCount, int itemCount = 1);

    // The next reports belong to picture `index` of the batch.
    void BeginItem(int index);
    void Report(int32_t done, int32_t total);
    // Clears the bar's line so that a message can be written on it; the next
    // report draws the bar again.
    void Interrupt();
    // Draws the full bar and ends the line; does nothing if nothing was drawn.
    void Finish();

private:
    void Draw(int percent);

    std::ostream& out_;
    int passCount_;
    int itemCount_;
    int item_ = 0;
    int pass_ = 0;
    int32_t lastDone_ = -1;
    int shownPercent_ = -1;
    bool drawn_ = false;
};
