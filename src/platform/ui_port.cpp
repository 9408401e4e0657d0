#include "platform/ui_port.h"

#include "platform/text1252.h"

namespace pelmo {
namespace {

class SilentUi final : public UserInterface {
public:
    int32_t MsgBox(const std::string&, int32_t style, const std::string&) override { return DefaultAnswer(style); }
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
std::function<std::string()> readyTextProvider;
std::function<std::string()> projectTitleProvider;

}  // namespace

int32_t DefaultAnswer(int32_t style) {
    static const int32_t answers[6][3] = {
        {vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel},  {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel},     {vbYes, vbNo, vbNo},         {vbRetry, vbCancel, vbCancel},
    };
    int32_t set = style & 7;
    if (set > 5) set = 0;
    int32_t button = (style & 768) >> 8;
    if (button > 2) button = 0;
    return answers[set][button];
}

UserInterface& Ui() { return *installed; }
void InstallUi(UserInterface* ui) { installed = ui ? ui : &silentUi; }

int32_t MsgBox(const std::string& prompt, int32_t style, const std::string& title) {
    return Ui().MsgBox(prompt, style, title);
}
void DoEvents() { Ui().DoEvents(); }
void Beep() { Ui().Beep(); }

void SetReadyTextProviders(std::function<std::string()> readyText, std::function<std::string()> projectTitle) {
    readyTextProvider = std::move(readyText);
    projectTitleProvider = std::move(projectTitle);
}

void SetStatusText(const std::string& text, int32_t mode) {
    if (readyTextProvider && projectTitleProvider && EqualsNoCase(text, readyTextProvider())) {
        std::string title = projectTitleProvider();
        Ui().ShowStatusText(title.empty() ? text : title, mode);
        return;
    }
    if (!text.empty()) Ui().ShowProgress(false, lastPercent < 0 ? 0 : lastPercent);
    Ui().ShowStatusText(text, mode);
}

void SetProgressValue(int32_t count, int32_t total, bool noMessages) {
    if (total <= 0) return;
    if (count > total) count = total;
    if (count < 0) count = 0;
    int32_t percent = int32_t(int64_t(count) * 100 / total);
    if (percent % 5 != 0 || percent == lastPercent) return;
    lastPercent = percent;
    Ui().ShowProgress(true, percent);
    if (!noMessages) Ui().DoEvents();
}

void SetProgressVisible(bool visible, const std::string& text) {
    if (visible) lastPercent = 0;
    Ui().ShowProgress(visible, visible ? 0 : (lastPercent < 0 ? 0 : lastPercent));
    // Showing a text would hide the indicator again; with it visible only the text changes.
    if (visible) Ui().ShowStatusText(text, 0);
    else SetStatusText(text, 0);
}

}  // namespace pelmo
