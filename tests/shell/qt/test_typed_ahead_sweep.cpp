// Input typed ahead of a command that shows progress or waits: every such command, as a user
// reaches it (the menu, its dialog answered), started from the event queue with the input
// queued behind it in one burst, so that it arrives while the command works -- arrows, Return,
// Escape, Alt+O, Alt+F4, a second change of the same box, a click on another window,
// File > Close.
// The judge, written apart from the program: the program lives to the end of the input, no
// handler fails, nothing stays held, and the project's folder holds the same files, byte for
// byte, as when the same input is given once the command has ended (what was typed ahead waits
// for the end and acts then), or as with no input at all (it was refused: a close box behind a
// dialog).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/save_progress.h"
#include "map/qt/map_form.h"
#include "mapedit/qt/find_form.h"
#if __has_include("platform/qt/busy_input.h")
#include "platform/qt/busy_input.h"
#else
namespace pelmo {
inline std::size_t HeldInputCount() {
    return 0;
}
}  // namespace pelmo
#endif
#include "shell/qt/add_ins_form.h"
#include "shell/qt/project_windows_test.h"
#include "support/typed_ahead.h"
#include "tables/qt/data_form.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class TypedAheadSweepTest;

// A command that shows progress or waits: what it needs first, and the command itself.
struct Command {
    const char* name;
    std::function<void(TypedAheadSweepTest&)> before;
    std::function<void(TypedAheadSweepTest&)> run;
};

// Input typed ahead, queued in one burst.
struct Burst {
    const char* name;
    std::function<void(TypedAheadSweepTest&)> queue;
    bool stops = false;  // holds the way to stop a task (Escape), which acts while the task runs
};

class TypedAheadSweepTest : public ProjectWindowsTest {
public:
    const std::chrono::milliseconds kSaveDelay = SaveProgress::Delay();
    ~TypedAheadSweepTest() override { SaveProgress::Delay() = kSaveDelay; }
    // The folder a case starts in: a copy of the sample, or of the sample calculated.
    void StartIn(const fs::path& from, const std::string& hint, bool results) {
        dir_ = SampleCopy(hint);
        if (results) fs::copy(from, dir_, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
        if (results) {
            main_ = ::pelmo::StartWorkbench("");
            ASSERT_TRUE(main_);
            main_->resize(1000, 700);
        } else {
            StartOn(dir_ / "TOWN.PRO");
        }
        main_->show();
        main_->activateWindow();
        QApplication::setActiveWindow(main_.get());
        Settle();
    }
    static void Settle() {
        for (int round = 0; round < 12; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static const fs::path& Calculated() {
        static const fs::path dir = CalculatedSample("typed_calc");
        return dir;
    }
    // One case: the folder's files once the command and the input have ended, the input
    // queued behind the command (ahead) or given once the command has ended. Each case starts
    // as a new user on a new copy, so that no case's settings reach another.
    FolderBytes RunCase(const Command& command, const Burst* burst, bool ahead, int index) {
        // A save shows its progress (and lets events run) from its start.
        SaveProgress::Delay() = std::chrono::milliseconds(0);
        if (index > 0) {
            TearDown();
            SetUp();
        }
        const bool results = std::string(command.name).find("results") != std::string::npos;
        // Names of one length: a results file holds the folder's path in a field of fixed width.
        StartIn(Calculated(), "typed" + std::to_string(100 + index), results);
        if (!main_) return {};
        // Every message shown is kept, answered by its default.
        ModalScript::SetUnscriptedAnswer([this](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            if (!box) return d->reject();
            said_.push_back(FromQ(box->text()));
            if (QAbstractButton* button = box->defaultButton())
                button->click();
            else
                box->accept();
        });
        if (command.before) command.before(*this);
        Settle();
        untouched_ = Seen();
        // The command chosen; the input typed as it begins, or once it has ended.
        TypedAhead::Queue([this, &command, burst, ahead] {
            if (burst && ahead) burst->queue(*this);
            command.run(*this);
        });
        Settle();
        if (burst && !ahead) burst->queue(*this);
        Settle();
        // No handler failed on the way.
        for (const std::string& text : said_)
            EXPECT_EQ(text.find("failed in the window"), std::string::npos)
                << command.name << ", " << (burst ? burst->name : "no input")
                << (ahead ? " ahead: " : " after: ") << text;
        said_.clear();
        EXPECT_EQ(HeldInputCount(), 0u) << command.name;
        ModalScript::Clear();
        Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
        FolderBytes seen = Seen();
        main_.reset();
        Settle();
        seen.merge(Normalised(FolderBytesOf(dir_)));
        return seen;
    }
    // What the case leaves: the folder's files, and what a command that writes none leaves
    // in the program (what is open, the reliability's percentages and whether they stand).
    FolderBytes Seen() const {
        std::string state = "status " + std::to_string(AppObject().Status) +
                            (ReliabilityCalculated ? ", calculated" : ", not calculated");
        if (!NodeSuppliedPercent.Empty())
            for (int32_t j = NodeSuppliedPercent.LBound(); j <= NodeSuppliedPercent.UBound(); ++j)
                state += " " + std::to_string(NodeSuppliedPercent(j));
        FolderBytes seen = Normalised(FolderBytesOf(dir_));
        seen["<reliability>"] = state;
        return seen;
    }
    // The folder's own path written as <dir>; the engine's report without its run time.
    FolderBytes Normalised(FolderBytes bytes) const {
        const std::string path = dir_.string();
        for (auto& [name, text] : bytes)
            for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
                text.replace(at, path.size(), "<dir>");
        // The results file holds the folder's path in fields of fixed width: their padding goes.
        if (auto results = bytes.find("TOWN.OUT"); results != bytes.end())
            results->second = std::regex_replace(results->second, std::regex("  +"), " ");
        // The minute a run began, in the results' title and the report's head: two runs of a
        // case may fall either side of a minute's turn.
        static const std::regex minute("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}");
        for (const char* name : {"TOWN.OUT", "$$"})
            if (auto file = bytes.find(name); file != bytes.end())
                file->second = std::regex_replace(file->second, minute, "<minute>");
        if (auto report = bytes.find("$$"); report != bytes.end())
            report->second = std::regex_replace(report->second, std::regex("[0-9.e+-]+ s"), "<time> s");
        // The record of the program's own files is its bookkeeping of what it writes, not a
        // file the command acts on: a stopped run may leave what it noted before it stopped.
        bytes.erase(".pelmo-own-files");
        return bytes;
    }
    MDIMain& Main() { return *main_; }
    std::vector<std::string> said_;
    FolderBytes untouched_;  // the folder as the command found it
    const fs::path& Dir() const { return dir_; }
    void ChooseItem(const char* menu, const char* item) { Choose(menu, item); }
};

// The Network data window open with its "Show data" box holding the focus, as it has when the
// window opens.
void OpenNetworkData(TypedAheadSweepTest& t) {
    t.Main().ApplyMenuState("mnuEdit");
    t.Main().Item("mnuEditData")->trigger();
    TypedAheadSweepTest::Settle();
    if (frmData* w = TheDataWindow()) w->cboData->setFocus();
}

Command DataKind(const char* name, int kind) {
    return {name, OpenNetworkData, [kind](TypedAheadSweepTest&) {
                if (frmData* w = TheDataWindow()) w->cboData->setCurrentIndex(kind);
            }};
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"File > Open of the project", nullptr,
         [](TypedAheadSweepTest& t) {
             ModalScript::PushFileName((t.Dir() / "TOWN.PRO").string());
             ModalScript::Push([](QDialog* d) {
                 if (auto* form = qobject_cast<ProjectForm*>(d)) form->cmdOpen_Click();
             });
             t.ChooseItem("mnuFile", "mnuFileOpen");
         }},
        {"File > Open of its results", nullptr,
         [](TypedAheadSweepTest& t) {
             ModalScript::PushFileName((t.Dir() / "TOWN.OUT").string());
             t.ChooseItem("mnuFile", "mnuFileOpen");
         }},
        {"File > Save", [](TypedAheadSweepTest&) { ProjectModified = true; },
         [](TypedAheadSweepTest& t) { t.ChooseItem("mnuFile", "mnuFileSave"); }},
        {"File > Save As", nullptr,
         [](TypedAheadSweepTest& t) {
             ModalScript::PushFileName((t.Dir() / "COPY.PRO").string());
             t.ChooseItem("mnuFile", "mnuFileSaveAs");
         }},
        {"File > Save Workspace", nullptr,
         [](TypedAheadSweepTest& t) {
             ModalScript::PushFileName((t.Dir() / "VIEW.MCI").string());
             t.ChooseItem("mnuFile", "mnuFileWorkSpaceSave");
         }},
        {"File > Print", nullptr,
         [](TypedAheadSweepTest& t) {
             ModalScript::Push([](QDialog* d) {
                 if (auto* page = qobject_cast<PageForm*>(d)) page->cmdOK_Click();
             });
             t.ChooseItem("mnuFile", "mnuFilePrint");
         }},
        DataKind("Network data: the first kind", 0),
        DataKind("Network data: the second kind", 1),
        DataKind("Network data: the third kind", 2),
        {"Calculate > Start", nullptr,
         [](TypedAheadSweepTest& t) {
             AnswerCalculationDialog();
             t.ChooseItem("mnuCalc", "mnuCalcStandard");
         }},
        {"Report > Table on the results",
         [](TypedAheadSweepTest& t) {
             ModalScript::PushFileName((t.Dir() / "TOWN.OUT").string());
             t.ChooseItem("mnuFile", "mnuFileOpen");
         },
         [](TypedAheadSweepTest& t) { t.ChooseItem("mnuReport", "mnuReportTable"); }},
        {"Reliability > Calculate on the results",
         [](TypedAheadSweepTest& t) {
             // Tools > Add-Ins, the reliability add-in switched on, OK; then the results opened.
             ModalScript::Push([](QDialog* d) {
                 auto* dialog = dynamic_cast<frmAddIns*>(d);
                 if (!dialog || dialog->lstAddIns->count() < 1) return d->reject();
                 dialog->lstAddIns->item(0)->setCheckState(Qt::Checked);
                 dialog->cmdOK_Click();
             });
             t.ChooseItem("mnuTools", "mnuToolsAddins");
             ModalScript::PushFileName((t.Dir() / "TOWN.OUT").string());
             t.ChooseItem("mnuFile", "mnuFileOpen");
             DefaultPressureThreshold = 10;  // the calculation's minimum pressure
         },
         [](TypedAheadSweepTest& t) { t.ChooseItem("mnuReliability", "mnuReliabilityCalc"); }},
        {"Find (Ctrl+F) of a name", nullptr,
         [](TypedAheadSweepTest&) {
             ModalScript::Push([](QDialog* d) {
                 auto* find = dynamic_cast<frmFind*>(d);
                 if (!find) return d->reject();
                 find->txtFind->setText("J13");
                 find->cmdOK_Click();
             });
             if (MapForm* map = TheMapForm()) {
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, "f");
                 QApplication::sendEvent(map->Map, &press);
             }
         }},
        {"Edit > Curves", nullptr, [](TypedAheadSweepTest& t) { t.ChooseItem("mnuEdit", "mnuEditCurve"); }},
        {"Edit > Patterns", nullptr,
         [](TypedAheadSweepTest& t) { t.ChooseItem("mnuEdit", "mnuEditDemand"); }},
    };
    return commands;
}

void Keys(std::initializer_list<int> keys, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    for (int key : keys) TypedAhead::Key(key, mods);
}

const std::vector<Burst>& Bursts() {
    static const std::vector<Burst> bursts = {
        {"arrows",
         [](TypedAheadSweepTest&) {
             Keys({Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right});
         }},
        {"Return", [](TypedAheadSweepTest&) { TypedAhead::Key(Qt::Key_Return, Qt::NoModifier, "\r"); }},
        {"Escape", [](TypedAheadSweepTest&) { TypedAhead::Key(Qt::Key_Escape, Qt::NoModifier, "\x1b"); },
         true},
        {"Alt+O", [](TypedAheadSweepTest&) { TypedAhead::Key(Qt::Key_O, Qt::AltModifier, "o"); }},
        {"Alt+F4",
         [](TypedAheadSweepTest& t) {
             QWidget* active = QApplication::activeWindow();
             TypedAhead::CloseBox(active ? active : &t.Main());
         }},
        {"a second change of the same box, after Alt+O",
         [](TypedAheadSweepTest&) {
             TypedAhead::Key(Qt::Key_O, Qt::AltModifier, "o");
             Keys({Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down});
         }},
        {"a click on another window",
         [](TypedAheadSweepTest&) {
             if (MapForm* map = TheMapForm()) TypedAhead::Click(map->Map);
         }},
        {"File > Close (a click on File, a click on Close)",
         [](TypedAheadSweepTest& t) {
             // Where the menu drops down and its item Close will be.
             QMenuBar* bar = t.Main().menuBar();
             QMenu* file = t.Main().Menu("mnuFile");
             const QRect title = bar->actionGeometry(file->menuAction());
             emit file->aboutToShow();
             file->ensurePolished();
             file->adjustSize();
             QAction* close = t.Main().Item("mnuFileClose");
             const QPoint inMenu = file->actionGeometry(close).center();
             const QPoint global = bar->mapToGlobal(title.bottomLeft()) + inMenu;
             TypedAhead::ClickAt(bar, title.center());
             TypedAhead::ClickAt(&t.Main(), t.Main().mapFromGlobal(QPointF(global)));
         }},
    };
    return bursts;
}

// Where two folders' files first differ, for the failure's text.
std::string FirstDifferences(const FolderBytes& a, const FolderBytes& b) {
    std::string text;
    auto shown = [](const std::string& bytes, std::size_t at) {
        std::string part = bytes.substr(at > 20 ? at - 20 : 0, 60);
        for (char& c : part)
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '.';
        return part;
    };
    for (const auto& [name, bytes] : a) {
        const auto it = b.find(name);
        if (it == b.end() || it->second == bytes) continue;
        std::size_t at = 0;
        while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
        text += "\n  " + name + " at " + std::to_string(at) + ": [" + shown(bytes, at) + "] / [" +
                shown(it->second, at) + "]";
    }
    return text;
}

class TypedAheadSweep : public TypedAheadSweepTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(TypedAheadSweep, InputTypedAheadActsAsOnceTheCommandHasEnded) {
    const Command& command = Commands()[GetParam()];
    int index = 0;
    const FolderBytes none = RunCase(command, nullptr, false, index++);
    ASSERT_FALSE(none.empty());
    for (const Burst& burst : Bursts()) {
        const FolderBytes after = RunCase(command, &burst, false, index++);
        const FolderBytes ahead = RunCase(command, &burst, true, index++);
        // What was typed ahead acted once the command had ended, or was refused; Escape may
        // have stopped a task, which then leaves every file as it was.
        if (ahead == none || (burst.stops && ahead == untouched_)) continue;
        EXPECT_EQ(FolderDifference(after, ahead), "")
            << command.name << ", " << burst.name << FirstDifferences(after, ahead);
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (char c : std::string(Commands()[info.param].name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, TypedAheadSweep, ::testing::Range<std::size_t>(0, Commands().size()),
                         CaseName);

}  // namespace
}  // namespace pelmo::test
