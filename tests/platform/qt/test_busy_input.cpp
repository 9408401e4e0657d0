// A progress update (DoEvents of the Qt port) while a command works: every kind of the user's
// input that reaches the program -- keys, a click, a shortcut, a close box -- and the
// events that are not input (a timer, a repaint). The judge: no input acts while the update
// runs; once the command is back in the event loop each acts as it would have, in the order
// given; the rest runs at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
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
#include "platform/qt/qt_ui.h"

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

TEST(BusyInputTest, KeysHeldGoWhereTheFocusIsWhenTheyAreGivenAgainAndInTheirOrder) {
    ScopedQtUi ui;
    Window w;
    auto* other = new QLineEdit(w.top.get());
    other->show();
    for (char c : std::string("abc"))
        PostKey(w.box, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    ui.DoEvents();
    EXPECT_EQ(w.box->text(), "");
    // The command moved the focus on, as a window does once it has loaded.
    other->setFocus();
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    EXPECT_EQ(w.box->text(), "");
    EXPECT_EQ(other->text(), "abc");
}

}  // namespace
}  // namespace pelmo
