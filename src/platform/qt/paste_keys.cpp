#include "platform/qt/paste_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace pelmo {

namespace {

// Claims the paste keys in the shortcut check that Qt makes before a window shortcut acts.
class PasteKeyClaim : public QObject {
public:
    PasteKeyClaim(QWidget* widget, std::function<bool()> takes) : QObject(widget), takes_(std::move(takes)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Paste)) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isEnabled() || (takes_ && !takes_())) return false;
        key->accept();
        return true;
    }

private:
    std::function<bool()> takes_;
};

}  // namespace

void TakePasteKeys(QWidget* widget, std::function<bool()> takes) {
    new PasteKeyClaim(widget, std::move(takes));
}

}  // namespace pelmo
