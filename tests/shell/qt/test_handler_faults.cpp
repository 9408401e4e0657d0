// An exception that leaves an event handler -- a command from a toolbar button, a key, a timed
// step -- is told (what failed, in which window, why) and the workbench goes on with its data.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/qtext.h"
#include "shell/qt/pelmo_application.h"
#include "shell/shell_state.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

namespace pelmo {
namespace {

class HandlerFaultTest : public test::WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        dir_ = SampleCopy("faults");
        StartOn(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
    }
    // A click on the toolbar's button of that key, as the mouse gives it.
    void ClickToolbarButton(const char* key) {
        QAction* action = main_->ToolbarButton(key);
        ASSERT_TRUE(action);
        QWidget* button = nullptr;
        for (QToolBar* bar : main_->findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(action)) button = w;
        ASSERT_TRUE(button) << key;
        const QPointF middle(button->width() / 2.0, button->height() / 2.0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, middle, button->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &e);
        }
    }
    std::string MainTitle() const { return FromQ(main_->windowTitle()); }
};

TEST_F(HandlerFaultTest, ACommandThatThrowsIsToldAndTheProgramGoesOnWithItsData) {
    const int32_t nodes = NodeCount, links = LinkCount;
    const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
    int calls = 0;
    Shell().commands["mnuFilePrint"] = [&calls] {
        ++calls;
        throw std::overflow_error("Overflow");
    };
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages);
    ClickToolbarButton("Print");
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The command Print failed in the window \"" + MainTitle() +
                               "\" and was not finished: Overflow\n\nThe program goes on with the data as it "
                               "is; nothing was saved.");
    // Still running, on the same project and network, and every command still answers.
    EXPECT_TRUE(main_->isVisible());
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_EQ(LinkCount, links);
    EXPECT_FALSE(ProjectModified);
    test::PushMessageAnswer(messages);
    ClickToolbarButton("Print");
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(messages.size(), 2u);
    ClickToolbarButton("Save");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), bas);
    EXPECT_EQ(ModalScript::Pending(), 0);
}

// A step the program takes by itself (here a timer) is caught the same way; several faults
// at once show one message, the others go to the standard error only.
TEST_F(HandlerFaultTest, AFailedTimedStepIsToldOnce) {
    const int32_t nodes = NodeCount;
    for (int i = 0; i < 3; ++i)
        QTimer::singleShot(0, main_.get(), [] { throw std::runtime_error("the step broke"); });
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("A step of the program failed in the window \"" + MainTitle() +
                                    "\" and was not finished: the step broke",
                                0),
              0u)
        << messages[0];
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_TRUE(main_->isVisible());
}

// Handlers that run outside the event dispatch go through RunGuarded: the same message, and
// whatever followed them runs.
TEST_F(HandlerFaultTest, AGuardedHandlerOutsideTheEventsIsToldTheSameWay) {
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages);
    EXPECT_FALSE(RunGuarded("Opening", main_.get(), [] { throw 42; }));
    EXPECT_TRUE(RunGuarded("Opening", main_.get(), [] {}));
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Opening failed in the window \"" + MainTitle() +
                                    "\" and was not finished: a fault without description",
                                0),
              0u)
        << messages[0];
}

}  // namespace
}  // namespace pelmo
