// The time bar when the results file has gone: the engine's results of the sample opened
// through File > Open, a table window active, the file removed, and the time bar's arrow
// pressed the way a user presses it (the release goes to the message box that opens).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <filesystem>
#include <string>
#include <vector>

#include "support/workbench_test.h"
#include "tables/qt/table_window_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class TimeBarTest : public test::TableWindowTest {
protected:
    // A press on the bar's right arrow, no release, then the events of `ms` milliseconds:
    // the time an arrow held down repeats for.
    void HoldRightArrow(int ms) {
        QScrollBar* bar = main_->TimeScroll();
        const QPointF arrow(bar->width() - 4, bar->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, arrow, bar->mapToGlobal(arrow), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
};

TEST_F(TimeBarTest, AResultsFileThatHasGoneIsToldOnceAndTheBarStopsWhereTheViewsAre) {
    const fs::path dir = test::CopyFolder(Calculated(), "timebar-gone");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    QScrollBar* bar = main_->TimeScroll();
    ASSERT_GT(bar->maximum(), 10);
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    Activate(table);
    const std::string caption = Caption(table), rows = Rows(table), cell = Cell(table, 1, 3);
    const std::string time = FromQ(main_->lblTime()->text());

    fs::remove(dir / "TOWN.OUT");
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbOK);
    const int unscripted = ModalScript::UnscriptedCount();
    HoldRightArrow(1500);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("TOWN.OUT"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("time bar stays"), std::string::npos) << messages[0];
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);  // no second box
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(CurrentStep, 0);
    EXPECT_EQ(FromQ(main_->lblTime()->text()), time);
    EXPECT_EQ(Caption(table), caption);
    EXPECT_EQ(Rows(table), rows);
    EXPECT_EQ(Cell(table, 1, 3), cell);

    // With the file back, the bar moves again.
    fs::copy_file(Calculated() / "TOWN.OUT", dir / "TOWN.OUT");
    bar->setValue(4);
    EXPECT_EQ(CurrentStep, 4);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
}

// A file cut short stops the bar at the last step it holds whole, with the same one message.
TEST_F(TimeBarTest, AResultsFileCutShortStopsTheBarAtItsEnd) {
    const fs::path dir = test::CopyFolder(Calculated(), "timebar-short");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    QScrollBar* bar = main_->TimeScroll();
    const int64_t record = (14 * int64_t(NodeCount) + 7 * int64_t(LinkCount)) * 4;
    // Steps 0 .. 2 whole, step 3 cut.
    fs::resize_file(dir / "TOWN.OUT", std::uintmax_t(OutStepsOffset + 3 * record + record / 2));
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbOK);
    bar->setValue(2);
    EXPECT_EQ(CurrentStep, 2);
    EXPECT_TRUE(messages.empty());
    bar->setValue(3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("TOWN.OUT"), std::string::npos);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(CurrentStep, 2);
}

}  // namespace
}  // namespace pelmo
