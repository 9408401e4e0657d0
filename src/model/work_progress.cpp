/*
 * Shows a long piece of work in the status bar, but only once it has outlasted the delay: the
 * constructor starts the clock, At shows and updates, and the destructor hides what At had shown.
 */
#include "model/work_progress.h"

#include <algorithm>
#include <utility>

#include "platform/end_guard.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

WorkProgress::WorkProgress(std::string text)
    : text_(std::move(text)), start_(std::chrono::steady_clock::now()) {}

WorkProgress::~WorkProgress() {
    if (shown_) AtEnd([] { SetProgressVisible(false, Str(1440)); });
}

std::chrono::milliseconds& WorkProgress::Delay() {
    static std::chrono::milliseconds delay(500);
    return delay;
}

void WorkProgress::At(int64_t done, int64_t total) {
    if (total <= 0) return;
    const int32_t percent = int32_t(std::min<int64_t>(100, done * 100 / total));
    // While nothing is shown lastPercent_ stays -1, so every call gets as far as the clock.
    if (percent == lastPercent_) return;
    if (!shown_) {
        if (std::chrono::steady_clock::now() - start_ < Delay()) return;
        shown_ = true;
        SetProgressVisible(true, text_);
    }
    lastPercent_ = percent;
    SetProgressValue(percent, 100);
}

}  // namespace pelmo
