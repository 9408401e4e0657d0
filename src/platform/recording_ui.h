#pragma once
// A user-interface port for tests and headless runs: records every call and answers
// message boxes, input boxes and dialogs from queued answers (the default button,
// a cancelled input box and a cancelled dialog when the queue is empty).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui_port.h"

namespace pelmo {

class RecordingUi : public UserInterface {
public:
    struct Message {
        std::string prompt;
        int32_t style = 0;
        std::string title;
        int32_t answer = 0;
    };

    int32_t MsgBox(const std::string& prompt, int32_t style, const std::string& title) override;
    bool InputBox(const std::string& prompt, const std::string& title, std::string& value) override;
    std::string InputOutsideCodePage() const override { return inputOutside_; }
    void ShowStatusText(const std::string& text, int32_t mode) override;
    void ShowProgress(bool visible, int32_t percent) override;
    void DoEvents() override { ++doEventsCount; }
    void SetMousePointer(int32_t pointer) override { mousePointer = pointer; }
    FileDialogResult FileDialog(const FileDialogRequest& request) override;
    std::string BrowseForFolder(const std::string& title, const std::string& initialFolder) override;
    void Beep() override { ++beepCount; }
    bool ColorDialog(int32_t& color) override;
    bool PrinterDialog(PrinterDialogRequest& request) override;

    // Script.
    std::deque<int32_t> msgBoxAnswers;
    // When set, asked first: an answer to the message of its own (0 leaves it to the queue).
    std::function<int32_t(const std::string& prompt, int32_t style)> msgBoxAnswerer;
    // An entry "\x01" answers Cancel; one starting with "\x02" is the rest typed as UTF-8
    // (characters without a Windows-1252 form come as "?", as the windows give them).
    std::deque<std::string> inputAnswers;
    std::deque<FileDialogResult> fileDialogAnswers;
    std::deque<std::string> folderAnswers;
    std::deque<int32_t> colorAnswers;          // a negative entry answers Cancel
    std::deque<int32_t> printerDialogAnswers;  // copies chosen; 0 or less answers Cancel

    // Record.
    std::vector<Message> messages;
    std::vector<std::string> inputPrompts;
    std::vector<std::string> inputDefaults;  // the text each input box was offered with
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<std::string> statusTexts;
    std::string statusText;
    int32_t statusMode = 0;
    bool progressVisible = false;
    int32_t progressPercent = 0;
    std::vector<int32_t> progressSteps;
    int doEventsCount = 0;
    int32_t mousePointer = vbDefault;
    int beepCount = 0;
    std::vector<std::string> folderRequests;  // start folders asked for
    std::vector<PrinterDialogRequest> printerDialogs;

private:
    std::string inputOutside_;

public:
    // The prompts of every message box so far, joined by "\n---\n" (for test output).
    std::string AllPrompts() const;
    void Clear();
};

// Installs a RecordingUi for the lifetime of the object.
class ScopedRecordingUi : public RecordingUi {
public:
    ScopedRecordingUi() { InstallUi(this); }
    ~ScopedRecordingUi() override { InstallUi(nullptr); }
    ScopedRecordingUi(const ScopedRecordingUi&) = delete;
    ScopedRecordingUi& operator=(const ScopedRecordingUi&) = delete;
};

}  // namespace pelmo
