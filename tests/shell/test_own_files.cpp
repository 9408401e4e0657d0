// The files of the open project and of its results, as a command that writes under a name the
// user chose finds them: by name without regard to case, through links and other names of
// the same file, in the project's folder however it is reached; and how such a command asks
// before it replaces a file and keeps a backup of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/phf_file.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/partial_file.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "shell/own_files.h"
#include "shell/project_commands.h"
#include "shell/shell_test_util.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

class OwnFilesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        dir_ = CopySample("own");
        ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string())) << ui_.AllPrompts();
        ui_.Clear();
    }
    fs::path dir_;
    ScopedRecordingUi ui_;
};

// Each name with what it is to the open project ("" for none), as typed in the folder.
TEST_F(OwnFilesTest, NamesTheProjectsFilesAndWhatEachIs) {
    // The engine's settings name results and hydraulics of their own; a project of a dotted
    // name is calculated under its name with the dot made "_".
    WriteFileBytes(dir_ / "QORSIM.INI",
                   "[SOLUTION]\r\nHYDRAULICS USE   OTHER.HBI\r\n[REPORT]\r\nBFILE RUN2.OUT\r\n");
    struct Case {
        const char* typed;
        std::string what;
    };
    const std::vector<Case> cases = {
        {"TOWN.PRO", "project file"},
        {"town.bas", "basic data file"},
        {"Town.Xy", "coordinates file"},
        {"TOWN.PXY", Str(2277)},
        {"TOWN.PAT", "patterns file"},
        {"TOWN.ini", Str(2276)},
        {"TOWN.PRO.SAVING", Str(2664)},
        {"~TOWN.BAS.TMP", Str(2666)},
        {"~town.pat.old2", Str(2666)},
        {"~TOWN.PRO.BAKOLD", Str(2666)},
        {"~TOWN.XY.COPY", Str(2666)},
        {"BAS.BAK", Str(2665)},
        {"contour.bak", Str(2665)},
        {"TOWN.BAS.BAK", Str(2665)},
        {"TOWN.log", Str(2674)},
        {"TOWN.OUT", Str(2271)},
        {"TOWN.HBI", Str(2272)},
        {"RUN2.OUT", Str(2271)},
        {"other.hbi", Str(2272)},
        {"TOWN.OUT.part", Str(2670)},
        {"RUN2.OUT.previous", Str(2672)},
        {"OTHER.HBI.part", Str(2671)},
        {"TOWN.HBI.previous", Str(2673)},
        {"$", Str(2273)},
        {"$$", Str(2274)},
        {"qorsim.ini", Str(2275)},
        {"QORSIM.RUN", Str(2667)},
        {"P96TMP.PRO", Str(2668)},
        {"P96TMP.STT", Str(2669)},
        {"TOWN.STT", Str(2669)},
        // Not the project's.
        {"TOWN.pdf", ""},
        {"TOWN.BAS.pdf", ""},
        {"~OTHER.BAS.TMP", ""},
        {"TOWN.PR", ""},
        {"TOWN", ""},
        {"view.mci", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const OwnFile own = OwnFileAt((dir_ / c.typed).string());
        EXPECT_EQ(Lower(own.what), Lower(c.what));
        EXPECT_EQ(own.name.empty(), c.what.empty());
    }
    // Named as the folder holds it.
    EXPECT_EQ(OwnFileAt((dir_ / "town.bas").string()).name, "TOWN.BAS");
    // The same names in another folder are none of the project's; nothing open, nothing is.
    const fs::path elsewhere = MakeTempDir("elsewhere");
    EXPECT_EQ(OwnFileAt((elsewhere / "TOWN.BAS").string()).name, "");
    AppObject().Status = 0;
    EXPECT_EQ(OwnFileAt((dir_ / "TOWN.BAS").string()).name, "");
}

// Through a link, a chain of links, a link to a file not there yet, another name of the same
// file and the folder reached by another way: the project's file, named.
TEST_F(OwnFilesTest, FindsTheFileThroughLinksAndOtherNames) {
    const fs::path elsewhere = MakeTempDir("elsewhere");
    fs::create_symlink(dir_ / "TOWN.BAS", elsewhere / "a.pdf");
    fs::create_symlink("a.pdf", elsewhere / "b.pdf");                // relative, to the link beside it
    fs::create_symlink(dir_ / "TOWN.OUT", elsewhere / "later.pdf");  // no results yet
    fs::create_hard_link(dir_ / "TOWN.PAT", elsewhere / "same.pdf");
    fs::create_directory_symlink(dir_, elsewhere / "folder");
    struct Case {
        fs::path typed;
        std::string name;
    };
    const std::vector<Case> cases = {
        {elsewhere / "a.pdf", "a.pdf (TOWN.BAS)"},
        {elsewhere / "b.pdf", "b.pdf (TOWN.BAS)"},
        {elsewhere / "later.pdf", "later.pdf (TOWN.OUT)"},
        {elsewhere / "same.pdf", "same.pdf (TOWN.PAT)"},
        {elsewhere / "folder" / "town.pat", "TOWN.PAT"},
        {dir_ / ".." / dir_.filename() / "TOWN.PRO", "TOWN.PRO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.string());
        EXPECT_EQ(OwnFileAt(c.typed.string()).name, c.name);
    }
    // A file of the user's beside them is not.
    WriteFileBytes(elsewhere / "mine.pdf", "mine");
    EXPECT_EQ(OwnFileAt((elsewhere / "mine.pdf").string()).name, "");
}

// Before a command writes: the project's file refused, a file whose backup would be the
// project's refused, a file there replaced only after Yes; a new file asks nothing. The
// replaced file is kept as its backup.
TEST_F(OwnFilesTest, AsksBeforeItReplacesAndKeepsTheBackup) {
    const fs::path elsewhere = MakeTempDir("elsewhere");
    const std::string mine = (elsewhere / "view.mci").string();
    EXPECT_TRUE(ConfirmNamedFiles({mine}, 2270));
    EXPECT_TRUE(ui_.messages.empty());
    ASSERT_TRUE(SaveNamedFiles({{mine, "first"}}));
    EXPECT_FALSE(fs::exists(BackupFilePath(mine)));

    ui_.msgBoxAnswers = {vbNo};
    EXPECT_FALSE(ConfirmNamedFiles({mine}, 2270));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, StrFilled(2284, {"view.mci", "view.mci.BAK"}));
    ui_.Clear();
    ui_.msgBoxAnswers = {vbYes};
    EXPECT_TRUE(ConfirmNamedFiles({mine}, 2270));
    ASSERT_TRUE(SaveNamedFiles({{mine, "second"}}));
    EXPECT_EQ(ReadFileBytes(mine), "second");
    EXPECT_EQ(ReadFileBytes(BackupFilePath(mine)), "first");

    // The project's own: refused by name, nothing asked.
    ui_.Clear();
    EXPECT_FALSE(ConfirmNamedFiles({mine, (dir_ / "TOWN.PHF").string()}, 2270));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, StrFilled(2270, {"TOWN.PHF", "curves file"}));
    // A file whose backup is one of the save's ("BAS" kept as "BAS.BAK").
    ui_.Clear();
    WriteFileBytes(dir_ / "BAS", "a file of the user's");
    EXPECT_FALSE(ConfirmNamedFiles({(dir_ / "BAS").string()}, 2675));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, StrFilled(2676, {"BAS", "BAS.BAK", Str(2665)}));
}

// A new pump library's name is never one of the project's files (the save would write the
// library over it): each such name is refused by name and the dialog shown again; another
// name becomes the project's library.
TEST_F(OwnFilesTest, ANewPumpLibraryIsNoneOfTheProjectsFiles) {
    Hooks() = ProjectHooks();
    InstallProjectCommands();
    const std::vector<std::string> own = {"TOWN.BAS", "town.out", "$", "QORSIM.INI", "TOWN.ini", "BAS.BAK"};
    for (const std::string& name : own) {
        FileDialogResult answer;
        answer.cancelled = false;
        answer.fileName = (dir_ / name).string();
        answer.fileTitle = name;
        ui_.fileDialogAnswers.push_back(answer);
    }
    FileDialogResult chosen;
    chosen.cancelled = false;
    chosen.fileName = (dir_ / "PUMPS.PHF").string();
    chosen.fileTitle = "PUMPS.PHF";
    ui_.fileDialogAnswers.push_back(chosen);
    EXPECT_EQ(EnsurePumpLibrary(), 0);
    ASSERT_EQ(ui_.messages.size(), own.size() + 1) << ui_.AllPrompts();
    for (std::size_t i = 0; i < own.size(); ++i) {
        const OwnFile file = OwnFileAt((dir_ / own[i]).string());
        EXPECT_EQ(ui_.messages[i + 1].prompt, StrFilled(2677, {file.name, file.what}));
    }
    EXPECT_EQ(AppObject().Files().PHFfile, "PUMPS.PHF");
    Hooks() = ProjectHooks();
}

// A whole partial file takes its name; what had it becomes the backup, and a failure leaves
// every file as it was.
TEST(PartialFile, TakesItsPlaceKeepingTheFileItReplaces) {
    const fs::path dir = MakeTempDir("partial");
    const std::string doc = (dir / "map.pdf").string();
    WriteFileBytes(PartialFilePath(doc), "new");
    ASSERT_TRUE(PutPartialInPlace(doc, PartialFilePath(doc)));
    EXPECT_EQ(ReadFileBytes(doc), "new");
    EXPECT_FALSE(fs::exists(BackupFilePath(doc)));
    WriteFileBytes(PartialFilePath(doc), "newer");
    ASSERT_TRUE(PutPartialInPlace(doc, PartialFilePath(doc)));
    EXPECT_EQ(ReadFileBytes(doc), "newer");
    EXPECT_EQ(ReadFileBytes(BackupFilePath(doc)), "new");
    // No partial file: nothing moves.
    EXPECT_FALSE(PutPartialInPlace(doc, PartialFilePath(doc)));
    EXPECT_EQ(ReadFileBytes(doc), "newer");
    EXPECT_EQ(ReadFileBytes(BackupFilePath(doc)), "new");
}

}  // namespace
}  // namespace pelmo::test
