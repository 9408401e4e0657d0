#pragma once
// A user-interface port for reading without a person: every message is kept, every question
// answered with Cancel (or No), an input box cancelled; nothing is shown. The engine reads a
// project under it, and a save reads back what it is about to write.
#include <string>
#include <vector>

#include "platform/regional.h"
#include "platform/ui_port.h"

namespace pelmo {

class HeadlessUi : public UserInterface {
public:
    struct Message {
        std::string text;
        bool question = false;  // the box asked the user to choose
    };
    std::vector<Message> messages;

    int32_t MsgBox(const std::string& prompt, int32_t style, const std::string& title) override;
    bool InputBox(const std::string& prompt, const std::string& title, std::string& value) override;
    void ShowStatusText(const std::string&, int32_t) override {}
    void ShowProgress(bool, int32_t) override {}
    void DoEvents() override {}
    void SetMousePointer(int32_t) override {}
    FileDialogResult FileDialog(const FileDialogRequest&) override { return {}; }
    std::string BrowseForFolder(const std::string&, const std::string&) override { return ""; }
};

// Installed while it lives; the port and the regional symbols before it come back.
class ScopedHeadlessUi : public HeadlessUi {
public:
    ScopedHeadlessUi();
    ~ScopedHeadlessUi() override;
    ScopedHeadlessUi(const ScopedHeadlessUi&) = delete;
    ScopedHeadlessUi& operator=(const ScopedHeadlessUi&) = delete;

private:
    UserInterface* previous_;
    RegionalSymbols regional_;
};

}  // namespace pelmo
