#include "platform/qt/busy_input.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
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

// One held event: keys go to the widget they were typed into; the rest where they aimed.
struct Held {
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
    bool key = false;
    QPointer<QWidget> window;  // a key's window, whose focus takes it when its widget cannot
};
std::vector<Held> held;

bool IsKey(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

// The object, or one it belongs to, is `top`.
bool InsideOf(const QObject* object, const QObject* top) {
    if (!top) return false;
    for (const QObject* o = object; o; o = o->parent())
        if (o == top) return true;
    return false;
}

// A widget or window of a dialog the command opened meanwhile: it takes its input.
bool Answering(QObject* watched) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == modalBefore) return false;
    return InsideOf(watched, modal) || watched == modal->windowHandle();
}

// ---------------------------------------------------------------------------------------
// Windows kept whole

struct KeptScope {
    QPointer<QObject> answering;   // the dialog the loop is for
    QPointer<QWidget> modalFirst;  // the modal widget when the loop began
    bool keepsDeletes = true;      // not a modal dialog's own loop
};
std::vector<KeptScope> keptScopes;
std::vector<QPointer<QObject>> deferredDeletes;

// An object that goes on as usual in the innermost loop: the dialog's it runs, or one opened later.
bool FreeToAct(QObject* object) {
    if (keptScopes.empty()) return true;
    const KeptScope& scope = keptScopes.back();
    if (InsideOf(object, scope.answering)) return true;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == scope.modalFirst) return false;
    return InsideOf(object, modal) || object == modal->windowHandle();
}

// A loop of a command's own runs, the modal dialog's perhaps inside it.
bool KeepsDeletes() {
    for (const KeptScope& scope : keptScopes)
        if (scope.keepsDeletes) return true;
    return false;
}

// Widgets whose own timer gives a command: a mnemonic's delayed click, an auto-repeat.
bool ActsByTimer(QObject* object) {
    return qobject_cast<QAbstractButton*>(object) || qobject_cast<QAbstractSlider*>(object) ||
           qobject_cast<QAbstractSpinBox*>(object);
}

class KeepWhole : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DeferredDelete:
                if (!KeepsDeletes() || FreeToAct(watched)) return false;
                deferredDeletes.emplace_back(watched);
                return true;
            case QEvent::Timer:
                // Not stopped: the timer comes again, and acts once the loops have ended.
                return ActsByTimer(watched) && !FreeToAct(watched);
            default:
                return false;
        }
    }
};

KeepWhole* Keeper() {
    static KeepWhole* keeper = new KeepWhole;
    return keeper;
}

}  // namespace

WindowsKeptWhole::WindowsKeptWhole(QObject* answering) {
    if (!qApp) return;
    if (keptScopes.empty()) qApp->installEventFilter(Keeper());
    keptScopes.push_back({answering, QApplication::activeModalWidget(), answering == nullptr});
}

WindowsKeptWhole::~WindowsKeptWhole() {
    if (!qApp || keptScopes.empty()) return;
    keptScopes.pop_back();
    if (!keptScopes.empty()) return;
    qApp->removeEventFilter(Keeper());
    // Asked again now: they are freed once the handlers have returned to the event loop.
    std::vector<QPointer<QObject>> deferred;
    deferred.swap(deferredDeletes);
    for (const QPointer<QObject>& object : deferred)
        if (object) object->deleteLater();
}

bool WindowsKeptNow() {
    return !keptScopes.empty();
}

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
        if (Answering(watched)) return false;
        if (type == QEvent::Shortcut) {
            // A shortcut or mnemonic the key matched: its action or button takes it at the end.
            held.push_back({watched, std::unique_ptr<QEvent>(event->clone()), false, nullptr});
            return true;
        }
        if (!watched->isWidgetType() && !watched->isWindowType()) return false;
        // A close the command asks for goes on; the user's (the close box, Alt+F4) waits.
        const bool userClose = type == QEvent::Close && (event->spontaneous() || watched->isWindowType());
        if (!UserInputEvent(type) && !userClose) return false;
        Held h{watched, std::unique_ptr<QEvent>(event->clone()), IsKey(type), nullptr};
        if (h.key) {
            // The widget it was typed into: a window's keys go to its focus (an open menu's first).
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                QWidget* popup = QApplication::activePopupWidget();
                QObject* focus = popup ? popup : window->focusObject();
                if (focus) h.target = focus;
            }
            if (auto* widget = qobject_cast<QWidget*>(h.target.data())) h.window = widget->window();
        }
        held.push_back(std::move(h));
        return true;
    }
};

// The widget a held key goes to now: the one it was typed into while it can take keys, else
// the focus of its window, when that is still shown.
QObject* KeyTargetNow(const Held& h) {
    if (auto* widget = qobject_cast<QWidget*>(h.target.data())) {
        if (widget->isVisible() && widget->isEnabled()) return widget;
        if (!h.window || !h.window->isVisible()) return nullptr;
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == h.window ? focus : nullptr;
    }
    return h.target.data();
}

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
        QObject* target = h.key ? KeyTargetNow(h) : h.target.data();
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
    {
        const WindowsKeptWhole kept;
        // The window system's input too, so that each key is held for the widget it was typed into.
        QCoreApplication::processEvents();
    }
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
