// Opening and saving a whole project, the project file's names, clearing the model, and the
// file-path helpers.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/bas_file.h"
#include "files/file_paths.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/project_files_test.h"
#include "files/section_test_util.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "model/sections.h"
#include "platform/regional.h"
#include "support/open_project.h"

namespace pelmo::test {
namespace {

// Each test of this fixture runs once for every set of regional symbols that the instantiation
// below hands in, on top of the project set-up it shares with the plain ProjectFilesTest cases.
class ProjectRoundTrip : public ProjectFilesTest, public ::testing::WithParamInterface<RegionalSymbols> {};

TEST_P(ProjectRoundTrip, OpensSavesTheSameBytesAndReadsBackTheSameModel) {
    // Set before the project is opened and held to the end of the test, so reading, saving and
    // reading again all happen under the same decimal symbol. The bytes compared below do not
    // change with the parameter: a save that followed the regional symbol would fail for one of
    // the runs.
    ScopedRegional regional(GetParam());
    CopyNet();
    ASSERT_TRUE(Open()) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ConFileLoaded);
    // What the fixture holds.
    EXPECT_EQ(NodeCount, 6);
    EXPECT_EQ(LinkCount, 7);
    EXPECT_EQ(FindNodeIndex("J3"), 3);
    EXPECT_EQ(FindLinkIndex("V1"), 7);
    EXPECT_DOUBLE_EQ(NodeY(3), 6543210.9876543);
    EXPECT_DOUBLE_EQ(NodeZ(3), -4.5);  // not swallowed by the long Y before it
    // Lengths and loss factors are Singles and are compared within a few units in the last place;
    // the coordinates above are Doubles and keep all their decimals, as 6543210.9876543 shows.
    EXPECT_FLOAT_EQ(LinkLengths(2), 12345.67f);
    EXPECT_EQ(LinkKinds(2), kLinkClosablePipe);
    EXPECT_FLOAT_EQ(LinkLocalLosses(2), 0.5f);
    EXPECT_EQ(LinkKinds(3), kLinkCheckValvePipe);
    EXPECT_EQ(LinkStatus(4), kStatusClosed);  // diameter 1
    EXPECT_EQ(Tanks(3).TankType, kTankVolumeCurve);
    EXPECT_EQ(Polylines.UBound(), 3);
    EXPECT_EQ(ContourLines(1).ColorCode, 255);
    EXPECT_FALSE(ContourLines(1).Visible);
    EXPECT_DOUBLE_EQ(ContourLines(1).Points(2).Y, 301.5);
    EXPECT_DOUBLE_EQ(ContourLines(2).Points(1).X, -1.25);
    // Taken before the save, so that the text compared at the end comes from the original files
    // and not from the saved ones.
    const std::string first = ModelText();

    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    for (const char* name : kNetFiles)
        EXPECT_EQ(FileBytes(name), Fixture(std::string("basic/") + name)) << name;
    // Backups are named after the section and not after the project: NET.BAS becomes BAS.BAK,
    // NET.PXY becomes PXY.BAK and NET.CON becomes CONTOUR.BAK.
    EXPECT_EQ(FileBytes("BAS.BAK"), Fixture("basic/NET.BAS"));
    EXPECT_EQ(FileBytes("PXY.BAK"), Fixture("basic/NET.PXY"));
    EXPECT_EQ(FileBytes("CONTOUR.BAK"), Fixture("basic/NET.CON"));
    // The save goes through a temporary file, which must be gone once it has succeeded.
    EXPECT_FALSE(Exists("~TMP.BAS"));

    ASSERT_TRUE(Open());
    EXPECT_EQ(ModelText(), first);
}

INSTANTIATE_TEST_SUITE_P(Decimal, ProjectRoundTrip, ::testing::ValuesIn(BothDecimalSymbols()), SymbolName);

TEST_F(ProjectFilesTest, WriterLayoutOfEachSection) {
    CopyNet();
    ASSERT_TRUE(Open());
    // The text functions give what a save would write without touching the disk. Lines are counted
    // from 0 here, so bas[1] is the first title line, filled with blanks to 80 characters.
    std::vector<std::string> bas = Lines(BasFileText());
    EXPECT_EQ(bas[0], "[TITLE]");
    EXPECT_EQ(bas[1].size(), 80u);
    EXPECT_EQ(bas[5], "J1  1 ; first junction");
    // A positive number starts with a blank in the place of its sign and is filled up to 16
    // characters.
    EXPECT_EQ(bas[6].substr(0, 16), " 12.5           ");
    std::vector<std::string> xy = Lines(XYFileText());
    EXPECT_EQ(xy[2], "; ID         X           Y           MV");
    // Each field is 16 characters wide. The minus of -12.5 stands in the first column of its
    // field, while 250 and 0 have a blank there.
    EXPECT_EQ(xy[5], "J2              -12.5            250             0              ");
    std::vector<std::string> pxy = Lines(PxyFileText());
    EXPECT_EQ(pxy[3], ";" + std::string(40, '='));
    EXPECT_EQ(Lines(ProFileText())[0].size(), 81u);
    // A long or negative number keeps a blank before the next field.
    NodeX(1) = -123456789012.5;
    // The tightest case: -123456789012.5 takes 15 of its 16 characters, and -5 puts its minus
    // where a positive number has a blank. The single blank left over is all that separates the
    // two.
    NodeY(1) = -5;
    EXPECT_EQ(Lines(XYFileText())[4], "J1              -123456789012.5 -5               10.5           ");
}

TEST_F(ProjectFilesTest, SavingTwiceKeepsOneBackupOfThePreviousVersion) {
    CopyNet();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(SaveProject());
    // The first save wrote the fixture's bytes again, so only this change makes the second version
    // differ from the backup expected below.
    TitleLines(1) = "Changed";
    ASSERT_TRUE(SaveProject());
    // The backup holds the file as it was just before the second save, without the changed title.
    EXPECT_EQ(FileBytes("BAS.BAK"), Fixture("basic/NET.BAS"));
    EXPECT_NE(FileBytes("NET.BAS").find("Changed"), std::string::npos);
    EXPECT_FALSE(ProjectModified);
}

TEST_F(ProjectFilesTest, AFileThatFailedToReadIsNotOverwrittenOnSave) {
    CopyNet();
    // The pattern on the third line has a number but no factors, which makes the reader stop
    // there.
    const std::string badPat = CrLf({"[PATTERNS]", "1 1.0 1.2", "7"});
    WriteFileBytes(fs::path(Dir()) / "NET.PAT", badPat);
    // This project file names the pattern file, so opening the project tries to read it.
    WriteFileBytes(fs::path(Dir()) / "NET.PRO", CrLf({";t", "NET.BAS", "NET.XY", "NET.PAT"}));
    // An unreadable pattern file is told and leaves its flag off, but the project still opens.
    ASSERT_TRUE(Open());
    EXPECT_NE(ui_.AllPrompts().find("Error in line 3 of pattern file NET.PAT:\r\n7"), std::string::npos);
    EXPECT_FALSE(PatFileLoaded);
    // With the flag off and no pattern data changed, the save passes over the file: it stays byte
    // for byte and no backup is made.
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(FileBytes("NET.PAT"), badPat);
    EXPECT_FALSE(Exists("PAT.BAK"));
    // Once pattern data changed (typed in, say), the save asks; Yes writes it over the file,
    // which becomes the backup.
    PatternTimeStep = 2;
    // Drops the message from opening, so that the count below sees the save's question alone.
    ui_.Clear();
    // The answer has to be queued before the save, which asks while it runs.
    ui_.msgBoxAnswers = {vbYes};
    ASSERT_TRUE(SaveProject());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].prompt.find("NET.PAT: it could not be read"), std::string::npos);
    EXPECT_EQ(FileBytes("PAT.BAK"), badPat);
    EXPECT_NE(FileBytes("NET.PAT").find("PATTERN TIMESTEP  2 HOURS"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Project file reader

TEST_F(ProjectFilesTest, ProjectFileNamesStayInTheProjectFolder) {
    // Empty files will do, as only the names are checked here. The name net.bas is in small
    // letters so that the entry net.BAS has to be found by a search that ignores case.
    for (const char* name : {"net.bas", "NET.PAT", "A B.STF", "NET.XY"})
        WriteFileBytes(fs::path(Dir()) / name, "");
    // This file and the one outside really exist, which shows that a name is looked up in the
    // project folder alone and not in the folder written before it.
    fs::create_directories(fs::path(Dir()) / "sub");
    WriteFileBytes(fs::path(Dir()) / "sub" / "IN.CON", "");
    fs::create_directories(fs::path(Dir()).parent_path() / "outside");
    WriteFileBytes(fs::path(Dir()).parent_path() / "outside" / "X.WQI", "");
    clsFiles& f = AppObject().Files();
    // No line of the list names a PHF file, so this name has to survive the read.
    f.PHFfile = "KEEP.PHF";
    ASSERT_EQ(ReadProFile({"   ; indented is no title", ";  My project  ", "NET.XY", "net.BAS ; remark",
                           "  A B.STF  ", "NET.pat", "sub/IN.CON", "../outside/X.WQI", "C:\\P\\NET.XY",
                           "NET.TXT", "NET.BRK;", ""}),
              0);
    EXPECT_EQ(ProjectTitle.Trimmed(), "My project");
    EXPECT_EQ(f.BASfile, "net.BAS");  // found without regard to case, kept as written
    EXPECT_EQ(f.STFfile, "A B.STF");
    EXPECT_EQ(f.PATfile, "NET.pat");
    EXPECT_EQ(f.CONfile, "");  // no folder part is followed
    EXPECT_EQ(f.WQIfile, "");
    EXPECT_EQ(f.XYfile, "NET.XY");  // the bare name of C:\P\NET.XY exists here
    EXPECT_EQ(f.PHFfile, "KEEP.PHF");
    EXPECT_EQ(f.BRKfile, "");
    // What could not be used is told, line by line, in one message; line 9 names the file line
    // 3 names, which is read.
    ASSERT_EQ(ui_.messages.size(), 1u);
    // Only the bare name is shown, so sub/IN.CON is told as IN.CON. A known extension without a
    // file and an unknown extension have different wordings.
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "The project file names files that cannot be used:\r\n"
        "   line 7: IN.CON is not in the folder " +
            Dir() +
            ".\r\n"
            "   line 8: X.WQI is not in the folder " +
            Dir() +
            ".\r\n"
            "   line 10: NET.TXT is no section file: its extension is none of BAS, PAT, STF, WQI, BRK, XY, "
            "PHF and CON.\r\n"
            "   line 11: NET.BRK; is no section file: its extension is none of BAS, PAT, STF, WQI, BRK, XY, "
            "PHF and CON.");
    ui_.Clear();
    // A missing basic data file gets a message with a heading of its own, yet the reader still
    // returns 0.
    ASSERT_EQ(ReadProFile({"GONE.BAS"}), 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Basic data file not present\r\nThe project file names GONE.BAS, which is not "
              "in the folder " +
                  Dir() + ".");
    // The name net.BAS from the read before is not kept when the new one cannot be found.
    EXPECT_EQ(f.BASfile, "");
}

TEST_F(ProjectFilesTest, BlanksAfterAFolderPartOfAProjectFileNameAreNotKept) {
    WriteFileBytes(fs::path(Dir()) / "NET.STF", "");
    // Dropping "old/" leaves "   NET.STF", whose leading blanks must go too before the name is
    // looked up.
    ASSERT_EQ(ReadProFile({"old/   NET.STF"}), 0);
    EXPECT_EQ(AppObject().Files().STFfile, "NET.STF");  // as a save and a reopen give it
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ProjectFilesTest, MissingProjectFileKeepsTheFlag) {
    AppObject().Files().PROfile = "NONE.PRO";
    // Set by hand, so that a failed open which cleared the flag would be noticed.
    ProFileLoaded = true;
    OpenProFile();
    EXPECT_TRUE(ProFileLoaded);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "Cannot open project file.\r\n" + Dir() + "/NONE.PRO: File not found");
}

TEST_F(ProjectFilesTest, TwoNodesWithoutLinksDoNotOpen) {
    WriteBas({"[CONSUMPTION]", "J1 0", "J2 0", "[END]"});
    EXPECT_FALSE(Open());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Two or more nodes without pipe(s).\r\nNET.BAS holds 2 nodes and no pipe, pump, hydrant or valve: a "
        "network needs links between its nodes.");
}

// ---------------------------------------------------------------------------------------
// Helpers

TEST(FilePaths, StripPathGetFolderAndExtension) {
    // Both kinds of separator are taken, whatever the platform the test runs on.
    EXPECT_EQ(StripPath("C:\\P\\net.bas", false), "net.bas");
    EXPECT_EQ(StripPath("C:\\P\\net.bas", true), "net");
    EXPECT_EQ(StripPath("/home/p/net.bas", true), "net");
    // Only the last extension is cut off.
    EXPECT_EQ(StripPath("a.b.c", true), "a.b");
    // A dot at the end starts no extension, so nothing is cut; GetFileExtension gives an empty
    // text for such a name as well.
    EXPECT_EQ(StripPath("name.", true), "name.");
    EXPECT_EQ(StripPath("name", true), "name");
    // The second argument says whether the separator at the end is dropped. A name without a
    // folder gives an empty text, not a lone separator.
    EXPECT_EQ(GetFolder("C:\\P\\net.bas", true), "C:\\P");
    EXPECT_EQ(GetFolder("C:\\P\\net.bas", false), "C:\\P\\");
    EXPECT_EQ(GetFolder("net.bas", false), "");
    EXPECT_EQ(GetFolder("/p/net.bas", false), "/p/");
    EXPECT_EQ(GetFileExtension("NET.V2.PRO"), "PRO");
    EXPECT_EQ(GetFileExtension("NET"), "");
    EXPECT_EQ(GetFileExtension("NET."), "");
}

TEST(FilePaths, BrowseKeepsTextsWhenCancelled) {
    ScopedRecordingUi ui;
    std::string path = "p", title = "t.bas";
    // No answer is queued, so the recorded dialog counts as cancelled. Both texts are passed in as
    // the proposal and are overwritten only when a file is chosen.
    EXPECT_FALSE(BrowseProjectFile(path, title, kBrowseBasFile));
    EXPECT_EQ(path, "p");
    EXPECT_EQ(title, "t.bas");
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].flags, 12 + 4096);
    EXPECT_EQ(ui.fileDialogs[0].fileName, "t.bas");
    FileDialogResult chosen;
    chosen.cancelled = false;
    chosen.fileName = "/x/NEW.PAT";
    chosen.fileTitle = "NEW.PAT";
    ui.fileDialogAnswers.push_back(chosen);
    EXPECT_TRUE(BrowseProjectFile(path, title, kBrowsePatFile));  // need not exist
    EXPECT_EQ(path, "/x/NEW.PAT");
    EXPECT_EQ(title, "NEW.PAT");
}

// ---------------------------------------------------------------------------------------
// Clearing the model, whole projects

TEST_F(ProjectFilesTest, ClearModelDropsTheProjectAndReloadsDefaults) {
    CopyNet();
    ASSERT_TRUE(Open());
    // Switched on so that the False expected afterwards can only come from the settings being
    // loaded again.
    AppObject().Settings().CheckInput = true;
    bool windowsClosed = false;
    Hooks().closeProjectWindows = [&] { windowsClosed = true; };
    ClearModel();
    // The hook refers to a local variable of this test and must not outlive it.
    Hooks().closeProjectWindows = nullptr;
    EXPECT_TRUE(windowsClosed);
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_EQ(AppObject().Name, "Dovu Pelmo X");
    EXPECT_FALSE(AppObject().Settings().CheckInput);
    EXPECT_TRUE(AppObject().Files().BASfile.empty());
    EXPECT_FALSE(ConFileLoaded);
    EXPECT_TRUE(NodeNames.Empty());
    EXPECT_FLOAT_EQ(AppObject().Settings().DefDiameter, 100.0f);
    EXPECT_EQ(Polylines.UBound(), 3);  // kept for the next coordinates read
}

TEST_F(ProjectFilesTest, ClearModelReadsEveryDefaultOfTheConfiguration) {
    // The settings folder outlives the test: leave no pelmo.cfg behind.
    struct RemoveConfig {
        // Done in a destructor, so the file is also removed when a failed ASSERT leaves the test
        // early.
        ~RemoveConfig() { fs::remove(fs::path(GetLocalAppDir()) / kConfigFileName); }
    } removeConfig;
    auto cfg = [](const char* section, const char* key, const std::string& value) {
        WriteLocalCfg(section, key, value, kConfigFileName);
    };
    // Stored values and what clearing the model makes of them.
    struct Case {
        const char* stored;
        // Only a text that reads as the number 1 switches these on: "1" and "1.0" do, while "-1",
        // "True" and "5" do not.
        bool on;             // SavePrevSummary, KeepHBIfile, CheckInput
        // Of these values 1 and 5 are taken; 6, -1 and a text that is no number give the default
        // 0.
        int16_t categories;  // Default_NumConsumption
        // Any number above 0 in the table is taken, so 6 is a valid diameter though it is no valid
        // number of categories. Zero, -1 and "True" give 100.
        float diameter;      // Default_Diameter
        float roughness;     // Default_Roughness
    } cases[] = {
        {"1", true, 1, 1, 1},          {"1.0", true, 1, 1, 1}, {"-1", false, 0, 100, 0.1f},
        {"True", false, 0, 100, 0.1f}, {"5", false, 5, 5, 5},  {"6", false, 0, 6, 6},
        {"0", false, 0, 100, 0.1f},
    };
    for (const Case& c : cases) {
        for (const char* key : {"SavePrevSummary", "KeepHBIfile"}) cfg("Calculation settings", key, c.stored);
        cfg("Input settings", "CheckInput", c.stored);
        cfg("Input settings", "Default_NumConsumption", c.stored);
        cfg("Input settings", "Default_Diameter", c.stored);
        cfg("Input settings", "Default_Roughness", c.stored);
        // The settings still hold the values of the case before. The row "6" follows "5" and
        // expects 0 categories, so a refused value must fall back to the default and not to what
        // was there.
        ClearModel();
        const clsSettings& s = AppObject().Settings();
        EXPECT_EQ(s.SaveSummary, c.on) << c.stored;
        EXPECT_EQ(s.SaveHBI, c.on) << c.stored;
        EXPECT_EQ(s.CheckInput, c.on) << c.stored;
        EXPECT_EQ(s.DefNumCons, c.categories) << c.stored;
        // The default is held both in the settings object and in a global, and the two must agree.
        EXPECT_EQ(DefaultNumConsumers, c.categories) << c.stored;
        EXPECT_FLOAT_EQ(DefaultDiameter, c.diameter) << c.stored;
        EXPECT_FLOAT_EQ(DefaultRoughness, c.roughness) << c.stored;
    }

    // The page size, the map font and the precision tables.
    cfg("Calculation settings", "PageSize", "60");
    // The blanks around the name are stored on purpose; the font name is expected without them.
    cfg("Map settings", "FontType", " Arial ");
    cfg("Map settings", "FontSize", "9.75");
    // Zero decimals is a valid precision and must not be taken for a missing entry; Param5, which
    // is not stored, gets the default 2.
    cfg("NodeValuePrecision", "Param3", "0");
    cfg("LinkValuePrecision", "Param7", "four");  // not a number: told, the default kept
    cfg("Input settings", "Default_Elevation", "2.5");
    // No value is stored for this one, so it must go back to 0 and not keep the 7.
    DefaultMinorLoss = 7;
    ClearModel();
    EXPECT_EQ(EnginePageSize, 60);
    EXPECT_EQ(MapFontName, "Arial");
    EXPECT_FLOAT_EQ(MapFontSize, 9.75f);
    // Asserted, since the elements read below would lie outside a shorter table.
    ASSERT_EQ(NodeParamDecimals.UBound(), 5);
    ASSERT_EQ(LinkParamDecimals.UBound(), 7);
    EXPECT_EQ(NodeParamDecimals(3), 0);
    EXPECT_EQ(NodeParamDecimals(5), 2);
    EXPECT_EQ(LinkParamDecimals(0), 2);
    EXPECT_EQ(LinkParamDecimals(7), 2);
    EXPECT_FLOAT_EQ(DefaultElevation, 2.5f);
    EXPECT_FLOAT_EQ(DefaultMinorLoss, 0.0f);

    // Without a configuration every default of the table.
    fs::remove(fs::path(GetLocalAppDir()) / kConfigFileName);
    // The values read from the configuration a moment ago, such as page size 60 and Arial, must
    // not carry over once the file is gone.
    ClearModel();
    EXPECT_EQ(EnginePageSize, 55);
    EXPECT_EQ(MapFontName, "MS Sans Serif");
    EXPECT_FLOAT_EQ(MapFontSize, 8.25f);
    EXPECT_EQ(NodeParamDecimals(3), 2);
    EXPECT_EQ(LinkParamDecimals(7), 2);
    EXPECT_FLOAT_EQ(DefaultDiameter, 100.0f);
    EXPECT_FLOAT_EQ(DefaultRoughness, 0.1f);
    EXPECT_EQ(DefaultNumConsumers, 0);
}

TEST_F(ProjectFilesTest, ClearModelReleasesTheObjectModelEvenWithNothingLoaded) {
    // Status 0 stands for nothing loaded, though the object model still exists; it must be
    // released in that case too.
    for (int32_t status : {1, 0}) {
        CopyNet();
        ASSERT_TRUE(Open());
        DetermineSections();
        ASSERT_TRUE(Model);
        // A weak pointer watches the model without keeping it alive, so it expires only when the
        // last owner has let go.
        std::weak_ptr<cModel> released = Model;
        // Puts a class of the old model into the selection, which ClearModel has to empty as well.
        SelectedSections->AddClass(Model->Sections().Item(1));
        AppObject().Status = status;
        ClearModel();
        EXPECT_FALSE(Model) << status;
        EXPECT_TRUE(released.expired()) << "nothing else holds the old model";
        EXPECT_EQ(SelectedSections->Count(), 0);
    }
}

TEST_F(ProjectFilesTest, SampleProjectOpensCleanly) {
    fs::path sample = pelmo::test::FixturesDir().parent_path().parent_path() / "samples" / "Town";
    ASSERT_TRUE(fs::exists(sample / "TOWN.PRO")) << sample;
    // The sample is opened from a copy in the test's own folder, so the original files stay
    // untouched.
    for (const auto& entry : fs::directory_iterator(sample))
        fs::copy_file(entry.path(), fs::path(Dir()) / entry.path().filename());
    ResetModelState();
    ASSERT_TRUE(OpenProjectFile(PathOf("TOWN.PRO"))) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    // The junctions have only a lower bound, while tanks, pumps and valves must match exactly.
    EXPECT_GE(JunctionCount, 20);
    EXPECT_EQ(TankCount, 2);
    EXPECT_EQ(PumpCount, 1);
    EXPECT_EQ(ValveCount, 1);
    EXPECT_TRUE(PatFileLoaded);
    EXPECT_TRUE(ControlsLoaded);
    EXPECT_TRUE(WqiFileLoaded);
    EXPECT_TRUE(PhfFileLoaded);
    EXPECT_TRUE(ConFileLoaded);
    EXPECT_GE(Polylines.UBound(), 1);
}

TEST_F(ProjectFilesTest, SharedNetworkReadsWithoutMessages) {
    fs::path net = NetworksDir() / "Net1";
    if (!fs::exists(net / "NET1.PRO")) PELMO_SHARED_MISSING("Net1/NET1.PRO");
    // Opened in place in the shared folder, without a copy, so this test must not save the
    // project.
    ASSERT_TRUE(OpenProjectFile((net / "NET1.PRO").string())) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_GT(LinkCount, 10);
    // Written back, the basic data read the same.
    const std::string bas = ReadFileBytes(net / "NET1.BAS");
    // The text is built in memory and compared with the file's bytes; nothing is written to the
    // shared folder.
    EXPECT_EQ(BasFileText(), bas);
}

}  // namespace
}  // namespace pelmo::test
