// Result playback from Tools > VCR on the engine's results of the sample: the buttons and
// their limits, the interval dialog, ticks that wrap, the pace, the active table following,
// and the window going with the results.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "map/map_state.h"
#include "table_window_test.h"
#include "tables/qt/playback_form.h"

namespace pelmo::test {
namespace {

class PlaybackFormTest : public TableWindowTest {
protected:
    frmVCR* OpenPlayback() {
        main_->ApplyMenuState("mnuTools");
        EXPECT_TRUE(main_->Item("mnuToolsVCR")->isEnabled());
        main_->Item("mnuToolsVCR")->trigger();
        return ThePlaybackWindow();
    }
    int32_t Bar() const { return main_->TimeScroll()->value(); }
};

TEST_F(PlaybackFormTest, ButtonsMoveTheTimeBarAndTheActiveTableFollows) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    Activate(table);
    frmVCR* vcr = OpenPlayback();
    ASSERT_TRUE(vcr);
    EXPECT_TRUE(vcr->isVisible());
    EXPECT_TRUE(vcr->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(vcr->hscTime->minimum(), 0);
    EXPECT_EQ(vcr->hscTime->maximum(), 24);
    EXPECT_EQ(vcr->StepInterval, 1);
    EXPECT_FALSE(vcr->Playing());
    EXPECT_EQ(vcr->vscInterval->value(), 500);
    EXPECT_EQ(FromQ(vcr->windowTitle()), "Time : 00:00 hr (0.5 sec.)");

    // One step back at the first step and one forward at the last do nothing.
    vcr->Button("PrevFrame")->trigger();
    EXPECT_EQ(Bar(), 0);
    vcr->Button("NextFrame")->trigger();
    EXPECT_EQ(Bar(), 1);
    EXPECT_EQ(Caption(table), "Nodes at time 01:00 hr");
    vcr->Button("Forward")->trigger();
    EXPECT_EQ(Bar(), 24);
    vcr->Button("NextFrame")->trigger();
    EXPECT_EQ(Bar(), 24);
    EXPECT_EQ(Caption(table), "Nodes at time 24:00 hr");
    EXPECT_EQ(FromQ(vcr->windowTitle()), "Time : 24:00 hr (0.5 sec.)");
    vcr->Button("Rewind")->trigger();
    EXPECT_EQ(Bar(), 0);

    // The time bar moved by the user: the playback's slider follows.
    main_->TimeScroll()->setValue(6);
    EXPECT_EQ(vcr->hscTime->value(), 6);
    EXPECT_EQ(FromQ(vcr->windowTitle()), "Time : 06:00 hr (0.5 sec.)");
}

TEST_F(PlaybackFormTest, TheIntervalDialogSetsTheStepsPerTickAndTicksWrap) {
    OpenResults();
    frmVCR* vcr = OpenPlayback();
    ASSERT_TRUE(vcr);
    // Interval: the playback window hides while the dialog is open.
    vcr->IntervalItem()->trigger();
    frmVCRTimeInterval* dialog = vcr->IntervalDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(vcr->isHidden());
    EXPECT_EQ(FromQ(dialog->windowTitle()), "Time interval playback");
    // 25 steps: at most 12 a tick.
    EXPECT_EQ(dialog->hscTimeInterval->minimum(), 1);
    EXPECT_EQ(dialog->hscTimeInterval->maximum(), 12);
    EXPECT_EQ(dialog->hscTimeInterval->value(), 1);
    dialog->hscTimeInterval->setValue(3);
    EXPECT_EQ(FromQ(dialog->txtInterval->text()), "3");
    EXPECT_TRUE(dialog->txtInterval->isReadOnly());
    dialog->OKButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(vcr->StepInterval, 3);
    EXPECT_FALSE(vcr->isHidden());
    EXPECT_FALSE(vcr->IntervalDialog());
    // Cancel keeps the interval and shows the playback window again.
    vcr->IntervalItem()->trigger();
    ASSERT_TRUE(vcr->IntervalDialog());
    EXPECT_EQ(vcr->IntervalDialog()->hscTimeInterval->value(), 3);
    vcr->IntervalDialog()->hscTimeInterval->setValue(7);
    vcr->IntervalDialog()->CancelButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(vcr->StepInterval, 3);
    EXPECT_FALSE(vcr->isHidden());

    // Play: three steps a tick from step 18, past the last step back to the first.
    main_->TimeScroll()->setValue(18);
    vcr->Button("Play")->trigger();
    EXPECT_TRUE(vcr->Playing());
    std::vector<int32_t> shown;
    for (int i = 0; i < 4; ++i) {
        vcr->Timer1_Timer();
        shown.push_back(Bar());
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{21, 24, 0, 3}));
    EXPECT_EQ(CurrentStep, 3);
    // A tick while the map is drawn does nothing.
    MapDrawing = true;
    vcr->Timer1_Timer();
    MapDrawing = false;
    EXPECT_EQ(Bar(), 3);

    // The pace at its bottom: a tick every 100 ms, and the real timer moves the bar.
    vcr->vscInterval->setValue(vcr->vscInterval->minimum());
    EXPECT_EQ(vcr->Timer1->interval(), 100);
    EXPECT_EQ(FromQ(vcr->windowTitle()), "Time : 03:00 hr (0.1 sec.)");
    QElapsedTimer waited;
    waited.start();
    while (Bar() == 3 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Bar(), 6);
    vcr->Button("Play")->trigger();
    EXPECT_FALSE(vcr->Playing());

    // File > Close: the playback goes with the results.
    vcr->Button("Play")->trigger();
    Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileClose")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ThePlaybackWindow());
}

}  // namespace
}  // namespace pelmo::test
