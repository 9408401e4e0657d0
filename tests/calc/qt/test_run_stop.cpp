// Files that would block and a calculation the user stops, through the real windows: a FIFO
// under the engine's report name or the dialog's test name is refused by name before anything
// waits on it, a FIFO opened as results is refused by name, another user's results file is
// left alone, and Escape or the Stop button end a running engine with the project and the
// results of before kept.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "calc/engine_run.h"
#include "calc/qt/hydr_form.h"
#include "calc/qt/run_test_util.h"
#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/process.h"
#include "platform/qt/qtext.h"
#include "shell/main_logic.h"
#include "shell/qt/project_windows_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using test::Processes;
using test::WriteLongRunAtSecondsSettings;

// An engine that begins its files as the real one does (the old results file's name gone, the
// new one half written under its temporary name, the report begun) and then takes its time.
const char* const kSlowEngine = R"SH(#!/bin/sh
dir=$(dirname "$1")
printf 'begun\n' > "$dir/$2"
rm -f "$dir/TOWN.OUT"
printf '\073\107\002\051half' > "$dir/TOWN.OUT.part"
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
    // The real engine, begun a second after it is started: time for the user to act meanwhile.
    void UseLateEngine() {
        const fs::path engine = test::MakeTempDir("late");
        test::WriteFileBytes(
            engine / "qorsim",
            "#!/bin/sh\nsleep 1\nexec '" + (fs::path(ProgramFolder()) / "qorsim").string() + "' \"$@\"\n");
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
            stopped.menusHeld = OnlyExitOffered();
            if (button) {
                Click(stop);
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
    // Calculate > Start with a day; once the engine has begun its files, `during` runs (once).
    void CalculateWhile(const std::function<void()>& during) {
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!fs::exists(dir_ / "$") || !fs::exists(dir_ / "TOWN.OUT.part") ||
                !main_->StopButton()->isVisible())
                return;
            poll.stop();
            during();
        });
        poll.start();
        Calculate({});
    }
    // Lets the main loop run until the main window has closed, or ten seconds have passed.
    bool MainWindowCloses() {
        const auto start = std::chrono::steady_clock::now();
        while (main_->isVisible() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !main_->isVisible();
    }
    // The close box of the main window, as the window system sends it.
    void PressCloseBox() {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        qApp->notify(main_.get(), &close);
    }
    // The menus while the engine runs: File > Exit alone can be chosen (the File menu opened,
    // so that its state applies).
    bool OnlyExitOffered() const {
        QMenu* file = main_->Menu("mnuFile");
        emit file->aboutToShow();
        bool only = main_->menuBar()->isEnabled();
        for (QAction* top : main_->menuBar()->actions())
            if (top->isVisible()) only = only && top->isEnabled() == (top == file->menuAction());
        for (QAction* a : file->actions())
            if (!a->isSeparator()) only = only && a->isEnabled() == (a->objectName() == "mnuFileExit");
        return only;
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

// File > Exit, the close box and Alt+F, X while the engine runs ask whether to stop it and
// exit. Yes stops the engine and ends the program as an exit does (the project closed, its
// lock and mark let go); what the engine began is gone, and no other message shows.
TEST_F(RunStopTest, ExitWhileARunRunsStopsItAndExitsWhenAsked) {
    UseSlowEngine();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"File > Exit", [this] { Choose("mnuFile", "mnuFileExit"); }},
        {"the close box", [this] { PressCloseBox(); }},
        {"Alt+F, X",
         [this] {
             QApplication::setActiveWindow(main_.get());
             QTest::keyClick(main_.get(), Qt::Key_F, Qt::AltModifier);
             QWidget* menu = QApplication::activePopupWidget();
             ASSERT_EQ(menu, main_->Menu("mnuFile"));
             QTest::keyClick(menu, Qt::Key_X);
         }},
    };
    for (const auto& [what, way] : ways) {
        SCOPED_TRACE(what);
        messages_.clear();
        dir_ = SampleCopy("exitrun");
        main_.reset();
        StartOn(dir_ / "TOWN.PRO");
        bool stopShownAfter = true;
        CalculateWhile([&, way = way] {
            AnswerMessage(vbYes);
            way();
            stopShownAfter = main_->StopButton()->isVisible();
        });
        EXPECT_TRUE(MainWindowCloses());
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0], "A calculation is running: stop it and exit?");
        EXPECT_TRUE(stopShownAfter);
        EXPECT_EQ(AppObject().Status, 0);
        EXPECT_TRUE(Processes("sleep", ::getpid()).empty());
        for (const char* left : {"TOWN.OUT.part", "TOWN.OUT", "QORSIM.RUN"})
            EXPECT_FALSE(fs::exists(dir_ / left)) << left;
        EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.ini").find("Calculation running"), std::string::npos);
    }
}

// No to the question keeps both: the engine runs on and the program stays, until the run is
// stopped as usual; then every menu is as it was before the run.
TEST_F(RunStopTest, NoToTheExitQuestionKeepsTheRunAndTheProgram) {
    UseSlowEngine();
    dir_ = SampleCopy("exitno");
    main_.reset();
    StartOn(dir_ / "TOWN.PRO");
    emit main_->Menu("mnuFile")->aboutToShow();
    ASSERT_TRUE(main_->Item("mnuFileSave")->isEnabled());
    std::vector<bool> topsBefore;
    for (QAction* top : main_->menuBar()->actions()) topsBefore.push_back(top->isEnabled());
    bool runsOn = false, offered = false;
    CalculateWhile([&] {
        offered = OnlyExitOffered();
        AnswerMessage(vbNo);
        PressCloseBox();
        // The engine is given time to be stopped, if it were.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents();
        runsOn = main_->isVisible() && main_->StopButton()->isVisible() &&
                 fs::exists(dir_ / "TOWN.OUT.part") && !Processes("sleep", ::getpid()).empty();
        AnswerMessage(vbOK);
        PressKey(main_.get(), Qt::Key_Escape);
    });
    EXPECT_TRUE(offered);
    EXPECT_TRUE(runsOn);
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_EQ(messages_.size(), 2u) << Messages();
    EXPECT_EQ(messages_[0], "A calculation is running: stop it and exit?");
    EXPECT_EQ(messages_[1].rfind("The calculation was stopped: the user stopped it.", 0), 0u) << messages_[1];
    EXPECT_TRUE(main_->isVisible());
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(main_->menuBar()->isEnabled());
    std::vector<bool> topsAfter;
    for (QAction* top : main_->menuBar()->actions()) topsAfter.push_back(top->isEnabled());
    EXPECT_EQ(topsAfter, topsBefore);
    emit main_->Menu("mnuFile")->aboutToShow();
    EXPECT_TRUE(main_->Item("mnuFileSave")->isEnabled());
    EXPECT_TRUE(main_->Item("mnuFileOpen")->isEnabled());
}

// A file of another user's in the project folder under the results file's name, or under the
// name the run writes its results first: Calculate > Start, OK, and the run is refused at
// once naming the file and its owner, without the question to overwrite the results of
// before; the dialog stays, on the results' name. The file is neither moved nor removed, and
// no engine starts. (The files are given to another user, which only the administrator can
// do.)
TEST_F(RunStopTest, AnotherUsersFileIsNeitherReplacedNorRemoved) {
    for (const char* name : {"TOWN.OUT", "TOWN.OUT.part"}) {
        SCOPED_TRACE(name);
        messages_.clear();
        dir_ = test::CalculatedSample("others");
        const fs::path path = dir_ / name;
        if (!fs::exists(path)) test::WriteFileBytes(path, "another user's run");
        const std::string before = test::ReadFileBytes(path),
                          results = test::ReadFileBytes(dir_ / "TOWN.OUT");
        if (const std::string why = test::GiveToAnotherUser(path); !why.empty()) GTEST_SKIP() << why;
        struct stat given {};
        ASSERT_EQ(::lstat(path.c_str(), &given), 0);
        const passwd* pw = ::getpwuid(given.st_uid);
        const std::string owner = pw && pw->pw_name ? pw->pw_name : std::to_string(given.st_uid);
        main_.reset();
        StartOn(dir_ / "TOWN.PRO");
        bool stayed = false, focused = false;
        ModalScript::Push([&](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText("24");
            AnswerMessage(vbOK);
            form->OK->click();
            stayed = form->isVisible();
            focused = form->tabHydroform->currentWidget()->isAncestorOf(form->Boutput) &&
                      (form->Boutput->hasFocus() || !form->isActiveWindow());
            form->reject();
        });
        Choose("mnuCalc", "mnuCalcStandard");
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0],
                  std::string(name) + " belongs to another user (" + owner +
                      "): the calculation would remove it and make a file of its own in its place, "
                      "and leaves it alone.\nGive the calculation's files another name, or ask the "
                      "file's owner to remove it.");
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(focused);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, given.st_uid);
        EXPECT_EQ(test::ReadFileBytes(path), before);
        EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.previous"));
        // No run replaced the results of before.
        EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.OUT"), results);
        EXPECT_EQ(AppObject().Status, 1);
        EXPECT_TRUE(main_->menuBar()->isEnabled());
    }
}

// An engine killed from outside in the midst of a run (kill -9): the message says which
// signal ended it, not that the program could not be started; while it shows, the status
// line no longer says the simulation is being carried out; the results of before stay.
TEST_F(RunStopTest, AnEngineKilledFromOutsideIsToldByItsSignal) {
    UseSlowEngine();
    dir_ = test::CalculatedSample("killed");
    const std::string before = test::ReadFileBytes(dir_ / "TOWN.OUT");
    ASSERT_FALSE(before.empty());
    main_.reset();
    StartOn(dir_ / "TOWN.PRO");
    QTimer poll;
    poll.setInterval(20);
    bool killed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fs::exists(dir_ / "TOWN.OUT.part")) return;
        // The stand-in is a script until it becomes "sleep".
        for (const char* name : {"qorsim", "sleep"})
            for (pid_t engine : Processes(name, ::getpid())) killed = ::kill(engine, SIGKILL) == 0 || killed;
        if (killed) poll.stop();
    });
    poll.start();
    std::string said, statusMeanwhile;
    AnswerCalculationDialog();
    AnswerMessage(vbYes);  // the results of before are to be replaced
    ModalScript::Push([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_TRUE(box);
        said = FromQ(box->text());
        statusMeanwhile = main_->StatusText();
        box->accept();
    });
    Choose("mnuCalc", "mnuCalcStandard");
    EXPECT_TRUE(killed);
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    EXPECT_EQ(said,
              "The calculation program qorsim was ended by SIGKILL (Killed) before it finished its report: "
              "from outside the workbench (a kill, a system out of memory) or by a fault of the program. No "
              "results were written.\nThe results of the previous calculation, TOWN.OUT, are kept as they "
              "were.");
    EXPECT_NE(statusMeanwhile, "Carrying out simulation...");
    // "Ready", which the status line shows as the project's title.
    EXPECT_EQ(main_->StatusText(), GetProjectTitle());
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.OUT"), before);
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.part"));
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.previous"));
    EXPECT_EQ(AppObject().Status, 1);
}

// The workbench ended in the midst of a run (SIGKILL, as a crash or an out-of-memory kill
// ends it): the real engine it started ends within seconds instead of writing on, and the next
// open of the project puts the results of before back under their name and removes what the
// run left half-written, saying so.
TEST_F(RunStopTest, TheEngineEndsWithTheWorkbenchAndTheNextOpenPutsTheResultsBack) {
    dir_ = test::CalculatedSample("workbenchkilled");
    const std::string before = test::ReadFileBytes(dir_ / "TOWN.OUT");
    ASSERT_FALSE(before.empty());
    WriteLongRunAtSecondsSettings(dir_);
    const int32_t workbench = StartProcess(PELMO_WORKBENCH_RUNNER, {(dir_ / "TOWN.PRO").string()}, false);
    ASSERT_NE(workbench, 0);
    std::vector<pid_t> engines;
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started <
           std::chrono::seconds(int(120 * test::kBuildSlowdown))) {
        engines = Processes("qorsim", 0, dir_);
        // The engine has begun writing its results.
        if (!engines.empty() && fs::exists(dir_ / "TOWN.OUT.previous") && fs::exists(dir_ / "TOWN.OUT.part"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(engines.size(), 1u) << "no engine began in " << dir_;
    ASSERT_TRUE(fs::exists(dir_ / "TOWN.OUT.previous"));
    ASSERT_TRUE(fs::exists(dir_ / "TOWN.OUT.part"));
    ASSERT_EQ(::kill(workbench, SIGKILL), 0);
    int exitCode = 0, signal = 0;
    ASSERT_TRUE(WaitForProcessEnd(workbench, &exitCode, &signal));
    EXPECT_EQ(signal, SIGKILL);
    const auto killedAt = std::chrono::steady_clock::now();
    while (!Processes("qorsim", 0, dir_).empty() &&
           std::chrono::steady_clock::now() - killedAt < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<pid_t> left = Processes("qorsim", 0, dir_);
    EXPECT_TRUE(left.empty()) << "the engine runs on";
    for (pid_t engine : left) ::kill(engine, SIGKILL);  // not left to run for weeks
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - killedAt).count(), 3.0);
    // What the ended run left: the results of before set aside, the new ones half-written.
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT"));
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.OUT.part"));

    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push(ProjectDialog());
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(
        messages_[0].rfind("A calculation of this project did not end: the program that ran it stopped in "
                           "its midst. What it left is mended:\n   TOWN.OUT.previous is back under its "
                           "own name, TOWN.OUT.\n   TOWN.OUT.part, which it left half-written, is removed.",
                           0),
        0u)
        << messages_[0];
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.OUT"), before);
    for (const char* left : {"TOWN.OUT.previous", "TOWN.OUT.part", "RUN.HBI.previous", "RUN.HBI.part"})
        EXPECT_FALSE(fs::exists(dir_ / left)) << left;
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.ini").find("Calculation running"), std::string::npos);
    // Told once: the open after it finds nothing to mend.
    messages_.clear();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    EXPECT_TRUE(messages_.empty()) << Messages();
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// While the engine runs, every way a user could close the project or open another one: Ctrl+F4
// (the Stop button has the focus), a click on the map and then Ctrl+F4 on it, the map's close
// box, File > Close and the recent list chosen, a drop of a project. None acts: the run ends
// well, its results open, and the project is the one the run began on.
TEST_F(RunStopTest, NothingClosesTheProjectWhileTheEngineRuns) {
    UseLateEngine();
    const fs::path other = SampleCopy("otherrun");
    StartOn(other / "TOWN.PRO");
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ModalScript::Clear();
    ASSERT_EQ(AppObject().Files().Path(), (dir_ / "").string());
    const QPointer<MapForm> map = TheMapForm();
    ASSERT_TRUE(map);
    int tried = 0;
    bool stayed = false;
    std::vector<std::string> told;
    ModalScript::SetUnscriptedAnswer([&told](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) told.push_back(FromQ(box->text()));
        d->reject();
    });
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!main_->StopButton()->isVisible()) return;
        poll.stop();
        ++tried;
        QWidget* focus = QApplication::focusWidget();
        PressKey(focus ? focus : main_.get(), Qt::Key_F4, Qt::ControlModifier);
        Click(map->Map);
        PressKey(map->Map, Qt::Key_F4, Qt::ControlModifier);
        if (auto* frame = qobject_cast<QMdiSubWindow*>(map->parentWidget())) frame->close();
        emit main_->Menu("mnuFile")->aboutToShow();
        main_->Item("mnuFileClose")->trigger();
        for (QAction* a : main_->Menu("mnuFile")->actions())
            if (a->objectName() == "mnuFileArray1") a->trigger();
        QCoreApplication::processEvents();
        stayed = map && AppObject().Status == 1 && AppObject().Files().Path() == (dir_ / "").string();
    });
    poll.start();
    Calculate({});
    for (const std::string& m : told) messages_.push_back(m);
    EXPECT_EQ(tried, 1);
    EXPECT_TRUE(stayed) << Messages();
    EXPECT_EQ(AppObject().Files().Path(), (dir_ / "").string());
    EXPECT_EQ(AppObject().Status, 2) << Messages();
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.OUT"));
    for (const std::string& m : messages_) {
        EXPECT_EQ(m.find("not successful"), std::string::npos) << m;
        EXPECT_EQ(m.find("not found"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace pelmo
