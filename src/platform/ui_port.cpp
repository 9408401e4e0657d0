#include "platform/ui_port.h"

#include <algorithm>
#include <cstdint>

#include "platform/text1252.h"

namespace pelmo {
namespace {

class SilentUi final : public UserInterface {
public:
    int32_t MsgBox(const std::string&, int32_t style, const std::string&) override {
        return DefaultAnswer(style);
    }
    bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
    void ShowStatusText(const std::string&, int32_t) override {}
    void ShowProgress(bool, int32_t) override {}
    void DoEvents() override {}
    void SetMousePointer(int32_t) override {}
    FileDialogResult FileDialog(const FileDialogRequest&) override { return {}; }
    std::string BrowseForFolder(const std::string&, const std::string&) override { return {}; }
};

SilentUi silentUi;
UserInterface* installed = &silentUi;
int32_t lastPercent = -1;
int32_t progressValue = 0;  // what the indicator shows, 0..100
bool progressShown = false;
std::function<std::string()> readyTextProvider;
std::function<std::string()> projectTitleProvider;
std::function<std::string()> waitingTextProvider;
// The waiting text the status line shows, "" when it shows anything else.
std::string waitingShown;

void ShowIndicator(bool visible) {
    progressQuiet = {};
    progressShown = visible;
    Ui().ShowProgress(visible, progressValue);
}

}  // namespace

ProgressQuietRange progressQuiet;

int32_t DefaultAnswer(int32_t style) {
    static const int32_t answers[6][3] = {
        {vbOK, vbOK, vbOK},      {vbOK, vbCancel, vbCancel}, {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel}, {vbYes, vbNo, vbNo},        {vbRetry, vbCancel, vbCancel},
    };
    int32_t set = style & 7;
    if (set > 5) set = 0;
    int32_t button = (style & 768) >> 8;
    if (button > 2) button = 0;
    return answers[set][button];
}

UserInterface& Ui() {
    return *installed;
}
void InstallUi(UserInterface* ui) {
    installed = ui ? ui : &silentUi;
}

int32_t MsgBox(const std::string& prompt, int32_t style, const std::string& title) {
    return Ui().MsgBox(prompt, style, title);
}
void DoEvents() {
    Ui().DoEvents();
}
void Beep() {
    Ui().Beep();
}

void SetReadyTextProviders(std::function<std::string()> readyText,
                           std::function<std::string()> projectTitle) {
    readyTextProvider = std::move(readyText);
    projectTitleProvider = std::move(projectTitle);
}

void SetWaitingTextProvider(std::function<std::string()> waitingText) {
    waitingTextProvider = std::move(waitingText);
}

void SetStatusText(const std::string& text, int32_t mode) {
    const bool ready = readyTextProvider && EqualsNoCase(text, readyTextProvider());
    const std::string waiting = waitingTextProvider ? waitingTextProvider() : std::string();
    if (ready && !waiting.empty()) {
        waitingShown = waiting;
        Ui().ShowStatusText(waiting, 1);
        return;
    }
    // A mode's starter says its own text: it is what waits, until the mode ends.
    waitingShown = !waiting.empty() && text == waiting ? waiting : std::string();
    const std::string title = projectTitleProvider ? projectTitleProvider() : std::string();
    // A real message hides the indicator; "Ready" and the project title do not.
    if (!text.empty() && !ready && !(projectTitleProvider && EqualsNoCase(text, title))) ShowIndicator(false);
    Ui().ShowStatusText(ready && !title.empty() ? title : text, mode);
}

bool StatusSaysWhatWaits() {
    return !waitingShown.empty();
}

void SayWhatWaits() {
    if (waitingShown.empty() || !readyTextProvider) return;
    if (waitingTextProvider && waitingTextProvider() == waitingShown) return;
    SetStatusText(readyTextProvider(), 0);
}

void SayWhatWaitsNow() {
    if (readyTextProvider) SetStatusText(readyTextProvider(), 0);
}

void SetProgressStep(int32_t count, int32_t total, bool noMessages) {
    // Shown again after a message hid it, at the value it had.
    if (!progressShown) ShowIndicator(true);
    if (total <= 0) return;
    if (count < 0) count = 0;
    // The percentage of the count as passed: a count beyond the total gives more than 100,
    // and only a multiple of 5 moves the indicator, to the clipped count.
    const int64_t percent = int64_t(count) * 100 / total;
    const int32_t passed = count;
    if (count > total) count = total;
    const bool step = percent % 5 == 0 && percent != lastPercent;
    if (step) {
        lastPercent = int32_t(percent);
        progressValue = int32_t(int64_t(count) * 100 / total);
        ShowIndicator(true);
    }
    // Up to the first count whose percentage is the next multiple of 5 not yet shown, the
    // calls change nothing; whatever shows or hides the indicator meanwhile (the events run
    // below included) clears the range.
    int64_t next = (percent + 4) / 5 * 5;
    if (next == lastPercent) next += 5;
    if (progressShown)
        progressQuiet = {total, passed, int32_t(std::min<int64_t>((next * total + 99) / 100, INT32_MAX))};
    if (step && !noMessages) Ui().DoEvents();
}

void SetProgressVisible(bool visible, const std::string& text) {
    if (visible) {
        lastPercent = 0;
        progressValue = 0;
    }
    ShowIndicator(visible);
    // Showing a text would hide the indicator again; with it visible only the text changes.
    if (visible) {
        waitingShown.clear();
        Ui().ShowStatusText(text, 0);
    } else {
        SetStatusText(text, 0);
    }
}

}  // namespace pelmo
