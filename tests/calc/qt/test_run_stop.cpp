// Files that would block and a calculation the user stops, through the real windows: a FIFO
// under the engine's report name or the dialog's test name is refused by name before anything
// waits on it, a FIFO opened as results is refused by name, and Escape or the Stop button end
// a running engine with the project and the results of before kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/engine_run.h"
#include "calc/qt/hydr_form.h"
#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "shell/qt/project_windows_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// An engine that begins its files as the real one does (the old results file's name gone, the
// new one half written under its temporary name, the report begun) and then takes its time.
const char* const kSlowEngine = R"SH(#!/bin/sh
dir=$(dirname "$1")
printf 'begun\n' > "$dir/$2"
rm -f "$dir/TOWN.OUT"
printf 'half' > "$dir/TOWN.OUT.part"
exec sleep 30
)SH";

class RunStopTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        saved_ = CalcServices();
    }
    void TearDown() override {
        ProjectWindowsTest::TearDown();
        CalcServices() = saved_;
    }
    static void MakeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }
    // The engine that takes its time in place of the real one.
    void UseSlowEngine() {
        const fs::path engine = test::MakeTempDir("slow");
        test::WriteFileBytes(engine / "qorsim", kSlowEngine);
        fs::permissions(engine / "qorsim", fs::perms::owner_all);
        CalcServices().programFolder = [engine] { return engine.string(); };
    }
    struct Stopped {
        bool stopShown = false, menusHeld = false;
        double seconds = 0;
    };
    // Calculate > Start (the message boxes that follow answered in turn), the running engine
    // stopped by Escape or by a click on the Stop button once it has begun its files.
    Stopped CalculateAndStop(bool button, std::vector<int32_t> answers) {
        Stopped stopped;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QPushButton* stop = main_->StopButton();
            if (!fs::exists(dir_ / "$") || !fs::exists(dir_ / "TOWN.OUT.part") || !stop->isVisible()) return;
            poll.stop();
            stopped.stopShown = true;
            stopped.menusHeld = !main_->menuBar()->isEnabled();
            if (button) {
                const QPointF middle(stop->width() / 2.0, stop->height() / 2.0);
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QMouseEvent e(type, middle, stop->mapToGlobal(middle), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                    QApplication::sendEvent(stop, &e);
                }
            } else {
                PressKey(main_.get(), Qt::Key_Escape);
            }
        });
        poll.start();
        const auto start = std::chrono::steady_clock::now();
        Calculate(std::move(answers));
        stopped.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return stopped;
    }
    // Calculate > Start with a day, through the menu; the message boxes that follow the
    // dialog answered in turn.
    void Calculate(std::vector<int32_t> answers) {
        AnswerCalculationDialog();
        for (int32_t answer : answers) AnswerMessage(answer);
        Choose("mnuCalc", "mnuCalcStandard");
    }
    CalculationServices saved_;
};

// mkfifo '$' in the project folder: the engine would wait on its report for ever. The run is
// refused naming it; nothing was started and the FIFO is left alone.
TEST_F(RunStopTest, AFifoUnderTheReportNameIsRefusedBeforeTheRun) {
    StartOn(dir_ / "TOWN.PRO");
    MakeFifo(dir_ / "$");
    Calculate({vbOK});
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(
        messages_[0],
        "$ is not a regular file (it is a folder, a device or a pipe).\nThe calculation was not started.");
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(fs::is_fifo(dir_ / "$"));
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT"));
    EXPECT_TRUE(main_->menuBar()->isEnabled());
}

// mkfifo TOWN.tmp: the dialog's test that the names can be written never opens it.
TEST_F(RunStopTest, AFifoUnderTheDialogsTestNameIsRefusedByName) {
    StartOn(dir_ / "TOWN.PRO");
    MakeFifo(dir_ / "TOWN.tmp");
    bool stayed = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("24");
        AnswerMessage(vbOK);
        form->OK->click();
        stayed = form->isVisible();
        form->Cancel->click();
    });
    Choose("mnuCalc", "mnuCalcStandard");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0], "TOWN.tmp is not a regular file (it is a folder, a device or a pipe).");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(fs::is_fifo(dir_ / "TOWN.tmp"));
    EXPECT_EQ(AppObject().Status, 1);
}

// mkfifo T.OUT, opened through File > Open and from the command line: refused by name at once.
TEST_F(RunStopTest, AFifoOpenedAsResultsIsRefusedByName) {
    const fs::path fifo = dir_ / "T.OUT";
    MakeFifo(fifo);
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    ModalScript::PushFileName(fifo.string());
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0], "T.OUT is not a regular file (it is a folder, a device or a pipe).");
    EXPECT_EQ(AppObject().Status, 0);
    main_.reset();

    AnswerMessage(vbOK);
    main_ = StartWorkbench(fifo.string());
    ASSERT_TRUE(main_);
    ASSERT_EQ(messages_.size(), 2u) << Messages();
    EXPECT_EQ(messages_[1],
              "Invalid output file.\nT.OUT: it is not a regular file (it is a folder, a device or a pipe).");
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A running engine stopped by Escape (anywhere) or by the Stop button in the status bar: the
// engine ends at once, what it half wrote goes, the project stays open as it was, and the
// message says why.
TEST_F(RunStopTest, EscapeOrTheStopButtonEndsTheEngineAndKeepsTheProjectAsItWas) {
    UseSlowEngine();
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "Stop button" : "Escape");
        messages_.clear();
        dir_ = SampleCopy(button ? "stopbutton" : "stopescape");
        main_.reset();
        StartOn(dir_ / "TOWN.PRO");
        const int32_t nodes = NodeCount;
        const Stopped stopped = CalculateAndStop(button, {vbOK});
        EXPECT_LT(stopped.seconds, 10.0);
        EXPECT_TRUE(stopped.stopShown);
        EXPECT_TRUE(stopped.menusHeld);
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0],
                  "The calculation was stopped: the user stopped it.\nThe project stays open as it was; no "
                  "results were opened.");
        EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.part"));
        EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT"));
        EXPECT_EQ(AppObject().Status, 1);
        EXPECT_EQ(NodeCount, nodes);
        EXPECT_FALSE(main_->StopButton()->isVisible());
        EXPECT_TRUE(main_->menuBar()->isEnabled());
    }
}

// The project calculated before: Calculate > Start asks whether its results file is to be
// overwritten, Yes, and the run is stopped once the engine has taken the file's name. The
// results of before are back under their name, byte for byte, and the message says so; they
// open again as results.
TEST_F(RunStopTest, AStoppedRunLeavesTheResultsOfBeforeAsTheyWere) {
    UseSlowEngine();
    dir_ = test::CalculatedSample("stopkeeps");
    const std::string before = test::ReadFileBytes(dir_ / "TOWN.OUT");
    ASSERT_FALSE(before.empty());
    main_.reset();
    StartOn(dir_ / "TOWN.PRO");
    const Stopped stopped = CalculateAndStop(false, {vbYes, vbOK});
    EXPECT_TRUE(stopped.stopShown);
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_EQ(messages_.size(), 2u) << Messages();
    EXPECT_NE(messages_[0].find("File name TOWN.OUT already exists."), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("Overwrite existing file(s)?"), std::string::npos) << messages_[0];
    EXPECT_EQ(
        messages_[1],
        "The calculation was stopped: the user stopped it.\nThe project stays open as it was; no results "
        "were opened.\nThe results of the previous calculation, TOWN.OUT, are kept as they were.");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.OUT"), before);
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.part"));
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.previous"));
    EXPECT_EQ(AppObject().Status, 1);
    ResultsContents contents;
    EXPECT_EQ(ReadResultsContents((dir_ / "TOWN.OUT").string(), dir_.string(), contents), kResultsRead);
}

}  // namespace
}  // namespace pelmo
