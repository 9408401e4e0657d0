#include "files/save_progress.h"

#include "files/project.h"
#include "platform/end_guard.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

SaveProgress::SaveProgress() : start_(std::chrono::steady_clock::now()) {}

SaveProgress::~SaveProgress() {
    if (shown_) AtEnd([] { SetProgressVisible(false, Str(1440)); });
}

std::chrono::milliseconds& SaveProgress::Delay() {
    static std::chrono::milliseconds delay(500);
    return delay;
}

void SaveProgress::At(int32_t percent, int32_t textId) {
    if (!shown_) {
        if (std::chrono::steady_clock::now() - start_ < Delay()) return;
        shown_ = true;
    }
    // The step's text again (a writer may have said its own meanwhile), and the indicator moved
    // to the step of 5 reached.
    SetProgressVisible(true, Str(textId));
    SetProgressValue(percent - percent % 5, 100, true);
    if (Hooks().letWindowsPaint)
        Hooks().letWindowsPaint();
    else
        DoEvents();
}

}  // namespace pelmo
