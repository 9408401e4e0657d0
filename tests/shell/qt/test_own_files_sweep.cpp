// Every command that writes a file under a name the user chooses -- File > Print to a PDF
// file from the map, a graph, a table and a report, File > Save Workspace, the summary kept
// by Calculate > Start, a new pump library named from a pump's editor -- reached through its
// menu and its dialogs and given every file of the open project and of its results: under its
// own name, in the other case, through a symbolic link and a hard link from another folder
// (the library, which lives in the project's folder whatever folder is chosen: by its name).
// Each is refused, naming the file, and no file of the folder changes. Which files are the
// project's is found apart from the program's own list: by watching the folder while the
// program opens, saves and calculates a project with periodic rules, at every step of the save
// and while the engine runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calc/engine_run.h"
#include "calc/qt/hydr_form.h"
#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/link_form.h"
#include "files/phf_file.h"
#include "files/save_journal.h"
#include "graphs/qt/graph_windows.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "shell/qt/page_setup_form.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;
using FolderBytes = std::map<std::string, std::string>;

FolderBytes BytesOf(const fs::path& folder) {
    FolderBytes bytes;
    for (const auto& e : fs::directory_iterator(folder))
        bytes[e.path().filename().string()] = e.is_regular_file() ? ReadFileBytes(e.path()) : "<not a file>";
    return bytes;
}

// The file serial number of each of the folder's regular files, with the time it was last
// written (ns): a file written since, in place or replaced, differs.
using FileStamp = std::pair<ino_t, long long>;
std::map<std::string, FileStamp> FileNumbers(const fs::path& folder) {
    std::map<std::string, FileStamp> numbers;
    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat st;
        if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0)
            numbers[e.path().filename().string()] = {st.st_ino,
                                                     st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return numbers;
}

// The folder made as it was: files added since removed, files changed or gone written back.
void PutBack(const fs::path& folder, const FolderBytes& was) {
    for (const auto& e : fs::directory_iterator(folder))
        if (!was.count(e.path().filename().string())) fs::remove_all(e.path());
    for (const auto& [name, bytes] : was) {
        const fs::path file = folder / name;
        if (!fs::exists(file) || ReadFileBytes(file) != bytes) {
            std::error_code ec;
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
            WriteFileBytes(file, bytes);
        }
    }
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool HoldsNoCase(const std::string& text, const std::string& name) {
    return Lower(text).find(Lower(name)) != std::string::npos;
}

enum class Command { kPrintMap, kPrintGraph, kPrintTable, kPrintReport, kWorkspace, kSummary, kPumpLibrary };
struct SweepCase {
    Command command;
    bool results;  // the results open (after a calculation), else the project
    const char* name;
};

class OwnFilesSweepTest : public WorkbenchTest, public ::testing::WithParamInterface<SweepCase> {
protected:
    // The names seen in the folder of a project while the program opens it, saves it twice
    // with periodic rules turned on (at every step of each save), calculates it (as the
    // engine starts, while it runs and once it has ended) and closes it; and that folder.
    struct Observed {
        fs::path folder;
        std::set<std::string> names;
    };
    const Observed& ObservedFiles() {
        static Observed seen;
        if (!seen.names.empty()) return seen;
        seen.folder = SampleCopy("observed");
        auto look = [] {
            for (const auto& e : fs::directory_iterator(seen.folder))
                seen.names.insert(e.path().filename().string());
        };
        look();
        StartOn(seen.folder / "TOWN.PRO");
        SaveStepHook() = [look](int32_t) { look(); };
        const CalculationServices services = CalcServices();
        CalcServices().letWindowsPaint = [look, paint = services.letWindowsPaint] {
            look();
            if (paint) paint();
        };
        CalcServices().showStop = [look, stop = services.showStop](bool running) {
            look();
            if (stop) stop(running);
        };
        ModalScript::Push([](QDialog* d) {
            auto* form = dynamic_cast<CtrlSetForm*>(d);
            ASSERT_TRUE(form);
            if (!form->chkPeriodCtrl->isChecked()) form->chkPeriodCtrl->click();
            form->OK->click();
        });
        Choose("mnuEdit", "mnuEditControls");
        for (int save = 0; save < 2; ++save) {
            ProjectModified = true;
            Choose("mnuFile", "mnuFileSave");
            look();
        }
        AnswerCalculationDialog();
        ModalScript::SetStandingAnswer([](QDialog* d) { Answer(d, "", nullptr); });
        Choose("mnuCalc", "mnuCalcStandard");
        ModalScript::SetStandingAnswer(nullptr);
        look();
        EXPECT_EQ(AppObject().Status, 2);
        Choose("mnuFile", "mnuFileClose");
        look();
        SaveStepHook() = nullptr;
        CalcServices() = services;
        Restart();
        return seen;
    }

    // What the dialogs of a command met.
    struct Met {
        std::vector<std::string> messages;
        int fileDialogs = 0;
    };
    // Every dialog of a command answered: the page set-up and the calculation dialog with
    // OK, the first file dialog with `name` (none: Cancel), a later one with Cancel, the
    // printer dialog with OK (`name` typed there when it comes first), a message box with Yes
    // or OK (its text kept).
    static void Answer(QDialog* d, const std::string& name, Met* met) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            if (met) met->messages.push_back(FromQ(box->text()));
            for (QMessageBox::ButtonRole role : {QMessageBox::YesRole, QMessageBox::AcceptRole})
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == role) return b->click();
            return box->reject();
        }
        if (auto* page = qobject_cast<PageForm*>(d)) return page->cmdOK_Click();
        // The report's printer dialog: the PDF file's name typed there.
        if (auto* printer = qobject_cast<QPrintDialog*>(d)) {
            if (met && met->fileDialogs++ == 0 && !name.empty())
                printer->printer()->setOutputFileName(PathToQ(name));
            return d->done(QDialog::Accepted);
        }
        // A pump's editor: its curves asked for, which without a library asks to make one.
        if (auto* link = dynamic_cast<LinkForm*>(d)) {
            link->cmdCurves->click();
            return link->Cancel->click();
        }
        if (auto* form = qobject_cast<HydrForm*>(d)) {
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText("24");
            return form->OK->click();
        }
        if (qobject_cast<QFileDialog*>(d) && met && met->fileDialogs++ == 0 && !name.empty()) {
            d->setProperty("scriptedPath", PathToQ(name));
            return d->done(QDialog::Accepted);
        }
        d->reject();
    }
    // The command run through its menu, each of its dialogs answered so.
    Met Run(Command command, const std::string& name) {
        Met met;
        ModalScript::SetStandingAnswer([&met, name](QDialog* d) { Answer(d, name, &met); });
        if (command == Command::kWorkspace) {
            Choose("mnuFile", "mnuFileWorkSpaceSave");
        } else if (command == Command::kSummary) {
            Choose("mnuCalc", "mnuCalcStandard");
        } else if (command == Command::kPumpLibrary) {
            // A project without a library: its pump's editor from the map's pop-up menu.
            PhfFileLoaded = false;
            AppObject().Files().PHFfile.clear();
            HighlightLinkIndex = FindLinkIndex("PUMP1");
            main_->LinkPopup_Click();
            QAction* edit = main_->Item("mnuPopEL");
            EXPECT_TRUE(edit->isEnabled());
            edit->trigger();
        } else {
            Activate(command);
            Choose("mnuFile", "mnuFilePrint");
        }
        QCoreApplication::processEvents();
        ModalScript::SetStandingAnswer(nullptr);
        return met;
    }
    // The window a print command prints made the active one.
    void Activate(Command command) {
        const char* kind = command == Command::kPrintMap     ? "MapForm"
                           : command == Command::kPrintGraph ? "GraphForm"
                           : command == Command::kPrintTable ? "frmTable"
                                                             : "ReportForm";
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == kind) {
                main_->MdiArea()->setActiveSubWindow(sub);
                return;
            }
        FAIL() << "no window " << kind;
    }
    // The windows a command prints, opened.
    void OpenWindows(Command command) {
        ModalScript::SetStandingAnswer([](QDialog* d) { Answer(d, "", nullptr); });
        if (command == Command::kPrintGraph) ShowLinkGraph({FindLinkIndex("P01")}, 2);
        if (command == Command::kPrintTable) Choose("mnuReport", "mnuReportTable");
        if (command == Command::kPrintReport) Choose("mnuReport", "mnuReportSummary");
        ModalScript::SetStandingAnswer(nullptr);
        QCoreApplication::processEvents();
    }
    void Restart() {
        WorkbenchTest::TearDown();
        WorkbenchTest::SetUp();
    }
    void Choose(const char* menu, const char* item) {
        emit main_->Menu(menu)->aboutToShow();
        QAction* a = main_->Item(item);
        ASSERT_TRUE(a && a->isEnabled()) << item;
        a->trigger();
        QCoreApplication::processEvents();
    }
};

TEST_P(OwnFilesSweepTest, EveryFileOfTheProjectAndItsResultsIsRefusedByName) {
    const SweepCase c = GetParam();
    const Observed& observed = ObservedFiles();
    ASSERT_GT(observed.names.size(), 20u);
    // The observed folder as it was left, open again: the project, or the results of a run.
    dir_ = MakeTempDir("sweep");
    for (const auto& e : fs::directory_iterator(observed.folder))
        fs::copy(e.path(), dir_ / e.path().filename());
    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    PrinterPort::Current().SetOutputFileName("");
    StartOn(dir_ / "TOWN.PRO");
    main_->show();
    if (c.results) {
        AnswerCalculationDialog();
        ModalScript::SetStandingAnswer([](QDialog* d) { Answer(d, "", nullptr); });
        Choose("mnuCalc", "mnuCalcStandard");
        ModalScript::SetStandingAnswer(nullptr);
        ASSERT_EQ(AppObject().Status, 2);
    }
    OpenWindows(c.command);
    // The kept summary: asked for before the run, which then cannot start (no engine), so
    // that the folder is as the command leaves it without a summary.
    const CalculationServices services = CalcServices();
    const fs::path noEngine = MakeTempDir("noengine");
    if (c.command == Command::kSummary) {
        AppObject().Settings().SaveSummary = true;
        CalcServices().programFolder = [noEngine] { return noEngine.string(); };
    }
    const FolderBytes before = BytesOf(dir_);
    const std::map<std::string, FileStamp> files = FileNumbers(dir_);
    // What the command leaves when no name is given: the oracle of every case.
    Run(c.command, "");
    const FolderBytes expected = BytesOf(dir_);
    // A file the command itself writes before it asks for a name (the settings the
    // calculation writes) is another file by then: another name of it made before is not (a
    // file with a second name is given one of its own before it is written).
    const std::map<std::string, FileStamp> replaced = FileNumbers(dir_);
    PutBack(dir_, before);

    const fs::path elsewhere = MakeTempDir("elsewhere");
    int cases = 0;
    // Each file under its own name, and under one other way to it -- the other case, a
    // symbolic link, a hard link from another folder -- turn about from one command to the
    // next, so that the commands together take every file every way.
    std::size_t turn = std::size_t(c.command) + (c.results ? 1 : 0);
    for (const std::string& file : observed.names) {
        std::vector<fs::path> ways = {dir_ / file};
        const auto number = files.find(file);
        const bool sameFile =
            number != files.end() && replaced.count(file) && replaced.at(file) == number->second;
        // The library takes only the name: no way to it from another folder.
        switch (c.command == Command::kPumpLibrary ? 0 : turn++ % 3) {
            case 0: {
                std::string other = Lower(file);
                if (other == file) std::transform(other.begin(), other.end(), other.begin(), ::toupper);
                ways.push_back(dir_ / other);
                break;
            }
            case 1:
                fs::create_symlink(dir_ / file, elsewhere / ("link-" + file));
                ways.push_back(elsewhere / ("link-" + file));
                break;
            default:
                // A file the command writes itself, or one not there: a link to its name.
                if (sameFile)
                    fs::create_hard_link(dir_ / file, elsewhere / ("same-" + file));
                else
                    fs::create_symlink(dir_ / file, elsewhere / ("same-" + file));
                ways.push_back(elsewhere / ("same-" + file));
        }
        for (const fs::path& typed : ways) {
            SCOPED_TRACE(typed.string());
            const Met met = Run(c.command, typed.string());
            // The refusal: the first message that speaks of the open project, naming the file.
            const auto refusal = std::find_if(
                met.messages.begin(), met.messages.end(),
                [](const std::string& m) { return m.find("of the open project") != std::string::npos; });
            ASSERT_NE(refusal, met.messages.end()) << ::testing::PrintToString(met.messages);
            EXPECT_TRUE(HoldsNoCase(*refusal, file)) << *refusal;
            EXPECT_EQ(BytesOf(dir_), expected);
            PutBack(dir_, before);
            ++cases;
        }
        for (const char* link : {"link-", "same-"}) fs::remove(elsewhere / (link + file));
    }
    RecordProperty("cases", cases);
    std::string all;
    for (const std::string& n : observed.names) all += n + " ";
    RecordProperty("names", all);
    CalcServices() = services;
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, OwnFilesSweepTest,
                         ::testing::Values(SweepCase{Command::kPrintMap, false, "PrintMapOfProject"},
                                           SweepCase{Command::kPrintMap, true, "PrintMapOfResults"},
                                           SweepCase{Command::kPrintGraph, true, "PrintGraph"},
                                           SweepCase{Command::kPrintTable, true, "PrintTable"},
                                           SweepCase{Command::kPrintReport, true, "PrintReport"},
                                           SweepCase{Command::kWorkspace, false, "WorkspaceOfProject"},
                                           SweepCase{Command::kWorkspace, true, "WorkspaceOfResults"},
                                           SweepCase{Command::kSummary, false, "KeptSummary"},
                                           SweepCase{Command::kPumpLibrary, false, "NewPumpLibrary"}),
                         CaseName);

}  // namespace
}  // namespace pelmo::test
