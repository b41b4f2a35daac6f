#include "cli/progress_bar.h"

#include <string>

namespace {
constexpr int kBarWidth = 40;
}

ProgressBar::ProgressBar(std::ostream& out, int passCount)
    : out_(out), passCount_(passCount < 1 ? 1 : passCount) {}

void ProgressBar::Report(int32_t done, int32_t total) {
    if (total <= 0) return;
    if (done < lastDone_ && pass_ + 1 < passCount_) ++pass_;
    lastDone_ = done;
    const int64_t withinPass = int64_t(done) * 100 / total;
    int percent = int((pass_ * 100 + withinPass) / passCount_);
    if (percent > 99) percent = 99;  // 100 is kept for Finish
    if (percent > shownPercent_) Draw(percent);
}

void ProgressBar::Finish() {
    if (shownPercent_ < 0) return;
    Draw(100);
    out_ << '\n' << std::flush;
}

void ProgressBar::Draw(int percent) {
    shownPercent_ = percent;
    const int filled = percent * kBarWidth / 100;
    out_ << "\rrendering [" << std::string(filled, '#') << std::string(kBarWidth - filled, ' ')
         << "] " << percent << "%" << std::flush;
}
