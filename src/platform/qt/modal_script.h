#pragma once
// Modal dialogs and message boxes are shown through ExecModal, so that a test can answer
// them: an answer queued here is applied to the next modal dialog once it is shown, from a
// timer inside the dialog's own event loop. On a platform without a screen (offscreen,
// minimal) a dialog with no queued answer is answered at once -- a message box by its
// default button, any other dialog by closing it as Cancel -- so that nothing ever waits
// for a person.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmo {

// Shows the dialog modally and returns its result (QDialog::Accepted or Rejected, or the
// result the dialog set).
int ExecModal(QDialog* dialog);

class ModalScript {
public:
    using Answer = std::function<void(QDialog* dialog)>;

    // Answers the next modal dialog with a function of its own.
    static void Push(Answer answer);
    // A message box: presses the button of that answer (vbOK, vbCancel, vbYes ...).
    static void PushMsgBoxAnswer(int32_t answer);
    static void PushAccept();
    static void PushReject();
    // An input box: types the text and presses OK.
    static void PushInputText(const std::string& text);
    // A file or folder dialog: chooses that path and accepts (the window layer applies the
    // file-must-exist rule to it).
    static void PushFileName(const std::string& path);

    static int Pending();
    // Clears the queue (and the answer below).
    static void Clear();
    // The answer of a dialog nothing was queued for on a platform without a screen, in place of
    // its default (a test that walks every window answers each as it comes); unset by Clear.
    static void SetUnscriptedAnswer(Answer answer);
    // Dialogs answered on a platform without a screen because nothing was queued.
    static int UnscriptedCount();
    // The window titles of the latest modal dialogs shown (Windows-1252), for tests.
    static const std::vector<std::string>& Shown();
    static void ClearShown();
    // True on a platform where no person can answer a dialog.
    static bool Unattended();
};

}  // namespace pelmo
