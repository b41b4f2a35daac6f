/*
 * Folds the separate climbs of each pass and picture into one percentage and redraws it on a
 * single line. BeginItem sets the picture, Report works out the position from it, and Draw records
 * what is shown. The shown figure never falls, even when a new pass starts again from a low count.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <string>

namespace {
constexpr int kBarWidth = 40;
}

ProgressBar::ProgressBar(std::ostream& out, int passCount, int itemCount)
    : out_(out), passCount_(passCount < 1 ? 1 : passCount), itemCount_(itemCount < 1 ? 1 : itemCount) {}

void ProgressBar::BeginItem(int index) {
    item_ = index < 0 ? 0 : index >= itemCount_ ? itemCount_ - 1 : index;
    pass_ = 0;
    // With -1 here, the first report of a new picture is not taken for a drop that starts a second
    // pass.
    lastDone_ = -1;
}

void ProgressBar::Report(int32_t done, int32_t total) {
    if (total <= 0) return;
    // The pass stops at the last one, so further drops cannot push the bar into the next picture's
    // share.
    if (done < lastDone_ && pass_ + 1 < passCount_) ++pass_;
    lastDone_ = done;
    const int64_t withinPass = int64_t(done) * 100 / total;
    const int64_t passes = int64_t(passCount_) * itemCount_;
    // With 6 passes, 2 pictures, item 1, pass 3 and 50 within the pass: ((6 + 3) * 100 + 50) / 12
    // gives 79.
    int percent = int(((int64_t(item_) * passCount_ + pass_) * 100 + withinPass) / passes);
    if (percent > 99) percent = 99;  // 100 is kept for Finish
    if (percent > shownPercent_ || !drawn_) Draw(percent > shownPercent_ ? percent : shownPercent_);
}

void ProgressBar::Interrupt() {
    if (!drawn_) return;
    out_ << '\r' << std::string(kBarWidth + 32, ' ') << '\r' << std::flush;
    drawn_ = false;
}

void ProgressBar::Finish() {
    // Tests the percentage and not drawn_, so a bar cleared by Interrupt still ends full.
    if (shownPercent_ < 0) return;
    Draw(100);
    out_ << '\n' << std::flush;
}

void ProgressBar::Draw(int percent) {
    shownPercent_ = percent;
    drawn_ = true;
    const int filled = percent * kBarWidth / 100;
    out_ << "\rrendering ";
    if (itemCount_ > 1) out_ << std::min(item_ + 1, itemCount_) << '/' << itemCount_ << ' ';
    out_ << '[' << std::string(filled, '#') << std::string(kBarWidth - filled, ' ') << "] " << percent << "%"
         << std::flush;
}
