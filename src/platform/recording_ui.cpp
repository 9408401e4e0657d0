/*
 * Plays the user's part from answers queued beforehand. Each dialog takes the front entry of its
 * own queue, so entries must be queued in the order the calls will come. A cancelled dialog leaves
 * the caller's in-out argument as it was.
 */
#include "platform/recording_ui.h"

#include "platform/text1252.h"

namespace pelmo {

int32_t RecordingUi::MsgBox(const std::string& prompt, int32_t style, const std::string& title) {
    int32_t answer = msgBoxAnswerer ? msgBoxAnswerer(prompt, style) : 0;
    if (answer != 0) {
        // Its own answer; the queue is kept for the others.
    } else if (answer = DefaultAnswer(style); !msgBoxAnswers.empty()) {
        answer = msgBoxAnswers.front();
        msgBoxAnswers.pop_front();
    }
    messages.push_back({prompt, style, title, answer});
    return answer;
}

bool RecordingUi::InputBox(const std::string& prompt, const std::string&, std::string& value) {
    inputPrompts.push_back(prompt);
    inputDefaults.push_back(value);
    // Emptied before any return, so that a cancelled box does not report characters from an
    // earlier one.
    inputOutside_.clear();
    if (inputAnswers.empty()) return false;
    std::string answer = inputAnswers.front();
    inputAnswers.pop_front();
    if (answer == "\x01") return false;
    if (!answer.empty() && answer[0] == '\x02') {
        answer.erase(0, 1);
        // Must come before the conversion, which loses the characters looked for here.
        inputOutside_ = FirstOutsideCp1252(answer);
        answer = Utf8ToCp1252(answer);
    }
    value = answer;
    return true;
}

void RecordingUi::ShowStatusText(const std::string& text, int32_t mode) {
    statusText = text;
    statusMode = mode;
    statusTexts.push_back(text);
}

void RecordingUi::ShowProgress(bool visible, int32_t percent) {
    progressVisible = visible;
    progressPercent = percent;
    // Hiding adds no step, though progressPercent still takes the percent passed with it.
    if (visible) progressSteps.push_back(percent);
}

FileDialogResult RecordingUi::FileDialog(const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    if (fileDialogAnswers.empty()) return {};
    FileDialogResult answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    return answer;
}

std::string RecordingUi::BrowseForFolder(const std::string&, const std::string& initialFolder) {
    folderRequests.push_back(initialFolder);
    if (folderAnswers.empty()) return {};
    std::string answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

bool RecordingUi::ColorDialog(int32_t& color) {
    if (colorAnswers.empty()) return false;
    int32_t answer = colorAnswers.front();
    colorAnswers.pop_front();
    // 0 is a colour (black), so only negative entries can stand for Cancel.
    if (answer < 0) return false;
    color = answer;
    return true;
}

bool RecordingUi::PrinterDialog(PrinterDialogRequest& request) {
    // Copied before the answer is applied, so the record holds the copies the caller asked for,
    // not those chosen.
    printerDialogs.push_back(request);
    if (printerDialogAnswers.empty()) return false;
    int32_t copies = printerDialogAnswers.front();
    printerDialogAnswers.pop_front();
    if (copies <= 0) return false;
    request.copies = copies;
    return true;
}

std::string RecordingUi::AllPrompts() const {
    std::string all;
    for (const auto& m : messages) {
        // Tests the joined text, not the position: empty prompts at the start get no separator.
        if (!all.empty()) all += "\n---\n";
        all += m.prompt;
    }
    return all;
}

// Empties the record lists and counters only. Queued answers, msgBoxAnswerer and the latest
// status, progress and pointer values stay, so answers left over from one step go on into the
// next.
void RecordingUi::Clear() {
    messages.clear();
    inputPrompts.clear();
    inputDefaults.clear();
    fileDialogs.clear();
    statusTexts.clear();
    progressSteps.clear();
    doEventsCount = 0;
    beepCount = 0;
    folderRequests.clear();
    printerDialogs.clear();
}

}  // namespace pelmo
