// Every action of the main window, the list taken from the window itself -- each menu item
// as its menu offers it, each shortcut key, each toolbar button, each item of the popup
// menus, the map window's own items and close box -- judged in every state of the program
// by a table written apart from the window's rules (action_table.h):
// - what each action offers, as a key or a button finds it with no menu opened, and as a
//   user meets it opening each menu of the menu bar by a click on its title;
// - an action the table offers, run by every way to it with every dialog answered by its
//   default, by OK and by Cancel: the program lives and tells no fault, and no file changes
//   but those the command names;
// - an action the table refuses, forced by every way past its state (the item or button
//   triggered though disabled, its key, its command run without its item): it shows no
//   dialog and changes no model, no window and no file.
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
#include "action_waiting.h"
#include "calc/engine_run.h"
#include "calc/results_engine_util.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "platform/common_dialog.h"
#include "project_windows_test.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "snapshots.h"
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
        // The editor of the settings is there, whatever the machine holds: one that opens
        // nothing.
        const fs::path editors = MakeTempDir("editor");
        WriteFileBytes(editors / "xdg-open", "#!/bin/sh\nexit 0\n");
        fs::permissions(editors / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        setenv("PATH", (editors.string() + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override {
        ModalScript::SetStandingAnswer(nullptr);
        ProjectWindowsTest::TearDown();
        CalcServices() = savedCalc_;
        setenv("PATH", savedPath_.c_str(), 1);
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
        // Every toolbar and the status bar shown, as the table has them, whatever a route
        // before switched off and the exit kept.
        for (const char* key :
             {"StandardVisible", "ZoomVisible", "ToolboxVisible", "ResultsVisible", "StatusbarVisible"})
            WriteLocalCfg("Toolbars", key, "True", kConfigFileName);
        ModalScript::Clear();
        ModalScript::ClearShown();
    }

    // The map's window closed as a user closes it: by its own Close key, or its close box.
    void CloseMap(bool byKey) {
        ASSERT_EQ(main_->MdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* map = main_->MdiArea()->subWindowList().front();
        if (!byKey) return map->close(), Settle();
        QAction* close = nullptr;
        for (QAction* a : map->systemMenu()->actions())
            if (!a->shortcut().isEmpty() && a->shortcut() == QKeySequence(QKeySequence::Close)) close = a;
        ASSERT_NE(close, nullptr);
        QApplication::setActiveWindow(main_.get());
        map->widget()->setFocus();
        const QKeyCombination key = close->shortcut()[0];
        QTest::keyClick(map->widget(), key.key(), key.keyboardModifiers());
        Settle();
    }

    // The program brought into the state, on a fresh copy of the sample; false (told) when it
    // could not be.
    bool Enter(SweepState state);
    // What tells the state apart; an action that changed it leaves the next to a fresh start.
    std::string Signature() const;
    // The model, down to the last bit of each coordinate, and the program's flags.
    static std::string ModelPrint();
    // The windows: the main window's children and every other window shown.
    std::string WindowPrint() const;
    // The actions' offers against the table: as they stand, and (`throughMenus`) as a user
    // opening every menu and raising every popup meets them.
    void CheckTable(const std::string& when, bool throughMenus);
    Offers PopupOffers();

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
    std::string savedPath_;
    // A dialog of a command is open: the table refuses every action.
    bool dialogOpen_ = false;
    std::string openDialog_;
    std::string signature_;
    std::string lastRoute_ = "the state's making";
    SweepCounts counts_;
    std::set<std::size_t> quiet_;  // routes whose default run showed no dialog
    // The waiting cases met, and whether each still failed.
    std::map<const Waiting*, bool> waitingFailed_;

    // A waiting case that no longer fails is to be taken off the list.
    void TellWaiting() {
        for (const auto& [waiting, failed] : waitingFailed_)
            if (!failed)
                ADD_FAILURE() << RouteKindName(waiting->kind) << " " << waiting->action << " in "
                              << StateName(GetParam()) << " passes now: take it off the waiting list ("
                              << waiting->why << ")";
        int failing = 0;
        for (const auto& [waiting, failed] : waitingFailed_) failing += failed ? 1 : 0;
        if (failing > 0) std::printf("%d cases of the waiting list still wait\n", failing);
    }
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
        case SweepState::kMapClosedByKey:
        case SweepState::kMapClosedByBox:
            StartOn(dir_ / "TOWN.PRO");
            CloseMap(state == SweepState::kMapClosedByKey);
            break;
    }
    QCoreApplication::processEvents();
    const bool entered = main_ && ModalScript::Pending() == 0 && StateHolds(state);
    EXPECT_TRUE(entered) << StateName(state) << ": " << Messages();
    ModalScript::Clear();
    main_->SetPopupsShown(false);
    Settle();
    // A calculation's state is judged once the calculation runs.
    if (state != SweepState::kRunGoingOn) CheckTable("after the state's making", counts_.starts == 0);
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
                    "|" + app.Files().OUTfile + "|" + app.Files().RPTfile + "|" + std::to_string(NodeCount);
    for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
        s += "|" + FromQ(sub->widget()->objectName());
    // The toolbars and the status bar switched on and off decide which buttons show.
    for (const char* item : {"mnuViewToolbarView0", "mnuViewToolbarView1", "mnuViewToolbarView2",
                             "mnuViewToolbarView3", "mnuViewStatusbar"})
        s += main_->Item(item)->isChecked() ? "+" : "-";
    return s;
}

std::string ActionSweepTest::ModelPrint() {
    clsPelmo& app = AppObject();
    std::string s = std::to_string(app.Status) + (app.Runflag ? "r" : "") + (ProjectModified ? "m" : "") +
                    (ProjectLockedByOther ? "l" : "") + (CalculationRunning ? "c" : "") + "|" +
                    app.Files().Path() + "|" + app.Files().PROfile + "|" + app.Files().OUTfile + "\n";
    // A closed project may leave its counts beside emptied lists: what cannot be read is
    // compared as that.
    for (std::string (*part)() : {fuzz::NetworkSnapshot, fuzz::PolylineSnapshot, fuzz::ContourSnapshot,
                                  fuzz::PatternSnapshot, fuzz::LibrarySnapshot, fuzz::ControlSnapshot,
                                  fuzz::QualitySnapshot}) {
        try {
            s += part();
        } catch (const std::exception& e) {
            s += std::string("unreadable: ") + e.what() + "\n";
        }
    }
    char bits[64];
    for (int32_t i = 1; i <= NodeCount && NodeZ.InRange(i) && NodeX.InRange(i) && NodeY.InRange(i); ++i) {
        std::snprintf(bits, sizeof bits, "%a %a %a\n", NodeX(i), NodeY(i), NodeZ(i));
        s += bits;
    }
    return s;
}

std::string ActionSweepTest::WindowPrint() const {
    std::string s;
    if (main_)
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
            s += "child " + FromQ(sub->widget() ? sub->widget()->objectName() : QString()) + "\n";
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != main_.get())
            s += std::string("window ") + w->metaObject()->className() + " " + FromQ(w->objectName()) + "\n";
    return s;
}

Offers ActionSweepTest::PopupOffers() {
    Offers out;
    // Raised by a window of the area (the map's right click); nothing raises them without.
    if (main_->MdiArea()->subWindowList().isEmpty()) return out;
    for (const auto& [name, raise] : PopupRaisers()) {
        SetPopupContext(*main_);
        Dispatch([this, raise = raise] { (main_.get()->*raise)(); });
        OffersInMenu(main_->Menu(name), true, out);
    }
    return out;
}

void ActionSweepTest::CheckTable(const std::string& when, bool throughMenus) {
    const std::string state = StateName(GetParam());
    if (const std::string wrong = AgainstTable(OffersAsTheyStand(*main_), Column(GetParam())); !wrong.empty())
        ADD_FAILURE() << "with no menu opened " << when << ", in " << state << ": " << wrong;
    if (!throughMenus) return;
    Offers met = OffersThroughMenus(*main_);
    met.merge(PopupOffers());
    if (const std::string wrong = AgainstTable(met, Column(GetParam())); !wrong.empty())
        ADD_FAILURE() << "through the menus " << when << ", in " << state << ": " << wrong;
}

int ActionSweepTest::RunRoute(const Route& route, Answer answer) {
    // Named first: the route may close the window its action belongs to.
    const std::string where = RouteName(route) + " (" + AnswerName(answer) + ") in " + StateName(GetParam()) +
                              (dialogOpen_ ? " with " + openDialog_ + " open" : "");
    lastRoute_ = RouteName(route) + " (" + AnswerName(answer) + ")";
    // A document window's items that only place it are the window system's own: run, not in
    // the table.
    const std::optional<bool> tabled = TableOffers(TableName(route), Column(GetParam()));
    if (!tabled && route.kind != RouteKind::kWindowMenu) ADD_FAILURE() << TableName(route) << " is not in the table";
    const bool offers = tabled.value_or(true) && !dialogOpen_;
    const Waiting* waiting = WaitingFor(route, dialogOpen_ ? 'D' : Column(GetParam()));
    if (waiting && waiting->ends) {
        waitingFailed_[waiting] = true;
        if (std::getenv("PELMO_SWEEP_TRACE")) std::printf("waiting, not run (%s): %s\n", waiting->why, where.c_str());
        return 0;
    }
    const FolderSnapshot before = Snapshot();
    const std::string modelBefore = offers ? "" : ModelPrint(), windowsBefore = WindowPrint();
    std::vector<std::string> told;
    ModalScript::ClearShown();
    // A user who met the same questions twenty times over gives up: Cancel from then on.
    int asked = 0;
    ModalScript::SetStandingAnswer([answer, &told, &asked](QDialog* d) {
        AnswerDialog(d, ++asked > 20 ? Answer::kCancel : answer, told);
    });
    const Performed done = Perform(*main_, route, offers);
    Settle();
    ModalScript::SetStandingAnswer([&told](QDialog* d) { AnswerDialog(d, Answer::kDefault, told); });
    const int dialogs = int(ModalScript::Shown().size());
    ++counts_.runs;
    if (std::getenv("PELMO_SWEEP_TRACE"))
        std::printf("%s: %s%s%s, %d dialogs, %zu messages\n", where.c_str(), offers ? "offered" : "refused",
                    done.forced ? ", forced" : "", done.triggered ? ", ran" : "", dialogs, told.size());
    std::vector<std::string> faults;
    for (const std::string& text : told)
        if (text.find(Str(2552)) != std::string::npos) faults.push_back(where + " told a fault:\n" + text);
    const std::vector<std::string> changed = ChangedFiles(before, Snapshot());
    if (!offers) {
        // Refused: nothing happens, whatever way the user or the program tried.
        if (dialogs > 0) faults.push_back(where + " showed " + ModalScript::Shown().front());
        if (!changed.empty()) faults.push_back(where + " changed " + changed.front());
        if (ModelPrint() != modelBefore) faults.push_back(where + " changed the model");
        if (const std::string after = WindowPrint(); after != windowsBefore)
            faults.push_back(where + " changed the windows:\n" + windowsBefore + "to\n" + after);
    } else {
        for (const std::string& file : changed)
            if (!MayChange(route, answer, file)) faults.push_back(where + " changed " + file);
    }
    if (waiting) {
        waitingFailed_[waiting] = waitingFailed_[waiting] || !faults.empty();
        if (!faults.empty() && std::getenv("PELMO_SWEEP_TRACE"))
            std::printf("waiting (%s): %s\n", waiting->why, faults.front().c_str());
    } else {
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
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
        if (!bound.action && !bound.sub && bound.kind != RouteKind::kCommand) {
            quiet_.insert(r);  // not in this state's window (a recent project's item)
            continue;
        }
        // Nothing to force past where the table offers the action: its own ways run it.
        const bool offers = TableOffers(TableName(bound), Column(GetParam())).value_or(true);
        if (offers && (bound.kind == RouteKind::kForced || bound.kind == RouteKind::kCommand)) {
            quiet_.insert(r);
            continue;
        }
        const int dialogs = RunRoute(bound, answer);
        Tidy();
        // What a key or a button finds after the route, no menu opened: the state's.
        if (Signature() == signature_) CheckTable("after " + lastRoute_, false);
        if (answer == Answer::kDefault && dialogs == 0) quiet_.insert(r);
    }
    return true;
}

TEST_P(ActionSweepTest, EveryActionAsTheTableSays) {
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
                // Once the engine has written what it writes at its start.
                if (began || !CalculationRunning || !main_->StopButton()->isVisible() ||
                    !fs::exists(dir_ / "TOWN.OUT.part"))
                    return;
                began = true;
                poll.stop();
                signature_ = Signature();
                if (job == 0) CheckTable("once the calculation runs", true);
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
    TellWaiting();
    RecordProperty("routes", int(routes.size()));
    RecordProperty("runs", counts_.runs);
    std::printf("%s: %zu routes, %d runs, %d starts, %.1f s\n", StateName(state).c_str(), routes.size(),
                counts_.runs, counts_.starts,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Each dialog a command of the File, Edit and Calculate menus opens, open: every action of the
// main window is refused, whatever way reaches it -- the item or button forced, its key
// (queued before the dialog took the keys), its command run without its item. The commands
// are every item of those menus the table offers in the state; those that open no dialog
// have nothing to hold off.
class DialogOpenSweepTest : public ActionSweepTest {
protected:
    // Runs the routes from `job` on inside the dialog the item opens; false when the item
    // opened none. Stops (with `job` the next to run) when a route changed the state.
    bool SweepInsideDialogOf(const Route& item, std::size_t& job, const std::vector<Route>& routes) {
        bool opened = false;
        std::vector<std::string> told;
        ModalScript::SetStandingAnswer([&](QDialog* d) {
            if (opened) return AnswerDialog(d, Answer::kCancel, told);
            opened = true;
            openDialog_ = RouteName(item) + "'s \"" + FromQ(d->windowTitle()) + "\"";
            QPointer<QDialog> dialog(d);
            dialogOpen_ = true;
            const std::string inside = Signature();
            for (; job < routes.size() && dialog && dialog->isVisible(); ++job) {
                if (Signature() != inside) break;
                const Route bound = Bind(*main_, routes[job]);
                if (!bound.action && !bound.sub && bound.kind != RouteKind::kCommand) continue;
                RunRoute(bound, Answer::kCancel);
            }
            dialogOpen_ = false;
            // The routes' own answers are gone with them: this dialog is left by Cancel.
            ModalScript::SetStandingAnswer([&told](QDialog* other) { AnswerDialog(other, Answer::kCancel, told); });
            if (dialog && dialog->isVisible()) AnswerDialog(dialog, Answer::kCancel, told);
        });
        Perform(*main_, item, true);
        Settle();
        ModalScript::SetStandingAnswer(nullptr);
        Tidy();
        return opened;
    }
};

TEST_P(DialogOpenSweepTest, EveryDialogHoldsOffEveryAction) {
    const SweepState state = GetParam();
    const auto start = std::chrono::steady_clock::now();
    if (!Enter(state)) return;
    const std::vector<Route> routes = RoutesOf(*main_);
    std::vector<Route> items;
    for (const Route& r : routes)
        if (r.kind == RouteKind::kMenu && !r.menus.empty() &&
            (r.menus.front() == "mnuFile" || r.menus.front() == "mnuEdit" || r.menus.front() == "mnuCalc") &&
            TableOffers(r.name, Column(state)).value_or(false))
            items.push_back(r);
    int dialogs = 0;
    for (const Route& item : items) {
        std::size_t job = 0;
        while (job < routes.size()) {
            if (Signature() != signature_ && !Enter(state)) return;
            const Route bound = Bind(*main_, item);
            const std::size_t from = job;
            if (!bound.action || !SweepInsideDialogOf(bound, job, routes)) break;
            if (from == 0) ++dialogs;
            // A route that changed the state was told; the dialog is opened again for the next.
            if (job == from) break;
        }
        if (Signature() != signature_ && !Enter(state)) return;
    }
    EXPECT_GT(dialogs, 5);
    TellWaiting();
    std::printf("%s: %zu commands, %d with a dialog, %zu routes, %d runs, %.1f s\n", StateName(state).c_str(),
                items.size(), dialogs, routes.size(), counts_.runs,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

INSTANTIATE_TEST_SUITE_P(States, DialogOpenSweepTest,
                         ::testing::Values(SweepState::kProject, SweepState::kProjectChanged, SweepState::kResults),
                         [](const ::testing::TestParamInfo<SweepState>& info) {
                             return StateName(info.param);
                         });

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
                                           SweepState::kReadOnly, SweepState::kRunGoingOn,
                                           SweepState::kMapClosedByKey, SweepState::kMapClosedByBox),
                         [](const ::testing::TestParamInfo<SweepState>& info) {
                             return StateName(info.param);
                         });

}  // namespace
}  // namespace pelmo::test
