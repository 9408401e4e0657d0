// A progress update (DoEvents of the Qt port) while a command works: every kind of the user's
// input that reaches the program -- keys, a click, a shortcut, a close box -- and the
// events that are not input (a timer, a repaint). The judge: no input acts while the update
// runs; once the command is back in the event loop each acts as it would have, in the order
// given; the rest runs at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/busy_input.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "support/typed_ahead.h"

namespace pelmo {
namespace {

struct Window {
    std::unique_ptr<QWidget> top = std::make_unique<QWidget>();
    QLineEdit* box = new QLineEdit(top.get());
    QPushButton* button = new QPushButton("&Go", top.get());
    int clicks = 0, shortcuts = 0;
    Window() {
        auto* layout = new QVBoxLayout(top.get());
        layout->addWidget(box);
        layout->addWidget(button);
        auto* action = new QAction(top.get());
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        top->addAction(action);
        QObject::connect(action, &QAction::triggered, [this] { ++shortcuts; });
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        top->resize(200, 100);
        top->show();
        QApplication::setActiveWindow(top.get());
        box->setFocus();
        QCoreApplication::processEvents();
    }
};

void PostKey(QWidget* to, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

void PostClick(QWidget* on) {
    const QPointF middle(on->width() / 2.0, on->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            on, new QMouseEvent(type, middle, on->mapToGlobal(middle), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
}

TEST(BusyInputTest, InputGivenWhileACommandWorksActsOnceItHasEndedAndTheRestRunsAtOnce) {
    ScopedQtUi ui;
    struct Kind {
        const char* name;
        std::function<void(Window&)> give;
        std::function<bool(const Window&)> acted;
    };
    const std::vector<Kind> kinds = {
        {"keys typed", [](Window& w) { PostKey(w.box, Qt::Key_A, Qt::NoModifier, "a"); },
         [](const Window& w) { return w.box->text() == "a"; }},
        {"a click", [](Window& w) { PostClick(w.button); }, [](const Window& w) { return w.clicks == 1; }},
        {"a shortcut (Ctrl+K)", [](Window& w) { PostKey(w.box, Qt::Key_K, Qt::ControlModifier, "\x0b"); },
         [](const Window& w) { return w.shortcuts == 1; }},
        {"the close box",
         [](Window& w) { QCoreApplication::postEvent(w.top->windowHandle(), new QCloseEvent); },
         [](const Window& w) { return !w.top->isVisible(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Window w;
        bool timed = false;
        QTimer::singleShot(0, [&timed] { timed = true; });
        kind.give(w);
        // The command's progress update: the timer runs, the input waits.
        ui.DoEvents();
        EXPECT_TRUE(timed);
        EXPECT_FALSE(kind.acted(w));
        ui.DoEvents();
        EXPECT_FALSE(kind.acted(w));
        EXPECT_GT(HeldInputCount(), 0u);
        // Back in the event loop.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        EXPECT_TRUE(kind.acted(w));
        EXPECT_EQ(HeldInputCount(), 0u);
    }
}

TEST(BusyInputTest, KeysHeldGoToTheWidgetTheyWereTypedIntoAndInTheirOrder) {
    ScopedQtUi ui;
    Window w;
    auto* other = new QLineEdit(w.top.get());
    other->show();
    auto* gone = new QLineEdit(w.top.get());
    gone->show();
    for (char c : std::string("abc"))
        PostKey(w.box, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    // Typed through the window system into the focus of the window.
    gone->setFocus();
    test::TypedAhead::Key(Qt::Key_X, Qt::NoModifier, "x");
    ui.DoEvents();
    EXPECT_EQ(w.box->text(), "");
    EXPECT_EQ(gone->text(), "");
    // The command moved the focus on, as a window does once it has loaded, and hid a box.
    other->setFocus();
    gone->hide();
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    EXPECT_EQ(w.box->text(), "abc");
    // A box hidden meanwhile: its key goes to its window's focus.
    EXPECT_EQ(other->text(), "x");
}

// A handler of the window that lets events run (a progress update): what it lets run meanwhile
// asks the window to go (a timer's close, a mnemonic's delayed click on a button that closes).
struct Closing {
    std::unique_ptr<QWidget> top = std::make_unique<QWidget>();
    QPushButton* ok = new QPushButton("&OK", top.get());
    QPushButton* work = new QPushButton("&Work", top.get());
    bool aliveAtEnd = false;
    Closing() {
        top->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(top.get());
        layout->addWidget(ok);
        layout->addWidget(work);
        QObject::connect(ok, &QPushButton::clicked, top.get(), &QWidget::close);
        top->resize(200, 100);
        top->show();
        QApplication::setActiveWindow(top.get());
        QCoreApplication::processEvents();
    }
    // The handler: its progress updates for a while, then it goes on with its own widgets.
    void Work(QtUi& ui, QPointer<QWidget>& alive) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400) ui.DoEvents();
        aliveAtEnd = !alive.isNull();
    }
};

// Back in the event loop the window's close (or deleteLater) acts and frees it.
void ExpectGoneInTheEventLoop(Closing& c, QPointer<QWidget>& alive) {
    QElapsedTimer clock;
    clock.start();
    while (alive && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(alive.isNull());
    c.top.release();  // freed by its own close or deleteLater
    if (alive) delete alive.data();
}

TEST(BusyInputTest, AWindowAskedToGoWhileItsHandlerLetsEventsRunGoesOnlyOnceTheHandlerHasReturned) {
    ScopedQtUi ui;
    struct Ask {
        const char* name;
        std::function<void(Closing&)> ask;
    };
    const std::vector<Ask> asks = {
        {"deleteLater from a timer",
         [](Closing& c) { QTimer::singleShot(20, c.top.get(), [&c] { c.top->deleteLater(); }); }},
        {"a close from a timer",
         [](Closing& c) { QTimer::singleShot(20, c.top.get(), [&c] { c.top->close(); }); }},
        {"OK's mnemonic (a delayed click)", [](Closing& c) { c.ok->animateClick(); }},
    };
    for (const Ask& a : asks) {
        SCOPED_TRACE(a.name);
        auto c = std::make_unique<Closing>();
        QPointer<QWidget> alive(c->top.get());
        bool okClickedInside = false;
        QObject::connect(c->work, &QPushButton::clicked, [&] {
            a.ask(*c);
            c->Work(ui, alive);
            okClickedInside = !c->top->isVisible();
        });
        c->work->click();
        EXPECT_TRUE(c->aliveAtEnd);
        if (std::string(a.name).find("mnemonic") != std::string::npos) {
            EXPECT_FALSE(okClickedInside);
        }
        // Back in the event loop: it acts and goes.
        ExpectGoneInTheEventLoop(*c, alive);
    }
}

TEST(BusyInputTest, NoButtonUnderAModalDialogActsByItsTimerWhileTheDialogIsOpen) {
    ScopedQtUi ui;
    auto c = std::make_unique<Closing>();
    QPointer<QWidget> alive(c->top.get());
    bool answered = false;
    // Inside a handler of the window, a message box; OK's mnemonic was pressed just before.
    ModalScript::Push([&](QDialog* d) {
        QTimer::singleShot(300, d, [d, &answered] {
            answered = true;
            d->accept();
        });
    });
    QObject::connect(c->work, &QPushButton::clicked, [&] {
        c->ok->animateClick();
        QDialog box;
        ExecModal(&box);
        c->aliveAtEnd = !alive.isNull() && c->top->isVisible();
    });
    c->work->click();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(c->aliveAtEnd);
    // Once the handler has returned, the click acts and the window goes.
    ExpectGoneInTheEventLoop(*c, alive);
}

}  // namespace
}  // namespace pelmo
