// The project commands: opening (command line, recent list, file dialog), the project lock,
// the question to save, the recent list, save and save-as, the editor command and the
// project summary's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/project.h"
#include "model/local_cfg.h"
#include "model/reg_settings.h"
#include "platform/common_dialog.h"
#include "platform/profile.h"
#include "platform/recording_ui.h"
#include "shell/project_commands.h"
#include "shell/startup.h"
#include "shell_test_util.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

bool ReadOnly(const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none;
}

void SetReadOnly(const fs::path& p, bool readOnly) {
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

class ProjectCommandsTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ClearRecentFiles();
        ComDlg() = CommonDialog();
        CurrentUserName = "BEN";
        dir_ = test::MakeTempDir("proj");
        for (const fs::path& file : test::SampleFiles()) fs::copy_file(file, dir_ / file.filename());
    }
    void TearDown() override {
        // Read-only copies must not stay behind in the temporary folder.
        for (const auto& e : fs::recursive_directory_iterator(test::TempRoot())) {
            std::error_code ec;
            fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        }
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ShellTest::TearDown();
    }
    void Install(int locking) {
        WriteLocalCfg("General Settings", "LockProjectFiles", std::to_string(locking), kConfigFileName);
        InstallProjectCommands();
    }
    fs::path Pro() const { return dir_ / "TOWN.PRO"; }
    fs::path Ini() const { return dir_ / "TOWN.ini"; }
    std::string IniValue(const std::string& key) const {
        return profile::GetString(Ini().string(), "LockFiles", key, "<none>");
    }

    ScopedRecordingUi ui_;
    fs::path dir_;
};

// ---------------------------------------------------------------------------------------
// Opening

TEST_F(ProjectCommandsTest, CommandLineOpensAtOnceAndMissingFileStartsEmpty) {
    Install(0);
    bool dialogShown = false;
    ProjectDialogs().showProjectDialog = [&](ProjectDialogEntries&) { return dialogShown = true; };
    int captions = 0;
    Hooks().setMainCaption = [&] { ++captions; };

    ASSERT_FALSE(ParseCommandLine((dir_ / "MISSING.PRO").string()));
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_EQ(RecentFileCount(), 0);

    // A path relative to the current folder, as the run command gives it.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_.parent_path());
    ASSERT_TRUE(ParseCommandLine((dir_.filename() / "TOWN.PRO").string()));
    Shell().fileOpen();
    fs::current_path(cwd);
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_GT(NodeCount, 0);
    EXPECT_FALSE(OpenFileGiven);
    EXPECT_FALSE(ProjectModified);
    EXPECT_GE(captions, 1);
    EXPECT_EQ(ui_.statusText, "Ready");
    ASSERT_EQ(RecentFileCount(), 1);
    EXPECT_EQ(RecentFiles()[0], dir_.string() + "/TOWN.PRO");
    EXPECT_EQ(RecentFileCaption(1), "&1 " + dir_.string() + "/TOWN.PRO");
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

TEST_F(ProjectCommandsTest, FileDialogShowsTheProjectDialogFirst) {
    Install(0);
    bool dialogShown = false;
    ProjectDialogs().showProjectDialog = [&](ProjectDialogEntries& entries) {
        dialogShown = true;
        EXPECT_EQ(AppObject().Files().BASfile, "TOWN.BAS");
        EXPECT_EQ(entries.box[kKindBas], "TOWN");  // as its project file names it
        return true;
    };
    FileDialogResult chosen;
    chosen.cancelled = false;
    chosen.fileName = Pro().string();
    chosen.fileTitle = "TOWN.PRO";
    ui_.fileDialogAnswers.push_back(chosen);
    Shell().fileOpen();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(AppObject().Status, 1);
    ASSERT_EQ(ui_.fileDialogs.size(), 1u);
    EXPECT_EQ(ui_.fileDialogs[0].title, "Open project file");

    // A cancelled file dialog leaves the open project alone.
    Shell().fileOpen();
    EXPECT_EQ(AppObject().Status, 1);
}

TEST_F(ProjectCommandsTest, UnsavedChangesCancelKeepsTheProjectOpen) {
    Install(0);
    OpenGivenFile(Pro().string());
    ASSERT_EQ(AppObject().Status, 1);
    ProjectModified = true;
    ui_.msgBoxAnswers = {vbCancel};
    OpenGivenFile(Pro().string());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "Do you want to save the changes you made to TOWN.PRO");
    EXPECT_EQ(ui_.messages[0].style, vbYesNoCancel + vbQuestion);
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ProjectModified);
}

TEST_F(ProjectCommandsTest, BasicDataStoppedByTheUserLeavesNothingOpen) {
    // A duplicate junction: the reader asks, Cancel stops the read.
    std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
    const size_t at = bas.find("J02  1 ;");
    ASSERT_NE(at, std::string::npos);
    bas.replace(at, 3, "J01");
    test::WriteFileBytes(dir_ / "TOWN.BAS", bas);
    Install(1);
    ui_.msgBoxAnswers = {vbCancel};
    OpenGivenFile(Pro().string());
    EXPECT_FALSE(ui_.messages.empty());
    // Not open, not locked, not listed: a Save could not write the half-read data.
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_FALSE(ReadOnly(Pro()));
    EXPECT_EQ(IniValue("Locked"), "<none>");
    EXPECT_EQ(RecentFileCount(), 0);
}

TEST_F(ProjectCommandsTest, OtherExtensionClearsAndLeavesNothingLoaded) {
    Install(0);
    OpenGivenFile(Pro().string());
    bool enabled = false;
    ProjectDialogs().enableMainWindow = [&](bool on) { enabled = on; };
    OpenGivenFile((dir_ / "TOWN.BAS").string());
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(OpenFileGiven);
}

// ---------------------------------------------------------------------------------------
// Project lock: (locking on/off) x (held by me / another user / nobody) x (read-only chosen)

struct LockCase {
    int locking;
    const char* holder;  // "me", "other", ""
    int answer;          // answer to the read-only question
    int status;          // after the open
    bool asked;
    const char* lockedAfter;  // "Locked" in the .ini after the open ("<none>" = no key)
    const char* userAfter;
    bool proReadOnly;
};

class ProjectLockTest : public ProjectCommandsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ProjectLockTest, OpenAndClear) {
    const LockCase& c = GetParam();
    const std::string holder = c.holder;
    if (holder == "me" || holder == "other") {
        profile::WriteString(Ini().string(), "LockFiles", "Locked", "True");
        // The user's name is compared without regard to case.
        profile::WriteString(Ini().string(), "LockFiles", "UserName", holder == "me" ? "ben" : "ANNA");
    }
    if (holder == "me") {
        // Left locked by this user, for example after a crash.
        for (const char* f : {"TOWN.PRO", "TOWN.BAS", "TOWN.XY"}) SetReadOnly(dir_ / f, true);
    }
    Install(c.locking);
    ui_.msgBoxAnswers = {c.answer};
    OpenGivenFile(Pro().string());

    EXPECT_EQ(AppObject().Status, c.status);
    const bool asked = !ui_.messages.empty() && ui_.messages[0].prompt.find("READ-ONLY") != std::string::npos;
    EXPECT_EQ(asked, c.asked) << ui_.AllPrompts();
    if (asked) {
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Project TOWN is already opened exclusively by ANNA.\r\nDo you want to open it READ-ONLY?");
        EXPECT_EQ(ui_.messages[0].title, "Pelmo");
    }
    EXPECT_EQ(IniValue("Locked"), c.lockedAfter);
    EXPECT_EQ(IniValue("UserName"), c.userAfter);
    EXPECT_EQ(ReadOnly(Pro()), c.proReadOnly);
    EXPECT_EQ(ReadOnly(dir_ / "TOWN.BAS"), c.proReadOnly);
    EXPECT_FALSE(ReadOnly(dir_ / "TOWN.BRK"));  // the reliability file is never locked
    EXPECT_EQ(ProjectLockedByOther, holder == "other" && c.answer == vbYes);

    // A read-only project is never offered for saving, and its changes do not go without a
    // question (its default keeps them, and the project open).
    if (ProjectLockedByOther) {
        ProjectModified = true;
        ui_.messages.clear();
        EXPECT_EQ(AskSaveChanges(true), vbCancel);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_NE(ui_.messages[0].prompt.find("read-only"), std::string::npos) << ui_.messages[0].prompt;
        EXPECT_TRUE(ProjectModified);
        ProjectModified = false;
    }

    // Clearing the model releases this user's lock and leaves another user's alone.
    const bool ownLock = c.locking == 1 && c.status == 1 && holder != "other";
    ClearModel();
    if (ownLock) {
        EXPECT_EQ(IniValue("Locked"), "False");
        EXPECT_EQ(IniValue("UserName"), "");
        EXPECT_FALSE(ReadOnly(Pro()));
        EXPECT_FALSE(ReadOnly(dir_ / "TOWN.XY"));
    } else {
        EXPECT_EQ(IniValue("Locked"), c.lockedAfter);
        EXPECT_EQ(ReadOnly(Pro()), c.proReadOnly);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, ProjectLockTest,
                         ::testing::Values(
                             // locking on
                             LockCase{1, "", vbYes, 1, false, "True", "BEN", true},
                             LockCase{1, "", vbNo, 1, false, "True", "BEN", true},
                             LockCase{1, "me", vbYes, 1, false, "True", "BEN", true},
                             LockCase{1, "me", vbNo, 1, false, "True", "BEN", true},
                             LockCase{1, "other", vbYes, 1, true, "True", "ANNA", false},
                             LockCase{1, "other", vbNo, 0, true, "True", "ANNA", false},
                             // locking off: nothing is written, a lock left behind stays as it is
                             LockCase{0, "", vbYes, 1, false, "<none>", "<none>", false},
                             LockCase{0, "", vbNo, 1, false, "<none>", "<none>", false},
                             LockCase{0, "me", vbYes, 1, false, "True", "ben", true},
                             LockCase{0, "me", vbNo, 1, false, "True", "ben", true},
                             LockCase{0, "other", vbYes, 1, true, "True", "ANNA", false},
                             LockCase{0, "other", vbNo, 0, true, "True", "ANNA", false}));

TEST_F(ProjectCommandsTest, UnreadableLockValueAbandonsTheOpen) {
    profile::WriteString(Ini().string(), "LockFiles", "Locked", "maybe");
    Install(1);
    OpenGivenFile(Pro().string());
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_EQ(IniValue("Locked"), "maybe");
    // An empty user name with a lock counts as another user's.
    profile::WriteString(Ini().string(), "LockFiles", "Locked", "1");
    ui_.msgBoxAnswers = {vbNo};
    OpenGivenFile(Pro().string());
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_NE(ui_.AllPrompts().find("exclusively by ."), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Question to save

TEST_F(ProjectCommandsTest, AskSaveChangesGoesThroughTheSaveAsDialog) {
    Install(0);
    EXPECT_EQ(AskSaveChanges(true), vbNo);
    EXPECT_TRUE(ui_.messages.empty());

    ProjectModified = true;
    int dialogs = 0;
    ProjectDialogs().showSaveAsDialog = [&] { return ++dialogs == 2; };
    // Yes, dialog cancelled: asked again; Yes, dialog saved.
    ui_.msgBoxAnswers = {vbYes, vbYes};
    EXPECT_EQ(AskSaveChanges(false), vbYes);
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[0].style, vbYesNo + vbQuestion);
    EXPECT_FALSE(ProjectModified);

    ProjectModified = true;
    ui_.msgBoxAnswers = {vbCancel};
    EXPECT_EQ(AskSaveChanges(true), vbCancel);
    EXPECT_TRUE(ProjectModified);
    ui_.msgBoxAnswers = {vbNo};
    EXPECT_EQ(AskSaveChanges(true), vbNo);
    EXPECT_FALSE(ProjectModified);
}

// ---------------------------------------------------------------------------------------
// Recent list

TEST_F(ProjectCommandsTest, RecentListMovesAndDrops) {
    WriteLocalCfg("General Settings", "MaxMenu", "3", kConfigFileName);
    Install(0);
    ASSERT_EQ(MaxRecentFiles, 3);
    AppObject().Status = 1;
    clsFiles& f = AppObject().Files();
    f.SetPath("/p");
    auto open = [&](const std::string& name) {
        f.PROfile = name;
        UpdateRecentProjects();
    };
    for (const char* n : {"C.PRO", "B.PRO", "A.PRO"}) open(n);
    open("D.PRO");
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"/p/D.PRO", "/p/A.PRO", "/p/B.PRO"}));
    open("b.pro");  // found without regard to case, written with the new case
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"/p/b.pro", "/p/D.PRO", "/p/A.PRO"}));
    open("B.PRO");  // the first item keeps its case
    EXPECT_EQ(RecentFiles()[0], "/p/b.pro");
    // A results file is an entry of its own.
    AppObject().Status = 2;
    f.OUTfile = "RUN.OUT";
    UpdateRecentProjects();
    EXPECT_EQ(RecentFiles()[0], "/p/RUN.OUT");
}

TEST_F(ProjectCommandsTest, RecentListLoadSkipsMissingFilesAndWritesBack) {
    Install(0);
    const std::string section = "Recent File List";
    for (int k = 1; k <= 8; ++k) {
        fs::path p = dir_ / ("P" + std::to_string(k) + ".PRO");
        if (k != 2) test::WriteFileBytes(p, "");
        RegSettings().SaveSetting(section, "File" + std::to_string(k), p.string());
    }
    LoadRecentFiles();
    // Six values examined, one of them missing.
    ASSERT_EQ(RecentFileCount(), 5);
    EXPECT_EQ(RecentFiles()[1], (dir_ / "P3.PRO").string());
    VArray2<std::string> rows = RegSettings().GetAllSettings(kHiveCurrentUser, section);
    EXPECT_EQ(rows.UBound(1) - rows.LBound(1) + 1, 5);

    // A listed file deleted meanwhile: the open tells it and takes its entry alone off the
    // list; an entry the registry does not hold yet (the project opened last) stays.
    AppObject().Files().SetPath(dir_.string());
    AppObject().Files().PROfile = "P8.PRO";
    AppObject().Status = 1;
    UpdateRecentProjects();
    AppObject().Status = 0;
    fs::remove(dir_ / "P1.PRO");
    ui_.Clear();
    OpenRecentFile(2);
    EXPECT_EQ(AppObject().Status, 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "File " + (dir_ / "P1.PRO").string() +
                  " no longer exists; it has been taken off the list of recent projects.");
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{(dir_ / "P8.PRO").string(), (dir_ / "P3.PRO").string(),
                                                       (dir_ / "P4.PRO").string(), (dir_ / "P5.PRO").string(),
                                                       (dir_ / "P6.PRO").string()}));
}

// ---------------------------------------------------------------------------------------
// Project dialog's Open

TEST_F(ProjectCommandsTest, ChosenFilesCreateMissingSectionFilesAndModifiedModeWritesTheProject) {
    Install(0);
    OpenGivenFile(Pro().string());
    ClearModel();
    AppObject().Files().SetPath(dir_.string());
    ProjectDialogEntries e;
    e.box = {"TOWN", "NEWPAT", "", "", "", "TOWN", "TOWN", "", "TOWN"};
    std::array<std::string, kKindCount> initial = {"TOWN.BAS", "NEWPAT.PAT", "", "",        "",
                                                   "TOWN.PHF", "TOWN.XY",    "", "TOWN.PRO"};
    EXPECT_EQ(FirstChangedName(e, initial), -1);
    e.box[kKindBrk] = "x";
    EXPECT_EQ(FirstChangedName(e, initial), kKindBrk);
    e.box[kKindBrk] = "";
    initial[kKindBas] = "town.bas";  // case does not count
    EXPECT_EQ(FirstChangedName(e, initial), -1);

    OpenChosenFiles(e);
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(fs::exists(dir_ / "NEWPAT.PAT"));
    EXPECT_EQ(AppObject().Files().PATfile, "NEWPAT.PAT");
    EXPECT_EQ(AppObject().Files().STFfile, "");

    // Modified mode: a new project file with the comment as typed.
    ClearModel();
    AppObject().Files().SetPath(dir_.string());
    e.openMode = 1;
    e.box[kKindPro] = "COPY";
    e.comment = "my copy";
    OpenChosenFiles(e);
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_EQ(AppObject().Files().PROfile, "COPY.PRO");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "COPY.PRO"),
              "; my copy\r\nTOWN.BAS\r\nNEWPAT.PAT\r\n\r\n\r\n\r\nTOWN.XY\r\nTOWN.PHF\r\n\r\n");

    // No basic data named: refused, nothing written.
    ClearModel();
    AppObject().Files().SetPath(dir_.string());
    e.box[kKindBas] = "";
    e.box[kKindPro] = "OTHER";
    OpenChosenFiles(e);
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "OTHER.PRO"));
    EXPECT_EQ(ui_.messages.back().prompt, "Basic data file is missing");

    // A pasted name that leaves the folder is refused.
    e.box[kKindBas] = "../TOWN";
    OpenChosenFiles(e);
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "OTHER.PRO"));
}

// ---------------------------------------------------------------------------------------
// Save and save-as

TEST_F(ProjectCommandsTest, SaveWritesEverySectionFileWithItsBackup) {
    Install(1);
    OpenGivenFile(Pro().string());
    ASSERT_EQ(AppObject().Status, 1);
    ProjectModified = true;
    Shell().fileSave();
    Shell().fileSave();
    EXPECT_FALSE(ProjectModified);
    for (const char* kind : {"BAS", "XY", "PAT", "STF", "WQI", "PHF"}) {
        EXPECT_TRUE(fs::exists(dir_ / (std::string("TOWN.") + kind))) << kind;
        EXPECT_TRUE(fs::exists(dir_ / (std::string(kind) + ".BAK"))) << kind;
    }
    EXPECT_TRUE(fs::exists(dir_ / "CONTOUR.BAK"));
    // Saved while locked: still locked.
    EXPECT_TRUE(ReadOnly(Pro()));
    EXPECT_EQ(IniValue("Locked"), "True");
}

TEST_F(ProjectCommandsTest, SaveAsWritesUnderNewNamesInAnotherFolder) {
    Install(1);
    OpenGivenFile(Pro().string());
    ASSERT_EQ(AppObject().Status, 1);
    fs::path target = test::MakeTempDir("target");
    SaveAsEntries e = CurrentSaveAsEntries();
    EXPECT_EQ(e.box[kKindBas], "TOWN");
    e.folder = target.string();
    e.box[kKindPro] = "CITY";
    ui_.msgBoxAnswers = {vbYes};
    RenameWithProject(e);
    for (int32_t k = 0; k < kKindCount; ++k)
        if (!e.box[size_t(k)].empty()) {
            EXPECT_EQ(e.box[size_t(k)], "CITY") << k;
        }
    EXPECT_EQ(SaveProjectAs(e), SaveAsResult::kSaved);
    EXPECT_EQ(AppObject().Files().Path(), target.string() + "/");
    for (const char* ext : {"PRO", "BAS", "XY", "PAT", "STF", "WQI", "PHF", "CON"})
        EXPECT_TRUE(fs::exists(target / (std::string("CITY.") + ext))) << ext;
    // The old project is released, the new one locked.
    EXPECT_FALSE(ReadOnly(Pro()));
    EXPECT_EQ(IniValue("Locked"), "False");
    EXPECT_TRUE(ReadOnly(target / "CITY.PRO"));
    EXPECT_EQ(profile::GetString((target / "CITY.ini").string(), "LockFiles", "UserName", ""), "BEN");
}

TEST_F(ProjectCommandsTest, AnotherUsersProjectIsNeitherSavedUnderANewNameNorReplaced) {
    profile::WriteString(Ini().string(), "LockFiles", "Locked", "True");
    profile::WriteString(Ini().string(), "LockFiles", "UserName", "ANNA");
    Install(1);
    ui_.msgBoxAnswers = {vbYes};
    OpenGivenFile(Pro().string());
    ASSERT_TRUE(ProjectLockedByOther);
    const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
    // Under a new project name the section files would still be hers.
    SaveAsEntries e = CurrentSaveAsEntries();
    e.box[kKindPro] = "MINE";
    EXPECT_EQ(SaveProjectAs(e), SaveAsResult::kRefused);
    ASSERT_FALSE(ui_.messages.empty());
    EXPECT_EQ(ui_.messages.back().prompt, "Project TOWN is already opened exclusively by ANNA.");
    EXPECT_FALSE(fs::exists(dir_ / "MINE.PRO"));
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), bas);
    EXPECT_EQ(IniValue("UserName"), "ANNA");
    EXPECT_TRUE(ProjectLockedByOther);
    ClearModel();
    ProjectLockedByOther = false;

    // A project of one's own saved over the name of a project she holds.
    fs::path target = test::MakeTempDir("held");
    test::WriteFileBytes(target / "HERS.PRO", ";hers\r\n");
    profile::WriteString((target / "HERS.ini").string(), "LockFiles", "Locked", "True");
    profile::WriteString((target / "HERS.ini").string(), "LockFiles", "UserName", "ANNA");
    fs::path own = test::MakeTempDir("own");
    for (const auto& entry : fs::directory_iterator(dir_))
        if (entry.path().extension() != ".ini") fs::copy_file(entry.path(), own / entry.path().filename());
    OpenGivenFile((own / "TOWN.PRO").string());
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_FALSE(ProjectLockedByOther);
    e = CurrentSaveAsEntries();
    e.folder = target.string();
    e.box[kKindPro] = "HERS";
    EXPECT_EQ(SaveProjectAs(e), SaveAsResult::kRefused);
    EXPECT_EQ(ui_.messages.back().prompt, "Project HERS is already opened exclusively by ANNA.");
    EXPECT_EQ(test::ReadFileBytes(target / "HERS.PRO"), ";hers\r\n");
    EXPECT_FALSE(fs::exists(target / "TOWN.BAS"));
    EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
    EXPECT_FALSE(ProjectLockedByOther);
    EXPECT_TRUE(ReadOnly(own / "TOWN.PRO"));  // still locked for this user
}

TEST_F(ProjectCommandsTest, DecliningTheOverwriteKeepsNamesFolderAndLock) {
    Install(1);
    OpenGivenFile(Pro().string());
    ASSERT_EQ(AppObject().Status, 1);
    const clsFiles before = AppObject().Files();
    const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
    fs::path target = test::MakeTempDir("exists");
    test::WriteFileBytes(target / "OTHER.XY", "keep");
    SaveAsEntries e = CurrentSaveAsEntries();
    e.folder = target.string();
    e.box[kKindPro] = "OTHER";
    e.box[kKindXy] = "OTHER";
    e.comment = "changed";
    ui_.msgBoxAnswers = {vbNo};
    EXPECT_EQ(SaveProjectAs(e), SaveAsResult::kDeclined);
    ASSERT_FALSE(ui_.messages.empty());
    EXPECT_EQ(ui_.messages.back().prompt, "File OTHER.XY Already exists \r\n\r\nOverwrite existing file(s)?");
    const clsFiles& now = AppObject().Files();
    EXPECT_EQ(now.Path(), before.Path());
    EXPECT_EQ(now.PROfile, "TOWN.PRO");
    EXPECT_EQ(now.XYfile, before.XYfile);
    EXPECT_NE(ProjectTitle.Trimmed(), "changed");
    EXPECT_EQ(test::ReadFileBytes(target / "OTHER.XY"), "keep");
    EXPECT_FALSE(fs::exists(target / "OTHER.PRO"));
    // Still locked as before.
    EXPECT_TRUE(ReadOnly(Pro()));
    EXPECT_EQ(IniValue("Locked"), "True");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), bas);

    // Saving over the project's own files lists each of them in one question.
    ui_.msgBoxAnswers = {vbNo};
    EXPECT_EQ(SaveProjectAs(CurrentSaveAsEntries()), SaveAsResult::kDeclined);
    const std::string& prompt = ui_.messages.back().prompt;
    for (const char* f : {"File TOWN.PRO", "File TOWN.BAS", "File TOWN.XY", "File TOWN.CON"})
        EXPECT_NE(prompt.find(f), std::string::npos) << f;
    EXPECT_EQ(prompt.find("TOWN.BRK"), prompt.rfind("TOWN.BRK"));
}

TEST_F(ProjectCommandsTest, SaveAsRefusesEmptyAndForeignNames) {
    Install(0);
    OpenGivenFile(Pro().string());
    SaveAsEntries e = CurrentSaveAsEntries();
    struct Case {
        int32_t kind;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {kKindPro, "", "Project name missing."},
        {kKindBas, "", "Basic data file is missing"},
        {kKindPat, "", "Pattern file not accessible,  \r\nbut still available"},
        {kKindXy, "", "Coordinates file is missing."},
        {kKindBas, "../x", "Basic data file: Invalid file name."},
        // What a name box's keys refuse, naming the box.
        {kKindBas, "X;Y",
         "Basic data file: the name \"X;Y\" holds \";\", which a file name cannot hold. Type "
         "another name."},
        {kKindStf, "my rules.v2",
         "Controls file: the name \"my rules.v2\" holds \" \" \".\", which a file name "
         "cannot hold. Type another name."}};
    for (const Case& c : cases) {
        SaveAsEntries bad = e;
        bad.box[size_t(c.kind)] = c.text;
        int32_t refused = -1;
        EXPECT_EQ(SaveProjectAs(bad, &refused), SaveAsResult::kRefused);
        EXPECT_EQ(refused, c.kind);
        EXPECT_EQ(ui_.messages.back().prompt, c.message);
        EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
    }
}

// ---------------------------------------------------------------------------------------
// Editor

TEST_F(ProjectCommandsTest, EditorGetsTheFileNameAsOneArgument) {
    Install(0);
    const fs::path out = dir_ / "argv.txt";
    const fs::path script = dir_ / "editor.sh";
    test::WriteFileBytes(
        script, "#!/bin/sh\nexec '" + std::string(PELMO_ARGV_ECHO) + "' '" + out.string() + "' 0 0 \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    const std::string odd = (dir_ / "we\"ird $HOME; `x`.BAS").string();
    test::WriteFileBytes(odd, "");
    AppObject().Settings().Editor = script.string();
    FileDialogResult chosen;
    chosen.cancelled = false;
    chosen.fileName = odd;
    ui_.fileDialogAnswers.push_back(chosen);
    const fs::path cwd = fs::current_path();
    EditSectionFile();
    for (int i = 0; i < 200 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test::ReadFileBytes(out), std::to_string(odd.size()) + ":" + odd + "\n");
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_EQ(ui_.statusText, "Open file...");
    ASSERT_EQ(ui_.fileDialogs.size(), 1u);
    EXPECT_EQ(ui_.fileDialogs[0].filterIndex, 2);

    // A missing editor: the message names the setting.
    AppObject().Settings().Editor = (dir_ / "no-editor").string();
    ui_.fileDialogAnswers.push_back(chosen);
    EditSectionFile();
    EXPECT_EQ(ui_.messages.back().prompt, "Cannot find text editor. " + (dir_ / "no-editor").string() + ".");
    // Cancelled: nothing started, "Ready".
    EditSectionFile();
    EXPECT_EQ(ui_.statusText, "Ready");
}

// ---------------------------------------------------------------------------------------
// Calculation command

TEST_F(ProjectCommandsTest, CalculationRestoresTheProjectNamesWithPeriodicRules) {
    Install(0);
    InstallCalculationCommand();
    EXPECT_FALSE(HasCommand("mnuCalcStandard"));
    std::vector<std::string> steps;
    ProjectDialogs().enableMainWindow = [&](bool on) { steps.push_back(on ? "enable" : "disable"); };
    ProjectDialogs().showCalculationSettings = [&] {
        steps.push_back("settings");
        AppObject().Files().PROfile = "P96TMP.PRO";
        AppObject().Files().STFfile = "TOWN.STT";
    };
    ProjectDialogs().runCalculation = [&] { steps.push_back("run " + ui_.statusText); };
    InstallCalculationCommand();
    ASSERT_TRUE(HasCommand("mnuCalcStandard"));
    AppObject().Status = 1;
    AppObject().Files().PROfile = "TOWN.PRO";
    AppObject().Files().STFfile = "TOWN.STF";
    PeriodControl = 1;
    ProjectModified = true;
    ui_.msgBoxAnswers = {vbNo};
    RunCommand("mnuCalcStandard");
    // Yes, No and Cancel.
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].style, vbYesNoCancel + vbQuestion);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"settings", "disable", "run Carrying out simulation...", "enable"}));
    EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STF");
    EXPECT_EQ(ui_.statusText, "Ready");

    // Cancelled settings: no run; without periodic rules the names stay as the dialog left them.
    steps.clear();
    PeriodControl = 0;
    // The No above left the edits unsaved; this run is not about them.
    ProjectModified = false;
    ProjectDialogs().showCalculationSettings = [&] { DialogCancelled = true; };
    StartCalculation();
    EXPECT_TRUE(steps.empty());
    PeriodControl = 0;

    // Edits not saved before a run that did not take place are still unsaved afterwards, and
    // so are they after a run that failed (the input is still loaded).
    for (bool cancelled : {true, false}) {
        ProjectModified = true;
        ui_.msgBoxAnswers = {vbNo};
        ProjectDialogs().showCalculationSettings = [cancelled] { DialogCancelled = cancelled; };
        ProjectDialogs().runCalculation = [] {};
        StartCalculation();
        EXPECT_TRUE(ProjectModified) << cancelled;
    }
    // A run that loaded its results leaves nothing unsaved: the model holds the results.
    ui_.msgBoxAnswers = {vbNo};
    ProjectDialogs().runCalculation = [] { AppObject().Status = 2; };
    StartCalculation();
    EXPECT_FALSE(ProjectModified);
}

// ---------------------------------------------------------------------------------------
// Project summary text

TEST_F(ProjectCommandsTest, SummaryTextKeepsEightLines) {
    AppObject().Status = 1;
    TitleLines(1) = "   first";
    TitleLines(3) = "third";
    EXPECT_EQ(TitleDescriptionText(), "first\r\n\r\nthird\r\n");
    // Showing the text changes nothing: a Cancel after it leaves the lines as they were.
    EXPECT_EQ(TitleLines(1).str().rfind("   first", 0), 0u);

    EXPECT_EQ(StoreTitleDescription("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n" + std::string(80, 'x') + "\r\n"),
              0);
    EXPECT_EQ(TitleLines(8).str(), std::string(80, 'x'));
    EXPECT_TRUE(ProjectModified);

    // A refused text stores none of its lines, and says which line and why.
    struct Refused {
        std::string text;
        int32_t line;
        const char* told;
    };
    const Refused refused[] = {
        {"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni", 9, "Only 8 lines of description allowed"},
        {"a\r\nb\r\n" + std::string(81, 'y'), 3,
         "Line 3 of the description has 81 characters; a line holds at most 80."},
        {"a\r\n[END]\r\nc", 2, "Line 2 of the description begins with \"[\""},
        {"  [draft] version 2", 1, "Line 1 of the description begins with \"[\""},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.text);
        ProjectModified = false;
        const std::string before = TitleDescriptionText();
        EXPECT_EQ(StoreTitleDescription(r.text), r.line);
        EXPECT_EQ(ui_.messages.back().prompt.rfind(r.told, 0), 0u) << ui_.messages.back().prompt;
        EXPECT_EQ(TitleDescriptionText(), before);
        EXPECT_FALSE(ProjectModified);
    }

    // A results file has no input to save.
    AppObject().Status = 2;
    EXPECT_EQ(StoreTitleDescription("new"), 0);
    EXPECT_FALSE(ProjectModified);

    LinkCount = 16;
    PumpCount = 1;
    ValveCount = 3;
    JunctionCount = 5;
    TankCount = 2;
    EXPECT_EQ(SummaryElementCounts(), (std::array<int32_t, 5>{5, 2, 12, 1, 3}));
}

}  // namespace
}  // namespace pelmo

namespace pelmo::test {
namespace {

// The tests start from the sample's own files only: a settings file, results or backups a
// run of the workbench may have left in the sample folder never reach a test's copy.
TEST(SampleCopyTest, HoldsTheProjectTheFilesItNamesThePolylinesAndTheEngineSettings) {
    std::vector<std::string> names;
    for (const std::filesystem::path& file : SampleFiles()) names.push_back(file.filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QORSIM.INI", "TOWN.BAS", "TOWN.BRK", "TOWN.CON", "TOWN.PAT",
                                               "TOWN.PHF", "TOWN.PRO", "TOWN.PXY", "TOWN.STF", "TOWN.WQI",
                                               "TOWN.XY"}));
    const std::filesystem::path copy = CopySample("sample-files");
    std::vector<std::string> copied;
    for (const auto& e : std::filesystem::directory_iterator(copy))
        copied.push_back(e.path().filename().string());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, names);
}

}  // namespace
}  // namespace pelmo::test
