/*
 * Answers prompts without a person: each is recorded in messages and gets the refusing or
 * cancelling reply where its buttons offer one.
 */
#include "platform/headless_ui.h"

#include "platform/end_guard.h"

namespace pelmo {

int32_t HeadlessUi::MsgBox(const std::string& prompt, int32_t style, const std::string&) {
    messages.push_back({prompt, (style & 7) != vbOKOnly});
    // The low three bits choose the buttons: 36 & 7 is 4, vbYesNo, answered vbNo.
    switch (style & 7) {
        case vbOKCancel:
        case vbYesNoCancel:
        case vbRetryCancel:
            return vbCancel;
        case vbYesNo:
            return vbNo;
        case vbAbortRetryIgnore:
            return vbAbort;
        default:
            return vbOK;
    }
}

bool HeadlessUi::InputBox(const std::string& prompt, const std::string&, std::string&) {
    messages.push_back({prompt, true});
    return false;
}

// The current Ui is saved before this one replaces it, so nested scopes must end in reverse order.
ScopedHeadlessUi::ScopedHeadlessUi() : previous_(&Ui()), regional_(Regional()) {
    InstallUi(this);
}

ScopedHeadlessUi::~ScopedHeadlessUi() {
    InstallUi(previous_);
    AtEnd([this] { SetRegional(regional_); });
}

}  // namespace pelmo
