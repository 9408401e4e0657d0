#pragma once
// Input typed ahead: keys, clicks and closes handed to the window system's own queue, as the
// system queues what a user types while the program is busy. Qt takes them from there when
// an event loop asks for the user's input, with its own rules: a key goes to the window's
// focus at that moment (its shortcuts and mnemonics first, an open menu before the rest), a
// click to the widget under it, a close to the window unless a dialog blocks it.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <utility>

// The window system's entry of the Qt in use (QtGui exports it; its header is not installed).
class QWindowSystemInterface {
public:
    class AsynchronousDelivery;
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                               const QString& text, bool autorep, ushort count);
    template <typename Delivery>
    static bool handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                 Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                 Qt::KeyboardModifiers mods, Qt::MouseEventSource source);
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

namespace pelmo::test {

class TypedAhead : public QObject {
public:
    using Queued = QWindowSystemInterface::AsynchronousDelivery;

    // A key's press and its release, typed into the window that has the keys now.
    static void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QWindow* to = QGuiApplication::focusWindow();
        if (!to)
            if (QWidget* active = QApplication::activeWindow()) to = active->windowHandle();
        if (!to) return;
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<Queued>(to, type, key, mods, text, false, 1);
    }
    // A left click in the middle of the widget, or at a point of it, where it is now.
    static void Click(QWidget* widget) {
        ClickAt(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
    }
    static void ClickAt(QWidget* widget, const QPointF& at) {
        QWindow* window = widget->window()->windowHandle();
        if (!window) return;
        const QPointF local = widget->mapTo(widget->window(), at);
        const QPointF global = widget->mapToGlobal(at);
        QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, Qt::LeftButton,
                                                         Qt::LeftButton, QEvent::MouseButtonPress,
                                                         Qt::NoModifier, Qt::MouseEventNotSynthesized);
        QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                         QEvent::MouseButtonRelease, Qt::NoModifier,
                                                         Qt::MouseEventNotSynthesized);
    }
    // The close the window system sends to the widget's top-level window (its close box, Alt+F4).
    static void CloseBox(QWidget* widget) {
        if (QWindow* window = widget->window()->windowHandle())
            QWindowSystemInterface::handleCloseEvent<Queued>(window);
    }
    // A call the event loop makes when it reaches it, as a timer's (a command chosen).
    static void Queue(std::function<void()> deliver) {
        QCoreApplication::postEvent(Instance(), new Delivery(std::move(deliver)));
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != kDelivery) return QObject::event(e);
        static_cast<Delivery*>(e)->deliver();
        return true;
    }

private:
    static constexpr QEvent::Type kDelivery = QEvent::Type(QEvent::User + 977);
    struct Delivery : QEvent {
        explicit Delivery(std::function<void()> d) : QEvent(kDelivery), deliver(std::move(d)) {}
        std::function<void()> deliver;
    };
    static TypedAhead* Instance() {
        static TypedAhead* instance = new TypedAhead;
        return instance;
    }
};

}  // namespace pelmo::test
