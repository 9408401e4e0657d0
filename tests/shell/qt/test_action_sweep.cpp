// Every action of the main window, the list taken from the window itself -- each menu item as
// its menu offers it, each shortcut key, each toolbar button, each item of the popup menus,
// and each command forced past a state that rules it out -- run in every state of the
// program, with every dialog answered by its default, by OK and by Cancel. The program lives
// and tells no fault; a key or button whose command the state rules out does nothing; the
// actions' enabled states are the state's without a menu opened; and no file changes in the
// project's folder or the home, settings and working folders but those the command names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "action_sweep.h"
#include "calc/engine_run.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/common_dialog.h"
#include "project_windows_test.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class ActionSweepTest : public ProjectWindowsTest, public ::testing::WithParamInterface<SweepState> {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        savedCalc_ = CalcServices();
        if (GetParam() == SweepState::kRunGoingOn) UseSlowEngine();
    }
    void TearDown() override {
        ModalScript::SetStandingAnswer(nullptr);
        ProjectWindowsTest::TearDown();
        CalcServices() = savedCalc_;
    }

    // The engine that takes its time in place of the real one: a run that goes on until it is
    // stopped.
    void UseSlowEngine() {
        const fs::path engine = MakeTempDir("slowengine");
        WriteFileBytes(engine / "qorsim",
                       "#!/bin/sh\ndir=$(dirname \"$1\")\nprintf 'begun\\n' > \"$dir/$2\"\n"
                       "printf 'half' > \"$dir/TOWN.OUT.part\"\nexec sleep 300\n");
        fs::permissions(engine / "qorsim", fs::perms::owner_all);
        CalcServices().programFolder = [engine] { return engine.string(); };
    }

    // A new main window, with the hooks, the model and the dialogs' queue as a start finds them.
    void Fresh() {
        ModalScript::SetStandingAnswer(nullptr);
        if (main_) {
            const auto ask = Shell().askSaveChanges;
            Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
            main_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Shell().askSaveChanges = ask;
        }
        Shell() = ShellHooks();
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ComDlg() = CommonDialog();
        ResetModelState();
        ResetAppObject();
        ResetShellState();
        ExitAfterCalculation = false;  // a window gone before its exit came
        CurrentUserName = "BEN";
        ProjectView() = ProjectViewSettings();
        ModalScript::Clear();
        ModalScript::ClearShown();
    }

    // The program brought into the state, on a fresh copy of the sample; false (told) when it
    // could not be.
    bool Enter(SweepState state);
    // What tells the state apart; an action that changed it leaves the next to a fresh start.
    std::string Signature() const;

    // Runs the jobs (each route with each answer) from `job` on while the state holds; false
    // once it no longer does, `job` then the first not run.
    bool SweepFrom(std::size_t& job, const std::vector<Route>& routes);
    // One route with every dialog answered one way; the dialogs it showed.
    int RunRoute(const Route& route, Answer answer);
    // Leaves the program as the state had it after a route: the windows it opened closed, the
    // map's mode ended, the menus' states left as they are.
    void Tidy();

    FolderSnapshot Snapshot() const {
        FolderSnapshot s;
        for (const fs::path& root :
             {dir_, TempRoot() / "home", TempRoot() / "config", TempRoot() / "machine", TempRoot() / "cwd"})
            AddToSnapshot(s, root);
        return s;
    }

    CalculationServices savedCalc_;
    std::string signature_;
    std::string lastRoute_ = "the state's making";
    SweepCounts counts_;
    std::set<std::size_t> quiet_;  // routes whose default run showed no dialog
};

bool ActionSweepTest::Enter(SweepState state) {
    Fresh();
    dir_ = state == SweepState::kStartedOnOut ? CalculatedSample("sweepout") : SampleCopy("sweep");
    auto calculate = [this] {
        AnswerCalculationDialog();
        Choose("mnuCalc", "mnuCalcStandard");
    };
    switch (state) {
        case SweepState::kNoProject:
            main_ = StartWorkbench("");
            main_->resize(1000, 700);
            break;
        case SweepState::kProject:
        case SweepState::kRunGoingOn:
            StartOn(dir_ / "TOWN.PRO");
            break;
        case SweepState::kProjectChanged:
            StartOn(dir_ / "TOWN.PRO");
            NodeZ(1) += 1;
            ProjectModified = true;
            break;
        case SweepState::kResults:
            StartOn(dir_ / "TOWN.PRO");
            calculate();
            break;
        case SweepState::kResultsClosed:
            StartOn(dir_ / "TOWN.PRO");
            calculate();
            Choose("mnuFile", "mnuFileClose");
            break;
        case SweepState::kStartedOnOut:
            StartOn(dir_ / "TOWN.OUT");
            break;
        case SweepState::kReadOnly:
            HoldByAnna(dir_ / "TOWN.ini");
            ModalScript::PushMsgBoxAnswer(vbYes);  // open it read-only
            StartOn(dir_ / "TOWN.PRO");
            break;
    }
    QCoreApplication::processEvents();
    const bool entered = main_ && ModalScript::Pending() == 0 && StateHolds(state);
    EXPECT_TRUE(entered) << StateName(state) << ": " << Messages();
    ModalScript::Clear();
    main_->SetPopupsShown(false);
    Settle();
    if (const std::string stale = StaleActions(*main_); !stale.empty())
        ADD_FAILURE() << "after the state's making, in " << StateName(state) << ": " << stale;
    signature_ = Signature();
    lastRoute_ = "the state's making";
    ++counts_.starts;
    return entered;
}

std::string ActionSweepTest::Signature() const {
    if (!main_ || !main_->isVisible()) return "gone";
    clsPelmo& app = AppObject();
    std::string s = std::to_string(app.Status) + (app.Runflag ? "r" : "") + (ProjectModified ? "m" : "") +
                    (ProjectLockedByOther ? "l" : "") + (CalculationRunning ? "c" : "") +
                    (ExitAfterCalculation ? "x" : "") + "|" + app.Files().Path() + "|" + app.Files().PROfile +
                    "|" + app.Files().OUTfile + "|" + std::to_string(NodeCount);
    for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
        s += "|" + FromQ(sub->widget()->objectName());
    return s;
}

int ActionSweepTest::RunRoute(const Route& route, Answer answer) {
    // Named first: the route may close the window its action belongs to.
    const std::string where = RouteName(route) + " (" + AnswerName(answer) + ") in " + StateName(GetParam());
    lastRoute_ = RouteName(route) + " (" + AnswerName(answer) + ")";
    const FolderSnapshot before = Snapshot();
    std::vector<std::string> told;
    ModalScript::ClearShown();
    // A user who met the same questions twenty times over gives up: Cancel from then on.
    int asked = 0;
    ModalScript::SetStandingAnswer([answer, &told, &asked](QDialog* d) {
        AnswerDialog(d, ++asked > 20 ? Answer::kCancel : answer, told);
    });
    const Performed done = Perform(*main_, route);
    Settle();
    ModalScript::SetStandingAnswer([&told](QDialog* d) { AnswerDialog(d, Answer::kDefault, told); });
    const int dialogs = int(ModalScript::Shown().size());
    ++counts_.runs;
    if (std::getenv("PELMO_SWEEP_TRACE"))
        std::printf("%s: %s%s, %d dialogs, %zu messages\n", where.c_str(),
                    done.offered ? "offered" : "not offered", done.triggered ? ", ran" : "", dialogs,
                    told.size());
    for (const std::string& text : told)
        EXPECT_EQ(text.find(Str(2552)), std::string::npos) << where << " told a fault:\n" << text;
    const std::vector<std::string> changed = ChangedFiles(before, Snapshot());
    if (!done.offered) {
        // Ruled out: nothing happens, whatever way the user tried.
        EXPECT_FALSE(done.triggered) << where << " ran although its state rules it out";
        EXPECT_EQ(dialogs, 0) << where << " showed " << ModalScript::Shown().front();
        EXPECT_TRUE(changed.empty()) << where << " changed " << changed.front();
    } else {
        for (const std::string& file : changed)
            EXPECT_TRUE(MayChange(route, answer, file, done.forced)) << where << " changed " << file;
    }
    return dialogs;
}

void ActionSweepTest::Tidy() {
    if (!main_ || !main_->isVisible()) return;
    main_->EndMapAction();
    for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
        if (!sub->widget() || sub->widget()->objectName() != "MapForm") sub->close();
    Settle();
}

bool ActionSweepTest::SweepFrom(std::size_t& job, const std::vector<Route>& routes) {
    constexpr Answer kAnswers[] = {Answer::kDefault, Answer::kOk, Answer::kCancel};
    for (; job < 3 * routes.size(); ++job) {
        const std::size_t r = job / 3;
        const Answer answer = kAnswers[job % 3];
        // Without a dialog, every answer is the same run.
        if (answer != Answer::kDefault && quiet_.count(r)) continue;
        if (Signature() != signature_) return false;
        const Route bound = Bind(*main_, routes[r]);
        if (!bound.action && !bound.sub) {
            quiet_.insert(r);  // not in this state's window (a recent project's item)
            continue;
        }
        const int dialogs = RunRoute(bound, answer);
        Tidy();
        // The enabled states as the route left them must be those its state gives.
        if (const std::string stale = StaleActions(*main_); !stale.empty())
            ADD_FAILURE() << "after " << lastRoute_ << ", in " << StateName(GetParam()) << ": " << stale;
        if (answer == Answer::kDefault && dialogs == 0) quiet_.insert(r);
    }
    return true;
}

TEST_P(ActionSweepTest, EveryActionLeavesTheProgramSound) {
    const SweepState state = GetParam();
    const auto start = std::chrono::steady_clock::now();
    if (!Enter(state)) return;
    const std::vector<Route> routes = RoutesOf(*main_);
    ASSERT_GT(routes.size(), 100u);
    std::size_t job = 0;
    while (job < 3 * routes.size()) {
        if (state == SweepState::kRunGoingOn) {
            // The routes run while the engine runs; the run is stopped once they are done or
            // the state has gone.
            bool began = false;
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (began || !CalculationRunning || !main_->StopButton()->isVisible()) return;
                began = true;
                poll.stop();
                signature_ = Signature();
                SweepFrom(job, routes);
                ModalScript::SetStandingAnswer([](QDialog* d) {
                    std::vector<std::string> ignored;
                    AnswerDialog(d, Answer::kDefault, ignored);
                });
                if (main_->isVisible() && CalculationRunning) PressKey(main_.get(), Qt::Key_Escape);
            });
            poll.start();
            AnswerCalculationDialog();
            Choose("mnuCalc", "mnuCalcStandard");
            ModalScript::SetStandingAnswer(nullptr);
            ASSERT_TRUE(began) << Messages();
        } else {
            SweepFrom(job, routes);
        }
        if (job < 3 * routes.size() && !Enter(state)) return;
    }
    RecordProperty("routes", int(routes.size()));
    RecordProperty("runs", counts_.runs);
    std::printf("%s: %zu routes, %d runs, %d starts, %.1f s\n", StateName(state).c_str(), routes.size(),
                counts_.runs, counts_.starts,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The map's window closed by its own key or close box closes the project: F5 and F3 then do
// nothing -- no Calculation dialog, no engine, QORSIM.INI as it was -- and Calculate > Start
// and its button are off without a menu opened. The command itself runs no calculation
// without a project of its own, whichever way it is reached.
class ClosedMapTest : public ProjectWindowsTest {};

TEST_F(ClosedMapTest, KeysOfTheClosedProjectDoNothing) {
    struct Way {
        const char* name;
        std::function<void(QMdiSubWindow*)> close;
    };
    const Way ways[] = {
        {"its window's Close key",
         [this](QMdiSubWindow* map) {
             QAction* close = nullptr;
             for (QAction* a : map->systemMenu()->actions())
                 if (!a->shortcut().isEmpty() && a->shortcut() == QKeySequence(QKeySequence::Close))
                     close = a;
             ASSERT_NE(close, nullptr);
             QApplication::setActiveWindow(main_.get());
             map->widget()->setFocus();
             const QKeyCombination key = close->shortcut()[0];
             QTest::keyClick(map->widget(), key.key(), key.keyboardModifiers());
         }},
        {"its close box", [](QMdiSubWindow* map) { map->close(); }},
    };
    for (const Way& way : ways) {
        for (const Qt::Key key : {Qt::Key_F5, Qt::Key_F3}) {
            SCOPED_TRACE(std::string(way.name) + (key == Qt::Key_F5 ? ", F5" : ", F3"));
            main_.reset();
            dir_ = SampleCopy("closedmap");
            StartOn(dir_ / "TOWN.PRO");
            const std::string ini = ReadFileBytes(dir_ / "QORSIM.INI");
            ASSERT_EQ(main_->MdiArea()->subWindowList().size(), 1);
            way.close(main_->MdiArea()->subWindowList().front());
            ASSERT_EQ(AppObject().Status, 0);
            EXPECT_FALSE(main_->Item("mnuCalcStandard")->isEnabled());
            EXPECT_FALSE(main_->Item("mnuInfoQuickView")->isEnabled());
            EXPECT_FALSE(main_->ToolbarButton("Calculate")->isEnabled());
            ModalScript::ClearShown();
            QApplication::setActiveWindow(main_.get());
            QTest::keyClick(main_.get(), key);
            QCoreApplication::processEvents();
            EXPECT_TRUE(ModalScript::Shown().empty()) << ModalScript::Shown().front();
            EXPECT_EQ(ReadFileBytes(dir_ / "QORSIM.INI"), ini);
            EXPECT_FALSE(fs::exists(dir_ / "$$"));
            // The command itself, reached any way at all.
            RunCommand("mnuCalcStandard");
            EXPECT_TRUE(ModalScript::Shown().empty());
            EXPECT_EQ(ReadFileBytes(dir_ / "QORSIM.INI"), ini);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(States, ActionSweepTest,
                         ::testing::Values(SweepState::kNoProject, SweepState::kProject,
                                           SweepState::kProjectChanged, SweepState::kResults,
                                           SweepState::kResultsClosed, SweepState::kStartedOnOut,
                                           SweepState::kReadOnly, SweepState::kRunGoingOn),
                         [](const ::testing::TestParamInfo<SweepState>& info) {
                             return StateName(info.param);
                         });

}  // namespace
}  // namespace pelmo::test
