// Every name the program writes, deletes or clears of its own picking may already hold
// something of the user's: a file, a folder, a symbolic link, a second name of a file kept
// elsewhere, a file the user cannot read. Each such thing is put under every name at once
// (the names listed from the code: the logs, the run's files and marks, the saves' temporary
// files and backups, the prints' partial files, the record of the program's files, the
// project's settings) and every command that touches them is run through its menu and real
// dialogs. Judged by the user's bytes alone: whatever stood under a name is still there after
// the command, under its name or another beside it (a link still leading to its file, a
// folder still holding its file), and one that left its name is named by a message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QMessageBox>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "shell/qt/going_along.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

// The names the program writes, deletes or clears in the project's folder by names of its
// own picking (not the user's): where each comes from in the program.
const std::vector<std::string> kNames = {
    "TOWN.log",           // the input-error log and the paste log: cleared at the open
    "P96TMP.PRO",         // the calculation's temporary project file: removed after the run
    "P96TMP.PRO.BAK",     // its backup
    "TOWN.STT",           // the expanded controls a run writes
    "$",                  // the engine's report
    "$$",                 // the engine's status file
    "QORSIM.INI.BAK",     // the backup of the calculation's settings
    "QORSIM.RUN",         // the mark of a running calculation
    "TOWN.OUT.part",      // the results a run begins
    "TOWN.HBI.part",      // the hydraulics a run begins
    "TOWN.OUT.previous",  // the results of before, set aside during a run
    "~TOWN.BAS.TMP",      // a save's temporary files
    "~TOWN.PRO.TMP",
    "~TMP.BAS",           // the shared temporary names of earlier versions
    ".~TOWN.PRO.a1B2c3",  // a whole-file write's temporary file
    ".~MAP.pdf.part",     // a print's partial file
    "MAP.pdf.BAK",        // the backup of a print's file
    "TOWN.PRO.BAK",       // a save's backups
    "BAS.BAK",
    "XY.BAK",
    "VIEW.mac.BAK",      // the backup of a saved workspace
    ".pelmo-own-files",  // the record of the program's own files
    "TOWN.ini",          // the project's settings (its lock)
};

enum class Kind { kFile, kFolder, kLink, kHardLink, kUnreadable };
const char* KindName(Kind k) {
    switch (k) {
        case Kind::kFile:
            return "a file of the user's";
        case Kind::kFolder:
            return "a folder";
        case Kind::kLink:
            return "a symbolic link to a file of the user's";
        case Kind::kHardLink:
            return "a second name of a file of the user's";
        case Kind::kUnreadable:
            return "a file the user cannot read";
    }
    return "";
}

// Bytes of the user's own: no form the program gives its files (lines end in LF alone).
std::string UsersBytes(const std::string& name) {
    return "My own notes on " + name + "\nkept by hand, nothing else has them\n";
}

// True when every line of `was` stands in `now` in its order (a settings file written in place
// keeps all it held).
bool LinesHeld(const std::string& was, const std::string& now) {
    std::size_t at = 0;
    for (std::size_t start = 0; start < was.size();) {
        const std::size_t end = std::min(was.find('\n', start), was.size());
        const std::string line = was.substr(start, end - start);
        const std::size_t found = now.find(line, at);
        if (found == std::string::npos) return false;
        at = found + line.size();
        start = end + 1;
    }
    return true;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

class NamesLookedAtFirstTest : public test::ProjectWindowsTest, public ::testing::WithParamInterface<Kind> {
protected:
    void TearDown() override {
        ModalScript::SetStandingAnswer(nullptr);
        held_.reset();
        ProjectModified = false;
        ProjectWindowsTest::TearDown();
    }

    // Every dialog answered: a message box kept and answered Yes (else OK), the calculation
    // dialog with a day, a file or printer dialog with the next of names_, the page set-up and
    // the Save As dialog with OK, others Cancel.
    void AnswerAll() {
        ModalScript::SetStandingAnswer([this](QDialog* d) {
            test::GoAlong(d, names_, "",
                          [this](QMessageBox* box) { told_ += FromQ(box->text()) + "\n---\n"; });
        });
    }

    // The user's things under every name, and what each was.
    struct Planted {
        std::string name;
        std::string bytes;   // the user's bytes it stands for
        fs::path elsewhere;  // the file a link or second name leads to
    };
    std::vector<Planted> Plant(Kind kind) {
        std::vector<Planted> planted;
        const fs::path outside = test::MakeTempDir("elsewhere");
        for (const std::string& name : kNames) {
            Planted p{name, UsersBytes(name), {}};
            const fs::path at = dir_ / name;
            fs::remove_all(at);
            switch (kind) {
                case Kind::kFile:
                case Kind::kUnreadable:
                    test::WriteFileBytes(at, p.bytes);
                    if (kind == Kind::kUnreadable) fs::permissions(at, fs::perms::none);
                    break;
                case Kind::kFolder:
                    fs::create_directory(at);
                    test::WriteFileBytes(at / "inside.txt", p.bytes);
                    break;
                case Kind::kLink:
                    p.elsewhere = outside / ("target of " + name);
                    test::WriteFileBytes(p.elsewhere, p.bytes);
                    fs::create_symlink(p.elsewhere, at);
                    break;
                case Kind::kHardLink:
                    p.elsewhere = outside / ("first name of " + name);
                    test::WriteFileBytes(p.elsewhere, p.bytes);
                    fs::create_hard_link(p.elsewhere, at);
                    break;
            }
            planted.push_back(p);
        }
        return planted;
    }

    // Where the user's thing is after the command: its name in the folder, or "" when it is
    // nowhere (its bytes lost, its folder or link gone).
    static std::string WhereNow(Kind kind, const Planted& p, const fs::path& dir) {
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            const fs::file_status link = fs::symlink_status(e.path());
            bool holds = false;
            switch (kind) {
                case Kind::kFile:
                case Kind::kUnreadable:
                case Kind::kHardLink:
                    if (fs::is_regular_file(link)) {
                        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write,
                                        fs::perm_options::add);
                        const std::string now = test::ReadFileBytes(e.path());
                        holds = now == p.bytes || (name == p.name && LinesHeld(p.bytes, now));
                    }
                    break;
                case Kind::kFolder:
                    holds = fs::is_directory(link) && fs::exists(e.path() / "inside.txt") &&
                            test::ReadFileBytes(e.path() / "inside.txt") == p.bytes;
                    break;
                case Kind::kLink:
                    holds = fs::is_symlink(link) && fs::read_symlink(e.path()) == p.elsewhere;
                    break;
            }
            if (holds) found.push_back(name);
        }
        if (found.empty()) return "";
        // Its own name first.
        return std::find(found.begin(), found.end(), p.name) != found.end() ? p.name : found.front();
    }

    // The command, on the sample with the user's things under every name, judged.
    void RunJudged(Kind kind, const std::string& what, const std::function<void()>& before,
                   const std::function<void()>& command, const std::function<bool()>& done) {
        SCOPED_TRACE(what);
        dir_ = SampleCopy("names");
        told_.clear();
        names_.clear();
        ModalScript::Clear();
        AnswerAll();
        if (before) before();
        if (kind == Kind::kUnreadable) held_ = std::make_unique<test::PermissionsHeld>();
        const std::vector<Planted> planted = Plant(kind);
        command();
        QCoreApplication::processEvents();
        ModalScript::SetStandingAnswer(nullptr);
        // Nothing of the user's stands in the command's way: it moves aside, and the command
        // does its work; or the command stops saying what is in the way, and what it is.
        bool wayNamed = false;
        // (The settings file of that state is told at every open, and stops nothing.)
        for (const std::string& name : kNames)
            wayNamed = wayNamed || (name != "TOWN.ini" &&
                                    told_.find(name + " is not a regular file") != std::string::npos);
        EXPECT_TRUE(done() || wayNamed) << what << " did not do its work with " << KindName(kind)
                                        << " under every name, nor said what was in its way\n"
                                        << told_;
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        held_.reset();
        for (const Planted& p : planted) {
            // Written through where the user agreed, a file keeps every line it held.
            if (kind == Kind::kLink || kind == Kind::kHardLink) {
                EXPECT_TRUE(LinesHeld(p.bytes, test::ReadFileBytes(p.elsewhere)))
                    << what << ": the user's file that " << p.name << " led to lost what it held\n"
                    << told_;
            }
            const std::string now = WhereNow(kind, p, dir_);
            if (now.empty()) {
                ADD_FAILURE() << what << ": " << KindName(kind) << " under " << p.name
                              << " is gone, nowhere in the folder\n"
                              << told_;
            } else if (now != p.name) {
                EXPECT_TRUE(Lower(told_).find(Lower(p.name)) != std::string::npos ||
                            Lower(told_).find(Lower(now)) != std::string::npos)
                    << what << ": " << KindName(kind) << " under " << p.name << " is now " << now
                    << ", and no message said so\n"
                    << told_;
            }
        }
        fs::remove_all(dir_);
    }

    void Open() { StartOn(dir_ / "TOWN.PRO"); }
    void Change() {
        ProjectTitle = "Changed before the command";
        ProjectModified = true;
    }

    std::unique_ptr<test::PermissionsHeld> held_;
    std::string told_;
    std::vector<std::string> names_;
};

TEST_P(NamesLookedAtFirstTest, EveryCommandKeepsWhatStandsUnderTheNamesItClears) {
    const Kind kind = GetParam();
    if (kind == Kind::kUnreadable) {
        const test::PermissionsHeld probe;
        if (!probe.Reason().empty()) GTEST_SKIP() << "files the user cannot read: " << probe.Reason();
    }
    RecordProperty("kind", KindName(kind));
    struct Command {
        std::string what;
        std::function<void()> run;
        std::function<bool()> done;  // the command did its work
    };
    auto open = [] { return AppObject().Status == 1; };
    auto saved = [] { return AppObject().Status == 1 && !ProjectModified; };
    const std::vector<Command> commands = {
        {"the open of the project", [this] { Open(); }, open},
        {"File > Save",
         [this] {
             Open();
             Change();
             Choose("mnuFile", "mnuFileSave");
         },
         saved},
        {"File > Save As onto its own names",
         [this] {
             Open();
             Change();
             ModalScript::Push([this](QDialog* d) {
                 auto* form = qobject_cast<ProjectOutForm*>(d);
                 ASSERT_NE(form, nullptr);
                 form->CurDirec->setText(ToQ(dir_.string()));
                 form->ProjectBox->setText("TOWN");
                 form->OK_Click();
                 if (form->isVisible()) form->Cancel_Click();
             });
             Choose("mnuFile", "mnuFileSaveAs");
         },
         saved},
        {"Calculate > Start",
         [this] {
             Open();
             Choose("mnuCalc", "mnuCalcStandard");
         },
         [] { return AppObject().Status == 2; }},
        {"File > Print to a PDF file",
         [this] {
             Open();
             ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
             PrinterPort::Current().SetOutputFileName("");
             test::WriteFileBytes(dir_ / "MAP.pdf", "%PDF-1.4 a print of before\n");
             names_ = {(dir_ / "MAP.pdf").string()};
             Choose("mnuFile", "mnuFilePrint");
         },
         [this] { return test::ReadFileBytes(dir_ / "MAP.pdf") != "%PDF-1.4 a print of before\n"; }},
        {"File > Save Workspace",
         [this] {
             Open();
             names_ = {(dir_ / "VIEW.mac").string()};
             test::WriteFileBytes(dir_ / "VIEW.mac", "; a workspace of before\r\n");
             Choose("mnuFile", "mnuFileWorkSpaceSave");
         },
         [this] { return test::ReadFileBytes(dir_ / "VIEW.mac") != "; a workspace of before\r\n"; }},
        {"File > Close",
         [this] {
             Open();
             Choose("mnuFile", "mnuFileClose");
         },
         [] { return AppObject().Status == 0; }},
        {"File > Exit",
         [this] {
             Open();
             Choose("mnuFile", "mnuFileExit");
         },
         [] { return AppObject().Status == 0; }},
    };
    for (const Command& c : commands) {
        // The command after an open that found the user's things already: they were there
        // before the project was opened.
        RunJudged(kind, c.what, nullptr, c.run, c.done);
    }
    // A recent file: the project opened and closed, then chosen again from the File menu.
    RunJudged(
        kind, "File > the project among the recent files",
        [this] {
            Open();
            Choose("mnuFile", "mnuFileClose");
        },
        [this] {
            emit main_->Menu("mnuFile")->aboutToShow();
            QAction* recent = MenuItem("mnuFile", "mnuFileArray1");
            ASSERT_NE(recent, nullptr);
            recent->trigger();
        },
        open);
}

std::string KindTestName(const ::testing::TestParamInfo<Kind>& info) {
    static const char* const names[] = {"File", "Folder", "Link", "HardLink", "Unreadable"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, NamesLookedAtFirstTest,
                         ::testing::Values(Kind::kFile, Kind::kFolder, Kind::kLink, Kind::kHardLink,
                                           Kind::kUnreadable),
                         KindTestName);

}  // namespace
