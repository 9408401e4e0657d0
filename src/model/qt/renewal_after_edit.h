#pragma once
// A window that shows input values renews them after an edit made elsewhere once that edit
// is over: after the events of the moment, and not while a modal dialog (the edit's own, or
// one of its questions) is open.
#include <QObject>
#include <QPointer>
#include <functional>

namespace pelmo {

class RenewalAfterEdit {
public:
    explicit RenewalAfterEdit(std::function<void()> renew) : renew_(std::move(renew)) {}
    // Asks for the renewal of the window; the asks made before it runs are one. A window
    // closed meanwhile is not renewed: one opened later was read after the edit.
    void Request(QObject* window);

private:
    void RunWhenNoDialogIsOpen();

    std::function<void()> renew_;
    QPointer<QObject> window_;
    bool waiting_ = false;
};

}  // namespace pelmo
