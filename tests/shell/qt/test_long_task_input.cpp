// The user's input while a long task (the engine's wait, a print) runs: each kind of input on each
// kind of widget. The judge is what the widgets show and what the user heard: a key or click
// other than the ways to stop does nothing, now or after the task, and each press of it is told
// by one beep; Escape stops the task without a beep; once the task has ended input acts again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "platform/recording_ui.h"
#include "shell/qt/long_task.h"
#include "support/typed_ahead.h"

namespace pelmo {
namespace {

struct Window {
    QWidget top;
    QLineEdit* text = new QLineEdit;
    QCheckBox* tick = new QCheckBox("tick");
    QPushButton* button = new QPushButton("Go");
    int clicked = 0;
    Window() {
        auto* layout = new QVBoxLayout(&top);
        layout->addWidget(text);
        layout->addWidget(tick);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicked; });
        top.show();
        text->setFocus();
    }
    // What a user sees of it.
    std::string Seen() const {
        return text->text().toStdString() + "|" + (tick->isChecked() ? "x" : "-") + "|" +
               std::to_string(clicked) + "|" + (top.isVisible() ? "shown" : "closed");
    }
};

struct Input {
    const char* name;
    std::function<void(Window&)> give;
    int presses;  // beeps it earns while refused
};

const std::vector<Input>& Inputs() {
    static const std::vector<Input> inputs = {
        {"a typed letter", [](Window& w) { QTest::keyClick(w.text, Qt::Key_A); }, 1},
        {"a typed word", [](Window& w) { QTest::keyClicks(w.text, "abc"); }, 3},
        {"Space on the button", [](Window& w) { QTest::keyClick(w.button, Qt::Key_Space); }, 1},
        {"Space on the tick box", [](Window& w) { QTest::keyClick(w.tick, Qt::Key_Space); }, 1},
        {"a click on the button", [](Window& w) { QTest::mouseClick(w.button, Qt::LeftButton); }, 1},
        {"a click on the tick box",
         [](Window& w) { QTest::mouseClick(w.tick, Qt::LeftButton, {}, QPoint(6, w.tick->height() / 2)); },
         1},
        {"a click through the window system", [](Window& w) { test::TypedAhead::Click(w.button); }, 1},
        {"a held key's repeats",
         [](Window& w) {
             QTest::keyPress(w.text, Qt::Key_B);
             for (int i = 0; i < 5; ++i) {
                 QKeyEvent repeat(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b", true);
                 QApplication::sendEvent(w.text, &repeat);
             }
             QTest::keyRelease(w.text, Qt::Key_B);
         },
         1},
        {"the close box", [](Window& w) { test::TypedAhead::CloseBox(&w.top); }, 1},
    };
    return inputs;
}

TEST(LongTaskInputTest, EveryKeyAndClickButEscapeIsRefusedWithABeepAndActsOnceTheTaskHasEnded) {
    for (const Input& input : Inputs()) {
        ScopedRecordingUi ui;
        Window refused, reference;
        input.give(reference);  // no task: it acts
        QCoreApplication::processEvents();
        const std::string untouched = refused.Seen();
        int stops = 0;
        {
            LongTaskInput task({[&stops] { ++stops; }});
            input.give(refused);
            QCoreApplication::processEvents();
            EXPECT_EQ(refused.Seen(), untouched) << input.name;
            EXPECT_EQ(ui.beepCount, input.presses) << input.name;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(refused.Seen(), untouched) << input.name << ": nothing is given again after the task";
        EXPECT_EQ(stops, 0) << input.name;
        input.give(refused);
        QCoreApplication::processEvents();
        EXPECT_EQ(refused.Seen(), reference.Seen()) << input.name << ": input acts once the task has ended";
        EXPECT_NE(refused.Seen(), untouched) << input.name << ": the input must change something";
    }
}

TEST(LongTaskInputTest, EscapeStopsTheTaskWithoutABeep) {
    ScopedRecordingUi ui;
    Window w;
    int stops = 0;
    LongTaskInput task({[&stops] { ++stops; }});
    QTest::keyClick(w.text, Qt::Key_Escape);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(ui.beepCount, 0);
}

}  // namespace
}  // namespace pelmo
