#include "platform/qt/busy_input.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

#include "platform/ui_port.h"

namespace pelmo {

namespace {

bool taskFilters = false;
int depth = 0;                  // nested calls of RunEventsHoldingInput
std::size_t pending = 0;        // held events given again but not yet delivered
QPointer<QWidget> modalBefore;  // the dialog the command itself runs in, if any

// One held event: keys go where the focus is when given again; the rest where they aimed.
struct Held {
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
    bool key = false;
};
std::vector<Held> held;

bool IsKey(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

// A widget or window of a dialog the command opened meanwhile: it takes its input.
bool Answering(QObject* watched) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == modalBefore) return false;
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget == modal || modal->isAncestorOf(widget);
    return watched == modal->windowHandle();
}

}  // namespace

bool UserInputEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

namespace {

class InputHold : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (!watched->isWidgetType() && !watched->isWindowType()) {
            // A shortcut or mnemonic reaches its action or button only through a key, held below.
            return type == QEvent::Shortcut && !Answering(watched);
        }
        if (Answering(watched)) return false;
        if (type == QEvent::ShortcutOverride) {
            // The widget takes the key: it comes as a key press, which is held.
            event->accept();
            return true;
        }
        if (type == QEvent::Shortcut) return true;
        // A close the command asks for goes on; the user's (the close box, Alt+F4) waits.
        const bool userClose = type == QEvent::Close && (event->spontaneous() || watched->isWindowType());
        if (!UserInputEvent(type) && !userClose) return false;
        held.push_back({watched, std::unique_ptr<QEvent>(event->clone()), IsKey(type)});
        return true;
    }
};

// Delivers the held events given again, one posted event each, in the order they came.
class Replayer : public QObject {
public:
    static constexpr QEvent::Type kReplay = QEvent::Type(QEvent::User + 731);
    struct Replay : QEvent {
        explicit Replay(Held h) : QEvent(kReplay), what(std::move(h)) {}
        Held what;
    };

protected:
    bool event(QEvent* e) override {
        if (e->type() != kReplay) return QObject::event(e);
        --pending;
        Held& h = static_cast<Replay*>(e)->what;
        QObject* target = h.target.data();
        if (h.key) {
            // Where a typed key goes now: an open menu, the focus, the active window.
            if (QWidget* popup = QApplication::activePopupWidget())
                target = popup;
            else if (QWidget* focus = QApplication::focusWidget())
                target = focus;
            else if (QWindow* window = QGuiApplication::focusWindow())
                target = window;
        }
        // A window closed meanwhile takes nothing.
        if (auto* widget = qobject_cast<QWidget*>(target); widget && !widget->isVisible()) target = nullptr;
        if (auto* window = qobject_cast<QWindow*>(target); window && !window->isVisible()) target = nullptr;
        if (target)
            QCoreApplication::sendEvent(target, h.event.get());
        else if (h.event->type() != QEvent::KeyRelease && h.event->type() != QEvent::MouseMove)
            Beep();  // its window is gone
        return true;
    }
};

InputHold* Hold() {
    static InputHold* hold = new InputHold;
    return hold;
}
Replayer* Replays() {
    static Replayer* replayer = new Replayer;
    return replayer;
}

void GiveHeldAgain() {
    std::vector<Held> given;
    given.swap(held);
    for (Held& h : given) {
        ++pending;
        QCoreApplication::postEvent(Replays(), new Replayer::Replay(std::move(h)));
    }
}

}  // namespace

void RunEventsHoldingInput() {
    if (!qApp) return;
    if (depth++ == 0) {
        modalBefore = QApplication::activeModalWidget();
        qApp->installEventFilter(Hold());
    }
    // Input the window system queues stays queued; the rest the filter holds.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (--depth > 0) return;
    qApp->removeEventFilter(Hold());
    modalBefore = nullptr;
    // Posted now, they reach their windows once the command is back in the event loop (or are
    // held again by its next progress update).
    GiveHeldAgain();
}

void SetTaskFiltersInput(bool filters) {
    taskFilters = filters;
}

bool TaskFiltersInput() {
    return taskFilters;
}

// KEEP-UNUSED: tests read with it that no input stays held once a command has ended.
std::size_t HeldInputCount() {
    return held.size() + pending;
}

}  // namespace pelmo
