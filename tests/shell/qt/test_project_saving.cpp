// Saving a project the way a user does (File > Open through its dialogs, edits, File > Save
// or Save As, the files on disk afterwards): files that are no regular files, files not read
// whole, writers that cannot write, projects held by others or by another window, files
// changed on disk, the files' modes, links and names with accented letters.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calc/engine_run.h"
#include "files/model_clip.h"
#include "files/model_text.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/clipboard.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

// Every regular file of the folder with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = test::ReadFileBytes(e.path());
    return files;
}

// The names of the save's own files left in the folder ("~TOWN.BAS.TMP" ...).
std::vector<std::string> NamesStartingWith(const fs::path& dir, const std::string& start) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(start, 0) == 0) names.push_back(e.path().filename().string());
    return names;
}

std::vector<std::string> NamesEndingIn(const fs::path& dir, const std::string& end) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
            names.push_back(name);
    }
    return names;
}

// The text without the lines that hold the word.
std::string WithoutLinesHolding(const std::string& text, const std::string& word) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string line = text.substr(at, end - at);
        if (line.find(word) == std::string::npos) out += line;
        at = end;
    }
    return out;
}

class ProjectSavingTest : public test::ProjectWindowsTest {
protected:
    void TearDown() override {
        ProjectModified = false;
        ProjectWindowsTest::TearDown();
    }
    void StartEmpty() {
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
    }
    bool Has(const std::string& text) const { return Messages().find(text) != std::string::npos; }
    // The save-as dialog's answer: the folder, the project name, then OK, which first asks
    // whether the other names follow a new one (Yes when rename), with the messages the save
    // shows answered by `answers`.
    ModalScript::Answer SaveAsDialog(const QString& folder, const QString& project, bool rename,
                                     std::vector<int32_t> answers = {}, bool* saved = nullptr) {
        return [this, folder, project, rename, answers, saved](QDialog* d) {
            auto* form = qobject_cast<ProjectOutForm*>(d);
            ASSERT_NE(form, nullptr);
            form->CurDirec->setText(folder);
            if (project != form->ProjectBox->text()) ModalScript::PushMsgBoxAnswer(rename ? vbYes : vbNo);
            form->ProjectBox->setText(project);
            for (int32_t answer : answers) AnswerMessage(answer);
            form->OK_Click();
            if (saved) *saved = form->Saved();
            if (form->isVisible()) form->Cancel_Click();
        };
    }
};

// ---------------------------------------------------------------------------------------
// Files that are no regular files

TEST_F(ProjectSavingTest, AFolderFifoOrDeviceInPlaceOfASectionFileIsNeitherReadNorReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> stillThere;
    };
    const Case cases[] = {
        {"TOWN.WQI", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"TOWN.PHF", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
        {"TOWN.PAT", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_ = SampleCopy("odd");
        fs::remove(dir_ / c.name);
        c.make(dir_ / c.name);
        messages_.clear();
        StartEmpty();
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        ModalScript::Push(ProjectDialog());
        AnswerMessage(vbOK);
        // The device's link out of the folder is told too.
        if (std::string(c.name) == "TOWN.PHF") AnswerMessage(vbOK);
        Choose("mnuFile", "mnuFileOpen");
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_FALSE(messages_.empty());
        // A device is reached through a link out of the folder, told first.
        const std::size_t first =
            messages_[0].rfind("These files of the project folder lead outside", 0) == 0;
        ASSERT_GT(messages_.size(), first);
        EXPECT_EQ(messages_[first].rfind(std::string(c.name) + " is not a regular file", 0), 0u)
            << Messages();

        // The save finishes, says once that the file stays, and leaves it as it is.
        const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
        TitleLines(3) = "changed";
        ProjectModified = true;
        AnswerMessage(vbOK);
        Choose("mnuFile", "mnuFileSave");
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_TRUE(Has("kept as they are on disk:\n   " + std::string(c.name))) << Messages();
        EXPECT_FALSE(ProjectModified);
        EXPECT_TRUE(c.stillThere(dir_ / c.name));
        EXPECT_EQ(test::ReadFileBytes(dir_ / "BAS.BAK"), bas);

        // Saved under new names it cannot be copied: nothing is written there.
        const fs::path target = test::MakeTempDir("odd-copy");
        messages_.clear();
        ModalScript::Push(SaveAsDialog(ToQ(target.string()), "CITY", true, {vbOK}));
        Choose("mnuFile", "mnuFileSaveAs");
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_TRUE(Has(std::string(c.name) + " is not a regular file")) << Messages();
        EXPECT_TRUE(Has("It cannot be copied under the new names; nothing was saved."));
        EXPECT_TRUE(fs::is_empty(target));
        EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
        main_.reset();
    }
}

TEST_F(ProjectSavingTest, ASectionFileThatIsALinkIsWrittenThroughAndStaysALink) {
    // The library lives in a folder of its own, shared through a link.
    const fs::path library = test::MakeTempDir("library");
    fs::rename(dir_ / "TOWN.PHF", library / "TOWN.PHF");
    fs::permissions(library / "TOWN.PHF", fs::perms(0664));
    fs::create_symlink(library / "TOWN.PHF", dir_ / "TOWN.PHF");
    const std::string before = test::ReadFileBytes(library / "TOWN.PHF");
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_TRUE(PhfFileLoaded);
    ASSERT_GE(PumpCurveCount, 1);
    PumpCurves(1).Comment = "changed through the link";
    ProjectModified = true;
    // The link leads out of the project folder: the save asks first, and Yes writes there.
    messages_.clear();
    AnswerMessage(vbYes);
    Choose("mnuFile", "mnuFileSave");
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_[0].rfind("These files lead outside the project folder through a symbolic link:", 0),
              0u)
        << Messages();
    EXPECT_FALSE(ProjectModified);
    ASSERT_TRUE(fs::is_symlink(dir_ / "TOWN.PHF"));
    EXPECT_EQ(fs::read_symlink(dir_ / "TOWN.PHF"), library / "TOWN.PHF");
    EXPECT_NE(test::ReadFileBytes(library / "TOWN.PHF").find("changed through the link"), std::string::npos);
    EXPECT_EQ(fs::status(library / "TOWN.PHF").permissions(), fs::perms(0664));
    // The backup is a file of the project folder holding the library as it was.
    ASSERT_FALSE(fs::is_symlink(dir_ / "PHF.BAK"));
    EXPECT_EQ(test::ReadFileBytes(dir_ / "PHF.BAK"), before);
    EXPECT_TRUE(NamesStartingWith(library, "~").empty());
}

// ---------------------------------------------------------------------------------------
// A save that cannot finish replaces nothing

TEST_F(ProjectSavingTest, AWriterThatCannotWriteItsDataFailsTheSaveAndReplacesNothing) {
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_TRUE(ControlsLoaded);
    ASSERT_GE(ControlRules.UBound(), 1);
    const auto before = FolderFiles(dir_);
    // A number the control file cannot hold; the basic data, written first, changed too.
    ControlRules(1).RuleText = "LINK PRV1 1E400 AT TIME 6";
    TitleLines(3) = "changed";
    ProjectModified = true;
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileSave");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("TOWN.STF could not be written: ", 0), 0u) << Messages();
    EXPECT_NE(messages_[0].find("The project was not saved; no file was replaced."), std::string::npos);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(FolderFiles(dir_), before);
    // The program goes on: a mended rule saves.
    ControlRules(1).RuleText = "LINK PRV1 30 AT TIME 6";
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.STF").find("LINK PRV1  30 AT TIME  6"), std::string::npos);
}

TEST_F(ProjectSavingTest, AFileSizeLimitFailsTheSaveWithItsMessageAndLeavesNoTemporaryFile) {
    StartEmpty();
    // The start-up ignores the signal of the limit, as the engine does: a write beyond it
    // fails instead of ending the program (checked first, so that this test cannot end).
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
    ASSERT_EQ(now.sa_handler, SIG_IGN);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    const auto before = FolderFiles(dir_);
    TitleLines(3) = "a title beyond the limit";
    ProjectModified = true;
    // As under `ulimit -f 7`: files of up to 3584 bytes (the save's journal fits, the basic
    // data holds more).
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t soft = limit.rlim_cur;
    limit.rlim_cur = 7 * 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileSave");
    limit.rlim_cur = soft;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(
        messages_[0],
        "TOWN.BAS could not be written: it would be larger than the limit on the size of files allows.\n"
        "It is not replaced; nothing was saved.");
    // Nothing replaced, no temporary file left, the edit still to be saved.
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(FolderFiles(dir_), before);
    EXPECT_TRUE(NamesStartingWith(dir_, "~").empty());
    // Within the limit again, the same save goes through.
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.BAS").find("a title beyond the limit"), std::string::npos);
}

TEST_F(ProjectSavingTest, LinksThatLeadNowhereFifosAndHardLinksAreNamedOrGivenAFileOfTheirOwn) {
    // A link that leads nowhere for an optional section file: the open names the file and
    // where it leads; the save keeps it as it is and saves the rest.
    fs::remove(dir_ / "TOWN.CON");
    fs::create_symlink("/no/such/folder/TOWN.CON", dir_ / "TOWN.CON");
    StartEmpty();
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push(ProjectDialog());
    AnswerMessage(vbOK);
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileOpen");
    ASSERT_EQ(AppObject().Status, 1);
    // Told as a link out of the folder, then as a file that cannot be read.
    ASSERT_EQ(messages_.size(), 2u) << Messages();
    EXPECT_NE(messages_[0].find("   TOWN.CON -> /no/such/folder/TOWN.CON"), std::string::npos) << Messages();
    EXPECT_EQ(
        messages_[1],
        "The file cannot be read: TOWN.CON\na symbolic link to /no/such/folder/TOWN.CON, which is not there");
    messages_.clear();
    TitleLines(3) = "changed";
    ProjectModified = true;
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileSave");
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(
        messages_[0],
        "These files were not read whole when the project was opened and are kept as they are on disk:\n"
        "   TOWN.CON");
    EXPECT_FALSE(ProjectModified);
    EXPECT_TRUE(fs::is_symlink(dir_ / "TOWN.CON"));
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.BAS").find("changed"), std::string::npos);
    messages_.clear();
    TitleLines(3) = "changed again";
    ProjectModified = true;

    // A FIFO named like a backup: kept under a free name as it is, named, and the save made.
    fs::remove(dir_ / "BAS.BAK");
    ASSERT_EQ(::mkfifo((dir_ / "BAS.BAK").c_str(), 0644), 0);
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileSave");
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_NE(messages_[0].find("BAS.BAK is kept as BAS (1).BAK"), std::string::npos) << messages_[0];
    EXPECT_TRUE(fs::is_fifo(dir_ / "BAS (1).BAK"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "BAS.BAK"));
    EXPECT_FALSE(ProjectModified);
    fs::remove(dir_ / "BAS (1).BAK");
    TitleLines(3) = "changed a third time";
    ProjectModified = true;

    // A section file with a second name: the save gives it a file of its own, the other name
    // keeps what it held, and the backup holds the old contents.
    const fs::path other = test::MakeTempDir("other") / "TOWN-copy.BAS";
    fs::create_hard_link(dir_ / "TOWN.BAS", other);
    const std::string old = test::ReadFileBytes(dir_ / "TOWN.BAS");
    Choose("mnuFile", "mnuFileSave");
    EXPECT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_FALSE(ProjectModified);
    EXPECT_FALSE(fs::equivalent(dir_ / "TOWN.BAS", other));
    EXPECT_EQ(test::ReadFileBytes(other), old);
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.BAS").find("changed a third time"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "BAS.BAK"), old);
    EXPECT_TRUE(NamesStartingWith(dir_, "~").empty());
    // Reopened, the project holds what was saved.
    Choose("mnuFile", "mnuFileClose");
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push(ProjectDialog());
    AnswerMessage(vbOK);  // the link that leads nowhere, said again
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(TitleLines(3).Trimmed(), "changed a third time");
}

// ---------------------------------------------------------------------------------------
// A network read with elements left out

TEST_F(ProjectSavingTest, ANetworkReadInPartIsReplacedOnlyWhenAskedAndItsBackupKeepsTheFileAsOpened) {
    struct Case {
        const char* what;
        const char* file;  // the file cut
        std::function<std::string(const std::string&)> cut;
        const char* lost;  // what the partial network lacks
        const char* told;  // what the save's question names of the basic-data file
    };
    const Case cases[] = {
        {"coordinates end before J21", "TOWN.XY",
         [](const std::string& xy) {
             std::string out = xy;
             for (const char* n : {"J21", "J22", "J23", "J24", "J25", "J26", "J27"})
                 out = WithoutLinesHolding(out, std::string(n) + " ");
             return out;
         },
         "J21 ", "TOWN.BAS: line 46: Node J21 is left out; line 48: Node J22 is left out;"},
        {"pumps after valves", "TOWN.BAS",
         [](const std::string& bas) {
             const std::string pumps = "[PUMPS]\r\nPUMP1 RIVER J01  1 ; river pump\r\n\r\n";
             std::string out = bas;
             out.erase(out.find(pumps), pumps.size());
             return out.insert(out.find("[END]"), pumps);
         },
         "PUMP1", "TOWN.BAS: line 115: the lines of this section are left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir_ = SampleCopy("part");
        test::WriteFileBytes(dir_ / c.file, c.cut(test::ReadFileBytes(dir_ / c.file)));
        test::WriteFileBytes(dir_ / "BAS.BAK", "an older backup\r\n");
        const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
        ASSERT_NE(bas.find(c.lost), std::string::npos);
        StartEmpty();
        messages_.clear();
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        ModalScript::Push(ProjectDialog());
        AnswerMessage(vbNo);  // no further messages: the elements are left out
        Choose("mnuFile", "mnuFileOpen");
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_TRUE(InputErrorsLogged) << Messages();

        // No: both files stay as opened, and the changes stay unsaved.
        TitleLines(3) = "changed";
        ProjectModified = true;
        AnswerMessage(vbNo);
        Choose("mnuFile", "mnuFileSave");
        ASSERT_EQ(messages_.size(), 2u) << Messages();
        // What the file would lose, line by line; the coordinates, unchanged, are kept unasked.
        EXPECT_NE(messages_[1].find(c.told), std::string::npos) << messages_[1];
        EXPECT_EQ(messages_[1].find("TOWN.XY"), std::string::npos) << messages_[1];
        EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), bas);
        EXPECT_EQ(test::ReadFileBytes(dir_ / "BAS.BAK"), "an older backup\r\n");
        EXPECT_TRUE(ProjectModified);

        // Yes: the network as it is now; the file as opened is the backup, and stays it.
        AnswerMessage(vbYes);
        Choose("mnuFile", "mnuFileSave");
        EXPECT_EQ(messages_.size(), 3u);
        EXPECT_FALSE(ProjectModified);
        EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS").find(c.lost), std::string::npos);
        EXPECT_EQ(test::ReadFileBytes(dir_ / "BAS.BAK"), bas);
        TitleLines(3) = "changed again";
        ProjectModified = true;
        Choose("mnuFile", "mnuFileSave");
        EXPECT_EQ(messages_.size(), 3u) << Messages();
        EXPECT_EQ(test::ReadFileBytes(dir_ / "BAS.BAK"), bas);
        EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.BAS").find("changed again"), std::string::npos);
        main_.reset();
    }
}

// ---------------------------------------------------------------------------------------
// Files refused when the project was opened

TEST_F(ProjectSavingTest, TheEditorOfARefusedFileSaysItWasNotReadAndOpensNot) {
    struct Case {
        const char* file;
        const char* bytes;
        SectionKind kind;
        const char* item;
        bool offered;  // the menu offers the editor (else its item is off)
    };
    const Case cases[] = {
        {"TOWN.PAT", "[PATTERNS]\r\n1 1.0 1.2\r\n7\r\n", SectionKind::kPat, "mnuEditDemand", true},
        {"TOWN.STF", "[CONTROLS]\r\nLINK P01 OPEN AT\r\n", SectionKind::kStf, "mnuEditControls", true},
        {"TOWN.WQI", "[OPTIONS]\r\nQUALITY CHEMICAL\r\n[QUALITY]\r\nJ01 x\r\n", SectionKind::kWqi,
         "mnuEditQualOptions", true},
        {"TOWN.WQI", "[OPTIONS]\r\nCHEMICAL\r\n[QUALITY]\r\nJ01 x\r\n", SectionKind::kWqi,
         "mnuEditConcPatterns", true},
        {"TOWN.PHF", "[PUMPS]\r\n1 QH 3\r\n0 30\r\n", SectionKind::kPhf, "mnuEditCurve", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir_ = SampleCopy("refused");
        test::WriteFileBytes(dir_ / c.file, c.bytes);
        StartEmpty();
        OpenThroughMenu(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_EQ(ModalScript::Pending(), 0);
        ASSERT_TRUE(SectionFileNotRead(c.kind));
        if (!c.offered) {
            emit main_->Menu("mnuEdit")->aboutToShow();
            EXPECT_FALSE(main_->Item(c.item)->isEnabled());
            main_.reset();
            continue;
        }
        messages_.clear();
        ModalScript::ClearShown();
        AnswerMessage(vbOK);
        Choose("mnuEdit", c.item);
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0],
                  std::string(c.file) +
                      " could not be read when the project was opened; its data cannot be edited "
                      "until the project is opened again with the file mended.");
        // The message box was the only dialog: no editor opened.
        EXPECT_EQ(ModalScript::Shown().size(), 1u);
        EXPECT_EQ(test::ReadFileBytes(dir_ / c.file), c.bytes);
        main_.reset();
    }
}

TEST_F(ProjectSavingTest, DataAddedToAKindWhoseFileWasRefusedIsWrittenOnlyWhenAsked) {
    ScopedMemoryClipboard clipboard;
    const std::string refused = "[CONTROLS]\r\nLINK P01 OPEN AT\r\n";
    test::WriteFileBytes(dir_ / "TOWN.STF", refused);
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_FALSE(ControlsLoaded);
    // A rule reaches the project by a paste; the save asks before replacing the file.
    PutModelOnClipboard(
        "<MODEL>\r\n<CONTROL><CONTROLTEXT>LINK P01 OPEN AT TIME 1</CONTROLTEXT>"
        "<COMMENT></COMMENT></CONTROL>\r\n</MODEL>");
    PasteModelFromClipboard();
    ASSERT_TRUE(ProjectModified);
    AnswerMessage(vbNo);
    Choose("mnuFile", "mnuFileSave");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("TOWN.STF: it could not be read"), std::string::npos) << messages_[0];
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.STF"), refused);
    EXPECT_FALSE(fs::exists(dir_ / "STF.BAK"));
    // Not every change was written: closing asks to save.
    EXPECT_TRUE(ProjectModified);
    AnswerMessage(vbCancel);
    Choose("mnuFile", "mnuFileClose");
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1], "Do you want to save the changes you made to TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    // Yes writes the rule; the refused file becomes the backup.
    AnswerMessage(vbYes);
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.STF").find("LINK P01 OPEN AT TIME  1"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "STF.BAK"), refused);
}

// ---------------------------------------------------------------------------------------
// Other projects and other windows

TEST_F(ProjectSavingTest, SaveAsNeverReplacesFilesOfAProjectAnotherUserHolds) {
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    const fs::path anna = SampleCopy("anna");
    HoldByAnna(anna / "TOWN.ini");
    const auto before = FolderFiles(anna);
    // A new project name, the section names those of her project.
    bool saved = true;
    ModalScript::Push(SaveAsDialog(ToQ(anna.string()), "NEWP", false, {vbOK}, &saved));
    Choose("mnuFile", "mnuFileSaveAs");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_FALSE(saved);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Project TOWN is already opened exclusively by ANNA.");
    EXPECT_EQ(FolderFiles(anna), before);
    EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
    EXPECT_EQ(AppObject().Files().Path(), dir_.string() + "/");

    // Released, the question names every file the save replaces, the PXY file too.
    profile::WriteString((anna / "TOWN.ini").string(), "LockFiles", "Locked", "False");
    ModalScript::Push(SaveAsDialog(ToQ(anna.string()), "NEWP", false, {vbNo}, &saved));
    Choose("mnuFile", "mnuFileSaveAs");
    ASSERT_EQ(messages_.size(), 2u);
    for (const char* name : {"TOWN.BAS", "TOWN.XY", "TOWN.PXY", "TOWN.STF", "TOWN.PHF"})
        EXPECT_NE(messages_[1].find(std::string("File ") + name + " Already exists"), std::string::npos)
            << name << "\n"
            << messages_[1];
    EXPECT_FALSE(saved);
}

TEST_F(ProjectSavingTest, SavingAnotherProjectInTheFolderLeavesTheFirstProjectsBackups) {
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    TitleLines(3) = "first";
    Choose("mnuFile", "mnuFileSave");
    const std::vector<std::string> backups = NamesEndingIn(dir_, ".BAK");
    ASSERT_GE(backups.size(), 8u);
    std::map<std::string, std::string> kept;
    for (const std::string& b : backups) kept[b] = test::ReadFileBytes(dir_ / b);
    const std::string firstBas = test::ReadFileBytes(dir_ / "TOWN.BAS");

    // Saved as CITY in the same folder, then saved again: TOWN's backups stay.
    ModalScript::Push(SaveAsDialog(ToQ(dir_.string()), "CITY", true));
    Choose("mnuFile", "mnuFileSaveAs");
    ASSERT_EQ(AppObject().Files().PROfile, "CITY.PRO");
    TitleLines(3) = "city";
    ProjectModified = true;
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    for (const auto& [name, bytes] : kept) EXPECT_EQ(test::ReadFileBytes(dir_ / name), bytes) << name;
    // CITY's own backups are named after its files.
    EXPECT_EQ(test::ReadFileBytes(dir_ / "CITY.BAS.BAK"), firstBas);
    EXPECT_TRUE(fs::exists(dir_ / "CITY.XY.BAK"));
}

TEST_F(ProjectSavingTest, AProjectOpenInAnotherWindowOfTheSameUserIsOfferedReadOnly) {
    WriteLocalCfg("General Settings", "LockProjectFiles", "1", kConfigFileName);
    struct Case {
        const char* what;
        std::string session;
        bool asked;
    };
    const Case cases[] = {
        {"another running window", ProcessSession(long(::getppid())), true},
        {"a window that ended",
         ThisProcessSession().substr(0, ThisProcessSession().find(' ')) + " 99999999 1", false},
        {"no session (another installation)", "", false},
    };
    ASSERT_FALSE(cases[0].session.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir_ = SampleCopy("twice");
        const fs::path ini = dir_ / "TOWN.ini";
        StartEmpty();
        const std::string user = CurrentUserName;
        profile::WriteString(ini.string(), "LockFiles", "Locked", "True");
        profile::WriteString(ini.string(), "LockFiles", "UserName", user);
        if (!c.session.empty()) profile::WriteString(ini.string(), "LockFiles", "Session", c.session);
        messages_.clear();
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        if (c.asked) AnswerMessage(vbYes);
        ModalScript::Push(ProjectDialog());
        Choose("mnuFile", "mnuFileOpen");
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_EQ(AppObject().Status, 1);
        EXPECT_EQ(ProjectLockedByOther, c.asked);
        if (c.asked) {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], "Project TOWN is already open in another Pelmo window of " + user +
                                        ".\nDo you want to open it READ-ONLY?");
            // Read-only: nothing saved, and the other window's lock stays as it was.
            emit main_->Menu("mnuFile")->aboutToShow();
            EXPECT_FALSE(main_->Item("mnuFileSave")->isEnabled());
            EXPECT_EQ(Ini(ini, "LockFiles", "Session"), c.session);
        } else {
            EXPECT_TRUE(messages_.empty()) << Messages();
            // This window holds it now, under the keys other installations read.
            EXPECT_EQ(Ini(ini, "LockFiles", "Locked"), "True");
            EXPECT_EQ(Ini(ini, "LockFiles", "UserName"), user);
            EXPECT_EQ(Ini(ini, "LockFiles", "Session"), ThisProcessSession());
        }
        main_.reset();
        ProjectLockedByOther = false;
    }
}

TEST_F(ProjectSavingTest, AFileChangedOnDiskSinceItWasReadIsReplacedOnlyWhenAsked) {
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    // Another window removed the tower and saved.
    const std::string theirs = WithoutLinesHolding(test::ReadFileBytes(dir_ / "TOWN.BAS"), "TOWER ");
    test::WriteFileBytes(dir_ / "TOWN.BAS", theirs);
    ASSERT_NE(FindNodeIndex("TOWER"), 0);
    TitleLines(3) = "mine";
    ProjectModified = true;
    AnswerMessage(vbNo);
    Choose("mnuFile", "mnuFileSave");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "These files were changed on disk since the project was opened (by another program or another "
              "Pelmo window):\n   TOWN.BAS\n\nReplace them with the project as it is here?");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), theirs);
    EXPECT_FALSE(fs::exists(dir_ / "BAS.BAK"));
    EXPECT_TRUE(ProjectModified);
    AnswerMessage(vbYes);
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "BAS.BAK"), theirs);
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.BAS").find("TOWER "), std::string::npos);
    // What this window wrote itself is no change on disk.
    ProjectModified = true;
    Choose("mnuFile", "mnuFileSave");
    EXPECT_EQ(messages_.size(), 2u) << Messages();
}

// ---------------------------------------------------------------------------------------
// The files' modes and names

TEST_F(ProjectSavingTest, LockingGivesEveryFileItsOwnModeBack) {
    WriteLocalCfg("General Settings", "LockProjectFiles", "1", kConfigFileName);
    const char* const names[] = {"TOWN.PRO", "TOWN.BAS", "TOWN.XY", "TOWN.PAT", "TOWN.STF"};
    // Write-protected files stay write-protected: the lock gives back what each file had.
    for (const fs::perms mode :
         {fs::perms(0664), fs::perms(0644), fs::perms(0660), fs::perms(0444), fs::perms(0400)}) {
        SCOPED_TRACE(int(mode));
        dir_ = SampleCopy("modes");
        for (const char* name : names) fs::permissions(dir_ / name, mode);
        StartEmpty();
        OpenThroughMenu(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
        for (const char* name : names)
            EXPECT_EQ(fs::status(dir_ / name).permissions(), mode & ~fs::perms(0222)) << name;
        // A save writes new files, locked again; the close gives the modes back.
        TitleLines(3) = "saved";
        ProjectModified = true;
        Choose("mnuFile", "mnuFileSave");
        EXPECT_FALSE(ProjectModified);
        for (const char* name : names)
            EXPECT_EQ(fs::status(dir_ / name).permissions(), mode & ~fs::perms(0222)) << name;
        // Closed, or the program ended by File > Exit: either gives the modes back.
        const bool exit = (unsigned(mode) & 0222) == 0;
        Choose("mnuFile", exit ? "mnuFileExit" : "mnuFileClose");
        ASSERT_EQ(AppObject().Status, 0);
        if (exit) {
            EXPECT_FALSE(main_->isVisible());
        }
        for (const char* name : names) EXPECT_EQ(fs::status(dir_ / name).permissions(), mode) << name;
        main_.reset();
    }
}

TEST_F(ProjectSavingTest, ALockLeftBehindGivesTheModesBackAndLockingOffTouchesNoMode) {
    // Files of several modes, one write-protected by the user.
    const std::pair<const char*, fs::perms> modes[] = {
        {"TOWN.PRO", fs::perms(0664)}, {"TOWN.BAS", fs::perms(0444)}, {"TOWN.XY", fs::perms(0640)}};
    for (const auto& [name, mode] : modes) fs::permissions(dir_ / name, mode);
    WriteLocalCfg("General Settings", "LockProjectFiles", "1", kConfigFileName);
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    for (const auto& [name, mode] : modes)
        EXPECT_EQ(fs::status(dir_ / name).permissions(), mode & ~fs::perms(0222)) << name;
    // The program ends without releasing its lock (as when it is killed).
    const fs::path ini = dir_ / "TOWN.ini";
    const std::string locked = test::ReadFileBytes(ini);
    Choose("mnuFile", "mnuFileClose");
    main_.reset();
    test::WriteFileBytes(ini, locked);
    for (const auto& [name, mode] : modes) fs::permissions(dir_ / name, mode & ~fs::perms(0222));
    // Opened again, the lock left behind by this user is taken over with the modes its
    // record holds, and the close gives those back.
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    Choose("mnuFile", "mnuFileClose");
    for (const auto& [name, mode] : modes) EXPECT_EQ(fs::status(dir_ / name).permissions(), mode) << name;
    EXPECT_EQ(Ini(ini, "LockFiles", "Locked"), "False");
    EXPECT_EQ(Ini(ini, "LockFiles", "ModeBAS"), "<none>");
    // Without locking, a file the user made read-only stays so through open, save and close.
    WriteLocalCfg("General Settings", "LockProjectFiles", "0", kConfigFileName);
    main_.reset();
    StartEmpty();
    fs::permissions(dir_ / "TOWN.PRO", fs::perms(0444));
    OpenThroughMenu(dir_ / "TOWN.PRO");
    TitleLines(3) = "saved";
    ProjectModified = true;
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    Choose("mnuFile", "mnuFileClose");
    EXPECT_EQ(fs::status(dir_ / "TOWN.PRO").permissions(), fs::perms(0444));
    EXPECT_EQ(fs::status(dir_ / "TOWN.BAS").permissions(), fs::perms(0444));
}

TEST_F(ProjectSavingTest, AProjectInAFolderWhoseNameIsNotUtf8OpensSavesAndReopens) {
    // A folder named with bytes that are no UTF-8 (and one with a letter Windows-1252 lacks).
    for (const std::string& folder : {std::string("\xE9\xFF"), std::string("\xE6\xB0\xB4")}) {
        SCOPED_TRACE(folder);
        const fs::path target = test::MakeTempDir("bytes") / folder;
        fs::create_directory(target);
        for (const fs::directory_entry& e : fs::directory_iterator(SampleCopy("bytes")))
            fs::copy_file(e.path(), target / e.path().filename());
        // As named on the command line.
        const std::string argument = (target / "TOWN.PRO").string();
        const char* argv[] = {"pelmo", argument.c_str()};
        main_ = StartWorkbench(JoinCommandLine(2, argv));
        ASSERT_TRUE(main_);
        ASSERT_EQ(AppObject().Status, 1) << Messages();
        EXPECT_EQ(NodeCount, 29);
        EXPECT_EQ(OsPath(AppObject().Files().Path()), target.string() + "/");
        // Saved where it was read.
        TitleLines(3) = "saved in its folder";
        ProjectModified = true;
        Choose("mnuFile", "mnuFileSave");
        EXPECT_FALSE(ProjectModified);
        EXPECT_NE(test::ReadFileBytes(target / "TOWN.BAS").find("saved in its folder"), std::string::npos);
        EXPECT_TRUE(fs::exists(target / "BAS.BAK"));
        // And opened again from the recent list.
        Choose("mnuFile", "mnuFileClose");
        Choose("mnuFile", "mnuFileArray1");
        ASSERT_EQ(AppObject().Status, 1);
        EXPECT_EQ(TitleLines(3).Trimmed(), "saved in its folder");
        main_.reset();
    }
}

TEST_F(ProjectSavingTest, AccentedNamesAreUtf8NamesOnDiskAndReachTheEngine) {
    StartEmpty();
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    // A folder and a project named with accented letters, typed into the dialog.
    const fs::path target = test::MakeTempDir("accent") / "Zo\xC3\xAB";
    fs::create_directory(target);
    ModalScript::Push(
        SaveAsDialog(QString::fromStdString(target.string()), QString::fromUtf8("Caf\xC3\xA9"), true));
    Choose("mnuFile", "mnuFileSaveAs");
    ASSERT_EQ(AppObject().Files().PROfile, "Caf\xE9.PRO");
    // On disk the names are UTF-8; in the project file, as the program keeps its text.
    for (const char* ext : {".PRO", ".BAS", ".XY", ".PXY", ".PAT", ".STF"})
        EXPECT_TRUE(fs::exists(target / (std::string("Caf\xC3\xA9") + ext))) << ext;
    EXPECT_FALSE(fs::exists(target / "Caf\xE9.PRO"));
    EXPECT_NE(test::ReadFileBytes(target / "Caf\xC3\xA9.PRO").find("\r\nCaf\xE9.BAS\r\n"), std::string::npos);
    // The recent list shows the name as it is, and opens it again.
    emit main_->Menu("mnuFile")->aboutToShow();
    EXPECT_EQ(MenuItem("mnuFile", "mnuFileArray1")->text(),
              "&1 " + QString::fromStdString(target.string()) + QString::fromUtf8("/Caf\xC3\xA9.PRO"));
    Choose("mnuFile", "mnuFileClose");
    ASSERT_EQ(AppObject().Status, 0);
    Choose("mnuFile", "mnuFileArray1");
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_EQ(AppObject().Files().BASfile, "Caf\xE9.BAS");

    // The engine finds the project and writes its results beside it.
    if (!fs::exists(fs::path(ProgramFolder()) / "qorsim"))
        GTEST_SKIP() << "qorsim not built beside the tests";
    test::AnswerCalculationDialog();
    main_->ApplyMenuState("mnuCalc");
    ASSERT_TRUE(main_->Item("mnuCalcStandard")->isEnabled());
    main_->Item("mnuCalcStandard")->trigger();
    EXPECT_TRUE(fs::exists(target / "Caf\xC3\xA9.OUT"));
    EXPECT_EQ(AppObject().Status, 2);
    EXPECT_EQ(NodeCount, 29);
}

}  // namespace
