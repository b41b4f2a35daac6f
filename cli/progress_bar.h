// A one-line progress bar for a terminal, fed by the filter's progress
// reports.
#pragma once

#include <cstdint>
#include <ostream>

class ProgressBar {
public:
    // `passCount` is the number of passes the render runs; each pass reports
    // its own climb towards `total`, starting a little further along than the
    // one before, so a drop of `done` marks the start of the next pass.
    ProgressBar(std::ostream& out, int passCount);

    void Report(int32_t done, int32_t total);
    // Draws the full bar and ends the line; does nothing if nothing was drawn.
    void Finish();

private:
    void Draw(int percent);

    std::ostream& out_;
    int passCount_;
    int pass_ = 0;
    int32_t lastDone_ = -1;
    int shownPercent_ = -1;
};
