#include "model/qt/renewal_after_edit.h"

#include <QApplication>
#include <QTimer>

#include "platform/qt/busy_input.h"

namespace pelmo {

void RenewalAfterEdit::Request(QObject* window) {
    window_ = window;
    if (waiting_) return;
    waiting_ = true;
    // Waited for by the application, not by the window: a window closed meanwhile leaves no
    // renewal waiting for ever.
    QTimer::singleShot(0, qApp, [this] { RunWhenNoDialogIsOpen(); });
}

void RenewalAfterEdit::RunWhenNoDialogIsOpen() {
    // Nor inside a command that lets events run: the window may be the command's own.
    if (window_ && (QApplication::activeModalWidget() || WindowsKeptNow())) {
        QTimer::singleShot(100, qApp, [this] { RunWhenNoDialogIsOpen(); });
        return;
    }
    waiting_ = false;
    if (window_) renew_();
    window_ = nullptr;
}

}  // namespace pelmo
