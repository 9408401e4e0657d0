// The basic-data, coordinates, PXY, polylines and project files, and opening and saving a
// whole project.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

#include "files/bas_checks.h"
#include "files/bas_file.h"
#include "files/con_file.h"
#include "files/file_numbers.h"
#include "files/file_paths.h"
#include "files/input_check.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "files/section_text.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "model/sections.h"
#include "platform/regional.h"
#include "support/open_project.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

const char* const kNetFiles[] = {"NET.PRO", "NET.BAS", "NET.XY", "NET.PXY", "NET.PHF", "NET.CON"};

// The network as text, for comparing two reads.
std::string ModelText() {
    std::ostringstream s;
    s << NodeCount << ' ' << JunctionCount << ' ' << TankCount << ' ' << LinkCount << ' ' << PumpCount << ' '
      << HydrantCount << ' ' << ValveCount << '\n';
    for (int32_t i = 1; i <= 8; ++i) s << TitleLines(i).Trimmed() << '\n';
    for (int32_t i = 1; i <= NodeCount; ++i) {
        s << NodeNames(i) << ' ' << NodeX(i) << ' ' << NodeY(i) << ' ' << NodeZ(i) << ' ' << NodeKinds(i)
          << ' ' << NodeDemandCounts(i) << " [" << NodeDemands(1, i).Comment.Trimmed() << "]";
        for (int32_t k = 1; k <= NodeDemandCounts(i); ++k) {
            const NodeDemand& d = NodeDemands(k, i);
            s << " " << d.AvgDemand << '/' << d.HourPattern.str() << d.DayPattern.str() << d.LeakPattern.str()
              << d.CorrPattern.str() << d.GrowthPattern.str();
        }
        s << '\n';
    }
    for (int32_t t = 1; t <= TankCount; ++t) {
        const TankRecord& r = Tanks(t);
        s << r.NodeName.Trimmed() << ' ' << r.TankType << ' ' << r.InitLevel << ' ' << r.MinLevel << ' '
          << r.MaxLevel << ' ' << r.Diameter << ' ' << r.MinVolume << ' ' << r.CurveID << " ["
          << r.Comment.Trimmed() << "]\n";
    }
    for (int32_t l = 1; l <= LinkCount; ++l)
        s << LinkNames(l) << ' ' << LinkNode1(l) << ' ' << LinkNode2(l) << ' ' << LinkKinds(l) << ' '
          << LinkDiameters(l) << ' ' << LinkLengths(l) << ' ' << LinkRoughness(l) << ' ' << LinkLocalLosses(l)
          << ' ' << LinkCurveNumbers(l) << ' ' << LinkStatus(l) << " [" << LinkRecords(l).Comment.Trimmed()
          << "]\n";
    for (int32_t v = 1; v <= ValveCount; ++v)
        s << Valves(v).ValveName.Trimmed() << ' ' << Valves(v).KindCode << ' ' << Valves(v).Setting << ' '
          << Valves(v).LocalLoss << '\n';
    for (int32_t p = 1; p <= Polylines.UBound(); ++p) {
        s << Polylines(p).PolylineId;
        for (int32_t m = 1; m <= Polylines(p).X.UBound(); ++m)
            s << ' ' << Polylines(p).X(m) << ',' << Polylines(p).Y(m);
        s << '\n';
    }
    for (int32_t c = 1; c <= ContourLines.UBound(); ++c) {
        const ContourLine& l = ContourLines(c);
        s << l.Label << ' ' << l.ColorCode << ' ' << l.Visible;
        for (int32_t p = 1; p <= l.Points.UBound(); ++p) s << ' ' << l.Points(p).X << ',' << l.Points(p).Y;
        s << '\n';
    }
    s << ProjectTitle.Trimmed() << '|' << PolylineFileComment << '\n';
    return s.str();
}

class ProjectFilesTest : public SectionFileTest {
protected:
    void CopyNet() {
        for (const char* name : kNetFiles) CopyFixture(std::string("basic/") + name, name);
    }
    bool Open() {
        ResetModelState();
        return OpenProjectFile(PathOf("NET.PRO"));
    }
    // Writes NET.BAS with the given lines over the fixture's coordinates.
    void WriteBas(const std::vector<std::string>& lines) {
        CopyNet();
        WriteFileBytes(fs::path(Dir()) / "NET.BAS", CrLf(lines));
    }
};

class ProjectRoundTrip : public ProjectFilesTest, public ::testing::WithParamInterface<RegionalSymbols> {};

TEST_P(ProjectRoundTrip, OpensSavesTheSameBytesAndReadsBackTheSameModel) {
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
    const std::string first = ModelText();

    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    for (const char* name : kNetFiles)
        EXPECT_EQ(FileBytes(name), Fixture(std::string("basic/") + name)) << name;
    EXPECT_EQ(FileBytes("BAS.BAK"), Fixture("basic/NET.BAS"));
    EXPECT_EQ(FileBytes("PXY.BAK"), Fixture("basic/NET.PXY"));
    EXPECT_EQ(FileBytes("CONTOUR.BAK"), Fixture("basic/NET.CON"));
    EXPECT_FALSE(Exists("~TMP.BAS"));

    ASSERT_TRUE(Open());
    EXPECT_EQ(ModelText(), first);
}

INSTANTIATE_TEST_SUITE_P(Decimal, ProjectRoundTrip, ::testing::ValuesIn(BothDecimalSymbols()), SymbolName);

TEST_F(ProjectFilesTest, WriterLayoutOfEachSection) {
    CopyNet();
    ASSERT_TRUE(Open());
    std::vector<std::string> bas = Lines(BasFileText());
    EXPECT_EQ(bas[0], "[TITLE]");
    EXPECT_EQ(bas[1].size(), 80u);
    EXPECT_EQ(bas[5], "J1  1 ; first junction");
    EXPECT_EQ(bas[6].substr(0, 16), " 12.5           ");
    std::vector<std::string> xy = Lines(XYFileText());
    EXPECT_EQ(xy[2], "; ID         X           Y           MV");
    EXPECT_EQ(xy[5], "J2              -12.5            250             0              ");
    std::vector<std::string> pxy = Lines(PxyFileText());
    EXPECT_EQ(pxy[3], ";" + std::string(40, '='));
    EXPECT_EQ(Lines(ProFileText())[0].size(), 81u);
    // A long or negative number keeps a blank before the next field.
    NodeX(1) = -123456789012.5;
    NodeY(1) = -5;
    EXPECT_EQ(Lines(XYFileText())[4], "J1              -123456789012.5 -5               10.5           ");
}

TEST_F(ProjectFilesTest, SavingTwiceKeepsOneBackupOfThePreviousVersion) {
    CopyNet();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(SaveProject());
    TitleLines(1) = "Changed";
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(FileBytes("BAS.BAK"), Fixture("basic/NET.BAS"));
    EXPECT_NE(FileBytes("NET.BAS").find("Changed"), std::string::npos);
    EXPECT_FALSE(ProjectModified);
}

TEST_F(ProjectFilesTest, AFileThatFailedToReadIsNotOverwrittenOnSave) {
    CopyNet();
    const std::string badPat = CrLf({"[PATTERNS]", "1 1.0 1.2", "7"});
    WriteFileBytes(fs::path(Dir()) / "NET.PAT", badPat);
    WriteFileBytes(fs::path(Dir()) / "NET.PRO", CrLf({";t", "NET.BAS", "NET.XY", "NET.PAT"}));
    ASSERT_TRUE(Open());
    EXPECT_NE(ui_.AllPrompts().find("Error in line 3 of pattern file NET.PAT:\r\n7"), std::string::npos);
    EXPECT_FALSE(PatFileLoaded);
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(FileBytes("NET.PAT"), badPat);
    EXPECT_FALSE(Exists("PAT.BAK"));
    // Once pattern data changed (typed in, say), the save asks; Yes writes it over the file,
    // which becomes the backup.
    PatternTimeStep = 2;
    ui_.Clear();
    ui_.msgBoxAnswers = {vbYes};
    ASSERT_TRUE(SaveProject());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].prompt.find("NET.PAT: it could not be read"), std::string::npos);
    EXPECT_EQ(FileBytes("PAT.BAK"), badPat);
    EXPECT_NE(FileBytes("NET.PAT").find("PATTERN TIMESTEP  2 HOURS"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Basic-data reader problems

TEST_F(ProjectFilesTest, ShortLineIsError2012AndCancelStopsTheOpen) {
    WriteBas({"[TITLE]", "t", "[CONSUMPTION]", "J1 0", "J2", "J3 0", "[END]"});
    ui_.msgBoxAnswers = {vbCancel};
    EXPECT_FALSE(Open());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 5 of basic data file NET.BAS:\r\nJ2\r\n"
              "The line does not have the number of words its section asks for.\r\nWould you like to see "
              "next error messages?");
    EXPECT_EQ(ui_.messages[0].style, vbYesNoCancel + vbCritical);
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_FALSE(InputErrorsLogged);
    EXPECT_EQ(NodeCount, 1);  // what was read before stays
}

TEST_F(ProjectFilesTest, YesLogsTheProblemAndGoesOnWithWholeElementsOnly) {
    WriteBas({"[CONSUMPTION]", "J1 0", "JX 1", " 5 1 1 0 0 0", "J2 0", "J3 0", "[TANKS]", "R1 50", "[PIPES]",
              "P1 J1 J2 100 10 .1", "P2 J1 NOPE 100 10 .1", "P3 J2 J3 100 10 .1", "[PUMPS]", "PU1 R1 J1 12",
              "[END]"});
    ui_.msgBoxAnswers = {vbYes, vbYes};
    ASSERT_TRUE(Open()) << ui_.AllPrompts();
    ASSERT_EQ(ui_.messages.size(), 2u);
    // Each names its line; the pipe's end node is no node of the file, which is what it says.
    const std::string jx =
        "Error in line 3 of basic data file NET.BAS:\r\nJX 1\r\nNode JX cannot be found in "
        "coordinates file NET.XY";
    const std::string nope =
        "Error in line 11 of basic data file NET.BAS:\r\nP2 J1 NOPE 100 10 .1\r\nNode NOPE connected to pipe "
        "P2 "
        "is not in the basic data file; the other links connected to it are not read either (see the log "
        "file).";
    EXPECT_EQ(ui_.messages[0].prompt, jx + "\r\nWould you like to see next error messages?");
    EXPECT_EQ(ui_.messages[0].title, "Error reading basic file NET.BAS");
    EXPECT_EQ(ui_.messages[1].prompt, nope + "\r\nWould you like to see next error messages?");
    EXPECT_TRUE(InputErrorsLogged);
    EXPECT_EQ(FileBytes("NET.log"), jx + "\r\n" + nope + "\r\n");
    // The junction without coordinates and the pipe without its end node are not kept, and
    // the link index covers what was read.
    EXPECT_EQ(JunctionCount, 3);
    EXPECT_EQ(NodeNames(2), "J2");
    EXPECT_EQ(LinkCount, 3);
    EXPECT_EQ(LinkNames(2), "P3");
    EXPECT_EQ(FindLinkIndex("PU1"), 3);
    EXPECT_EQ(FindLinkIndex("P2"), 0);
    EXPECT_EQ(AppObject().Status, 1);
}

TEST_F(ProjectFilesTest, NoLogsEveryLaterProblemWithoutAsking) {
    WriteBas(
        {"[CONSUMPTION]", "J1 0", "A1 0", "A2 0", "A3 0", "J2 0", "[PIPES]", "P1 J1 J2 100 10 .1", "[END]"});
    ui_.msgBoxAnswers = {vbNo};
    ASSERT_TRUE(Open());
    EXPECT_EQ(ui_.messages.size(), 1u);
    // Three problems, each with its line and the line's text.
    EXPECT_EQ(Lines(FileBytes("NET.log")).size(), 9u);
}

TEST_F(ProjectFilesTest, DemandLineCountsAndPipeKinds) {
    struct Case {
        std::vector<std::string> consumption;
        int32_t code;  // the problem's code, shown in the title of its message
        std::string text;
    };
    const Case cases[] = {
        {{"J1 2", " 1 1 1 0 0 0", "J2 0"}, 2007, "lower than number of demands previously set for node J1."},
        {{"J1 1", " 1 1 1 0 0 0", " 2 1 1 0 0 0", "J2 0"},
         2006,
         "exceeds number of demands previously set for node J1."},
        {{"J1 1", " 1 1 1 0", "J2 0"}, 2009, "lower than number of demands previously set for node J1."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"[CONSUMPTION]"};
        lines.insert(lines.end(), c.consumption.begin(), c.consumption.end());
        for (const char* l : {"J3 0", "[PIPES]", "P1 J1 J2 100 10 .1", "[END]"}) lines.push_back(l);
        WriteBas(lines);
        ui_.Clear();
        ui_.msgBoxAnswers = {vbCancel};
        EXPECT_FALSE(Open()) << c.code;
        ASSERT_FALSE(ui_.messages.empty()) << c.code;
        EXPECT_NE(ui_.messages[0].prompt.find(c.text), std::string::npos) << ui_.messages[0].prompt;
    }
}

TEST_F(ProjectFilesTest, ReaderRulesOfTheFormat) {
    WriteBas({"free text before the data",
              "   [TITLE]",
              "  [not a head] stays a title line",
              "        ",  // blanks only: no title line, as a save would leave it out
              "line ; with comment",
              "[consumers]",
              "J1 0 ; c1",
              "$$SKIP 1",
              "J2 0",
              "J3 0",
              "[Tanks]",
              "R1 50",
              "T1 1 2 3 4 5 6 7",
              "[PIPES]",
              "P1, J1, J2, 100, 250, 0.1, 0.5",
              "P2\tJ2\tJ3 100 250 0.1 cv",
              "P3 J3 R1 100 250 0.1 0.5 v",
              "P4 J1 T1 1.5 250 0.1",
              "P5 J2 T1 100 250 0.1 1 2 3",
              "[VALVES]",
              "V1 J1 J3 100 tcv 5",
              "[end of the data]",
              "anything at all"});
    WriteFileBytes(fs::path(Dir()) / "NET.XY",
                   CrLf({"J1 0 0", "J2 1 1", "J3 2 2", "R1 3 3", "T1 4 4 1.5", "SKIP 5 5", "[end]"}));
    ui_.msgBoxAnswers.assign(8, vbYes);
    ASSERT_TRUE(Open()) << ui_.AllPrompts();
    // What a save would not write as it stands is told once, at its line, and the rest read.
    const std::pair<int, int32_t> told[] = {{1, kReasonUnknownLine},    {6, kReasonHeadNotInFull},
                                            {13, kReasonWordCount},     {19, kReasonWordCount},
                                            {22, kReasonHeadNotInFull}, {23, kReasonAfterEnd}};
    ASSERT_EQ(ui_.messages.size(), std::size(told)) << ui_.AllPrompts();
    for (std::size_t i = 0; i < std::size(told); ++i) {
        const std::string& prompt = ui_.messages[i].prompt;
        EXPECT_EQ(prompt.rfind(
                      "Error in line " + std::to_string(told[i].first) + " of basic data file NET.BAS:", 0),
                  0u)
            << prompt;
        EXPECT_NE(prompt.find(Str(told[i].second)), std::string::npos) << prompt;
    }
    EXPECT_TRUE(InputErrorsLogged);
    EXPECT_EQ(TitleLines(1).Trimmed(), "[not a head] stays a title line");
    EXPECT_EQ(TitleLines(2).Trimmed(), "line ; with comment");
    EXPECT_EQ(TitleLines(3).Trimmed(), "");
    EXPECT_EQ(JunctionCount, 3);  // $$SKIP's "demand line" is read as a node line
    EXPECT_EQ(NodeDemands(1, 1).Comment.Trimmed(), "c1");
    // A tank line of another length gives only the level: a fixed head, written back as one.
    EXPECT_EQ(Tanks(2).TankType, kTankFixedHead);
    EXPECT_FLOAT_EQ(Tanks(2).InitLevel, 1.0f);
    EXPECT_NE(BasFileText().find("T1                1; "), std::string::npos) << BasFileText();
    EXPECT_DOUBLE_EQ(NodeZ(5), 1.5);
    EXPECT_EQ(LinkKinds(1), kLinkPipe);
    EXPECT_FLOAT_EQ(LinkLocalLosses(1), 0.5f);
    EXPECT_EQ(LinkKinds(2), kLinkCheckValvePipe);
    EXPECT_EQ(LinkKinds(3), kLinkClosablePipe);
    EXPECT_EQ(LinkStatus(4), kStatusOpen);
    EXPECT_EQ(LinkKinds(5), kLinkCheckValvePipe);
    EXPECT_FLOAT_EQ(LinkLocalLosses(5), 0.0f);
    EXPECT_EQ(LinkKinds(6), kLinkTCV);
    EXPECT_FLOAT_EQ(Valves(1).LocalLoss, 0.0f);
    EXPECT_EQ(LinkCount, 6);
}

TEST_F(ProjectFilesTest, PipeNumberFieldsAndTheirErrors) {
    // A number beyond a Single and a zero length fail the field check, with the reason, and
    // are still read: one message each, the pipes kept.
    WriteBas({"[CONSUMPTION]", "J1 0", "J2 0", "J3 0", "[PIPES]", "P1 J1 J2 152.4 73.8226 140",
              "P2 J2 J3 1E39 10 .1", "P3 J1 J3 100 0 .1", "[END]"});
    ui_.msgBoxAnswers = {vbYes, vbYes};
    ASSERT_TRUE(Open()) << ui_.AllPrompts();
    ASSERT_EQ(ui_.messages.size(), 2u) << ui_.AllPrompts();
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Error in line 7 of basic data file NET.BAS:\r\nP2 J2 J3 1E39 10 .1\r\nThe pipe diameter (mm) of "
        "the line lies outside what the calculation takes. Type a number above 0, up to 100000.\r\n"
        "Would you like to see next error messages?");
    EXPECT_EQ(
        ui_.messages[1].prompt,
        "Error in line 8 of basic data file NET.BAS:\r\nP3 J1 J3 100 0 .1\r\nThe pipe length (m) of the "
        "line lies outside what the calculation takes. Type a number above 0, up to 1000000.\r\n"
        "Would you like to see next error messages?");
    ASSERT_EQ(LinkCount, 3);
    EXPECT_EQ(LinkDiameters(1), 152.4f);
    EXPECT_EQ(LinkLengths(1), 73.8226f);
    EXPECT_EQ(LinkRoughness(1), 140.0f);
    EXPECT_EQ(LinkDiameters(2), 0.0f);  // not converted: stays as it was
    // A diameter refused gives no status: the controls file neither gains nor loses one for it.
    EXPECT_EQ(LinkStatus(2), kStatusOpen);
    EXPECT_EQ(LinkLengths(2), 10.0f);
    EXPECT_EQ(LinkLengths(3), 0.0f);
    EXPECT_EQ(LinkDiameters(3), 100.0f);
    EXPECT_EQ(LinkRoughness(3), 0.1f);
}

TEST_F(ProjectFilesTest, CancelAtAFailureWithoutCodeStopsTheOpenToo) {
    WriteBas(
        {"[CONSUMPTION]", "J1 0", "J2 0", "[TANKS]", "R1 high", "[PIPES]", "P1 J1 J2 100 10 .1", "[END]"});
    ui_.msgBoxAnswers = {vbCancel};
    EXPECT_FALSE(Open());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Error in line 5 of basic data file NET.BAS:\r\nR1 high\r\nA word of the line is not a number.\r\n"
        "Would you like to see next error messages?");
    EXPECT_EQ(AppObject().Status, 0);
    ui_.Clear();
    ui_.msgBoxAnswers = {vbYes};
    EXPECT_TRUE(Open());  // going on keeps the level it had: 0
    EXPECT_FLOAT_EQ(Tanks(1).InitLevel, 0.0f);
}

TEST_F(ProjectFilesTest, CoordinatesOfAResultsFilePlaceTheNodes) {
    CopyNet();
    ASSERT_TRUE(Open());
    AppObject().Files().XYfile = "";
    OpenCoordinates();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "There is no map for this network.");
    EXPECT_EQ(MapXMin, 1E20);
    ui_.Clear();
    AppObject().Files().XYfile = "NET.XY";
    WriteFileBytes(fs::path(Dir()) / "NET.XY", CrLf({"J1 0 0", "J2 30 40", "R1 5 5", "T1 1 1", "T2 2 2"}));
    OpenCoordinates();
    EXPECT_DOUBLE_EQ(NodeX(3), -1E10);  // J3 has no coordinates now
    EXPECT_FLOAT_EQ(LinkMapLengths(1), 25.0f);
    EXPECT_FLOAT_EQ(LinkMapLengths(2), 0.0f);  // its end node J3 is not placed
    EXPECT_FLOAT_EQ(LinkMapLengths(3), 0.0f);  // its start node J3 is not placed
    EXPECT_DOUBLE_EQ(MapXMax, 30.0);

    // The stored quality colours fall back to the plain ones without a water-quality analysis.
    Hooks().loadProjectSettings = [](bool) {
        NodeParamChoice = 7;
        LinkParamChoice = 27;
    };
    for (int32_t qualflag : {0, 1}) {
        AppObject().Settings().Qualflag = qualflag;
        OpenCoordinates();
        EXPECT_EQ(NodeParamChoice, qualflag == 0 ? 1 : 7) << qualflag;
        EXPECT_EQ(LinkParamChoice, qualflag == 0 ? 21 : 27) << qualflag;
    }
    Hooks().loadProjectSettings = nullptr;
}

TEST_F(ProjectFilesTest, MissingOrRefusedCoordinatesStopTheOpen) {
    CopyNet();
    AppObject().Files().PROfile = "NET.PRO";
    AppObject().Files().XYfile = "NET.XY";
    fs::remove(fs::path(Dir()) / "NET.XY");
    EXPECT_EQ(ReadBasFile("NET.BAS"), 2000);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Coordinates file is missing.\r\nNET.PRO names NET.XY, which is not in the folder " +
                  std::string(Dir()) + ".");
    ui_.Clear();
    WriteFileBytes(fs::path(Dir()) / "NET.XY", CrLf({"[COORDINATES]", "J1 1 2", "J2 3", "J3 1 1"}));
    EXPECT_EQ(ReadBasFile("NET.BAS"), 2000);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 3 of coordinates file NET.XY:\r\nJ2 3\r\n"
              "The line does not have the number of words its section asks for.");
    EXPECT_EQ(CoordRecordCount, 1);
}

// ---------------------------------------------------------------------------------------
// Coordinates, PXY, polylines and project file readers

TEST_F(ProjectFilesTest, CoordinatesReaderErrors) {
    AppObject().Files().XYfile = "A.XY";
    struct Case {
        std::string line;
        int32_t messages;
        std::string reason;
    };
    const std::string ground =
        "\r\nThe ground level (m) of the line lies outside what the calculation takes. Type a number from "
        "-100000 to 100000.";
    const std::string place =
        "\r\nThe coordinate of the line lies outside what the calculation takes. Type a number from -1E+10 "
        "to 1E+10.";
    const Case cases[] = {
        {"N1", 1, "\r\nThe line does not have the number of words its section asks for."},
        {"ABCDEFGHIJKLMNOPQ 1 2", 1,
         "\r\nA name of the line is longer than the 16 characters its field holds."},
        {"N3 x 2", 1, "\r\nA word of the line is not a number."},
        // Values the calculation or the map cannot hold.
        {"N4 1 2 1E308", 1, ground},
        {"N4 1 2 3.4E38", 1, ground},
        {"N4 1 2 -100000.5", 1, ground},
        {"N5 1E11 2", 1, place},
        {"N5 1 -1E31", 1, place},
        // The name of line 2 again, at another place or level.
        {"n0 5 5", 1, "\r\nThis node name is on an earlier line too, with other values."},
        {"N0 1 2 0.5", 1, "\r\nThis node name is on an earlier line too, with other values."},
        // A word the save would drop; a number parted at a decimal comma (read as two).
        {"N6 1 2 3 4", 1,
         "\r\nThe line has more words than it has fields: the word after its last field would be lost at the "
         "next save."},
        {"N7 1100,5 2 3", 1,
         "\r\nA comma stands between two digits: a decimal comma? A comma parts words here, so the number "
         "would be read as two. Write it with a point."},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        WriteFileBytes(fs::path(Dir()) / "A.XY", CrLf({"[coordinates]", "N0 1 2", c.line, "N9 1 2"}));
        EXPECT_FALSE(ReadXYFile());
        ASSERT_EQ(int32_t(ui_.messages.size()), c.messages) << c.line;
        EXPECT_EQ(ui_.messages.back().prompt,
                  "Error in line 3 of coordinates file A.XY:\r\n" + c.line + c.reason);
        EXPECT_EQ(CoordRecords(1).NodeName.Trimmed(), "N0");
    }
    // The same name twice at one place, the levels at their limits: read.
    WriteFileBytes(fs::path(Dir()) / "A.XY",
                   CrLf({"n1 100.5 200.25", "abc 1 2 3.75 ; c 9", "N1 100.5 200.25 0",
                         "N2 1E10 -1E10 -100000", "N3 0 0 1E5", "[END]", "bad"}));
    {
        ScopedRegional comma(CommaSymbols());
        ASSERT_TRUE(ReadXYFile());
    }
    ASSERT_EQ(CoordRecordCount, 5);
    EXPECT_EQ(CoordRecords(1).NodeName.Trimmed(), "N1");
    EXPECT_DOUBLE_EQ(CoordRecords(1).Y, 200.25);
    EXPECT_DOUBLE_EQ(CoordRecords(2).GroundLevel, 3.75);
    EXPECT_EQ(SearchCoordIndex("ABC"), 2);
}

// What the coordinates reader keeps of a file, and the line it stopped at.
struct XYRead {
    bool ok = true;
    int32_t badLine = 0;
    int32_t count = 0;
    std::vector<CoordRecord> records;
};

// The reading as the section tokenizer and the strict conversions of words give it.
XYRead ReferenceXYRead(const std::vector<std::string>& lines) {
    XYRead r;
    VArray<std::string> words(0, 4);
    int32_t count = 0;
    std::string comment;
    int32_t lineNo = 0;
    const auto fail = [&] {
        r.ok = false;
        r.badLine = lineNo;
        return r;
    };
    for (const std::string& line : lines) {
        ++lineNo;
        try {
            SplitLine(line, words, count, comment, false);
        } catch (const std::exception&) {
            return fail();
        }
        if (count == 0 || WordHasHead(words(1), "[Coor")) continue;
        if (WordHasHead(words(1), "[End")) break;
        if (count < 3) return fail();
        // A word beyond the ground level; a comma between two digits where some words are
        // parted by blanks alone (a decimal comma).
        const std::string data = line.substr(0, line.find(';'));
        if (count > 4 || (std::regex_search(data, std::regex("[0-9],[0-9]")) &&
                          std::regex_search(data, std::regex("[^ \t,][ \t]+[^ \t,]"))))
            return fail();
        ++r.count;
        r.records.emplace_back();
        if (words(1).size() > 16) return fail();
        CoordRecord& c = r.records.back();
        try {
            c.X = WordToDouble(words(2));
            c.Y = WordToDouble(words(3));
            c.GroundLevel = count >= 4 ? WordToDouble(words(4)) : 0.0;
        } catch (const std::exception&) {
            return fail();
        }
        if (!(std::fabs(c.X) <= 1E10 && std::fabs(c.Y) <= 1E10 && std::fabs(c.GroundLevel) <= 1E5))
            return fail();
        c.NodeName = UpperName(words(1));
    }
    return r;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(ProjectFilesTest, CoordinatesReaderTakesEveryWordAsTheTokenizerDoes) {
    AppObject().Files().XYfile = "A.XY";
    const std::vector<std::string> good = {
        "[COORDINATES]",
        ";======",
        "J1 1.5 2.25 3",
        "  j2   -0.0 +.5 5.   ",
        "J3 0.0001 0.00001 1e3",
        "J4 0.00010 0.00009999 -0.000123",
        "J6 1234567890.6 1234567890.12345 0.000123456789012",
        "J7 1234567890.5 100 -7",
        "J8 00000000000000001.5 000000000000000012 3",
        "J9 -0 5 +6",
        "J.10 1 2",
        "1.50 3 4",
        "J12 1 2 ; comment . 1e999",
        "J13 1 2;3",
        "x[coor 7 8",
        "\xE9t\xE9 1 2",
        "",
        "J16 1E2 -1.5E-3 3.25",
        "A!#$%&*+ 1.25\t\t\t\t\t\t\t\t\t2.5,,,,,,,,,,,,3;;;;;",
        "B\xE9\xFF\x80     1      2    3          ",
        "C            1 2 3;comment with blanks     ",
        "D1234567 12345678.25 -1234567.125;",
        "E\"'()* 1 2 3 ;\x01\x1F",
        "J31,1,2,3",
        "[END]",
        "J17 1 2",
    };
    const std::vector<std::string> bad = {
        "J20 1", "J21 a 2", "ABCDEFGHIJKLMNOPQ 1 2", "J22 1 .1E385", "J23 1 2 3 1E999.", "J24 1 2.5 x",
        "J25 1e999 2", "J.2E999 1 2", "J26 1 2 3 4 5 6 .1E385", "J27 .5 - .",
        // Words read whole or not at all: none by its leading digits, no point alone.
        "J5 1.5.2 P.1 -.25", "J15 .5 . -.", "J28 15O.00 1 2", "J29 1 1.31E-06x 2", "J30 .5q 1 2",
        // A word the save would drop; a number parted at a decimal comma.
        "J14 1 2 3 x.y 9.5 10", "J11 1,2,,3", "E\"'()* 1 2 3 x", "J32 1100,5 2 3"};
    // Number words of every length and shape the plain forms take: signs, leading and
    // trailing zeros, the point anywhere or missing, 1 to 19 digits.
    std::vector<std::string> numbers = {"[COORDINATES]", ";"};
    std::mt19937 random(11);
    const auto numberWord = [&random](unsigned maxWhole = 99) {
        std::string w;
        const unsigned sign = random() % 4;
        if (sign == 1) w += '-';
        if (sign == 2) w += '+';
        const unsigned digits = 1 + random() % 19;
        unsigned point = random() % (digits + 2);  // beyond the digits: no point
        // Within what the reader takes: ten whole digits at most, five for the ground level.
        if (maxWhole < digits && point > maxWhole) point = maxWhole;
        const unsigned zeros = random() % 3 == 0 ? random() % (digits + 1) : 0;
        for (unsigned i = 0; i < digits; ++i) {
            if (i == point) w += '.';
            w += i < zeros ? '0' : char('0' + random() % 10);
        }
        if (point == digits) w += '.';
        return w;
    };
    for (int32_t i = 0; i < 2000; ++i)
        numbers.push_back("N" + std::to_string(i) + " " + numberWord(10) + " " + numberWord(10) + " " +
                          numberWord(5));
    std::vector<std::vector<std::string>> files = {good, numbers};
    for (const std::string& line : bad) files.push_back({"[COORDINATES]", "N1 1 2", line, "N2 3 4"});
    for (const RegionalSymbols& symbols : BothDecimalSymbols()) {
        ScopedRegional regional(symbols);
        for (const auto& lines : files) {
            SCOPED_TRACE(symbols.decimal + " " + lines[2]);
            const XYRead expected = ReferenceXYRead(lines);
            if (&lines == &files[0] || &lines == &files[1]) {
                ASSERT_TRUE(expected.ok) << expected.badLine;  // read to its end
            }
            WriteFileBytes(fs::path(Dir()) / "A.XY", CrLf(lines));
            ui_.Clear();
            EXPECT_EQ(ReadXYFile(), expected.ok);
            ASSERT_EQ(CoordRecordCount, expected.count);
            ASSERT_EQ(CoordRecords.UBound(), expected.count);
            for (int32_t i = 1; i <= expected.count; ++i) {
                const CoordRecord& got = CoordRecords(i);
                const CoordRecord& want = expected.records[std::size_t(i - 1)];
                EXPECT_EQ(got.NodeName.str(), want.NodeName.str()) << i;
                EXPECT_TRUE(SameBits(got.X, want.X)) << i << ": " << got.X << " " << want.X;
                EXPECT_TRUE(SameBits(got.Y, want.Y)) << i << ": " << got.Y << " " << want.Y;
                EXPECT_TRUE(SameBits(got.GroundLevel, want.GroundLevel))
                    << i << ": " << got.GroundLevel << " " << want.GroundLevel;
            }
            if (expected.ok) {
                EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
                for (int32_t i = 1; i <= expected.count; ++i)
                    EXPECT_EQ(SearchCoordIndex(expected.records[std::size_t(i - 1)].NodeName.str()), i);
            } else {
                ASSERT_FALSE(ui_.messages.empty());
                const std::string error = "Error in line " + std::to_string(expected.badLine) +
                                          " of coordinates file A.XY:\r\n" +
                                          lines[std::size_t(expected.badLine - 1)];
                EXPECT_EQ(ui_.messages.back().prompt.substr(0, error.size()), error);
            }
        }
    }
}

TEST_F(ProjectFilesTest, PxyReaderRules) {
    AppObject().Files().XYfile = "net.xy";
    ReadPxyFile();  // no file: no polylines, no message
    EXPECT_EQ(Polylines.UBound(), 0);
    WriteFileBytes(fs::path(Dir()) / "net.PXY",
                   CrLf({"[POLYLINES]", "A 0 0", "a 10 0", "B 5 5", "A 20 0", "[END]", ""}));
    ReadPxyFile();
    ASSERT_EQ(Polylines.UBound(), 3);
    EXPECT_EQ(Polylines(1).X.UBound(), 2);
    EXPECT_EQ(Polylines(3).PolylineId, "A");
    EXPECT_TRUE(ui_.messages.empty());
    // A head or end mark written otherwise, and a line after the end mark, a save would not
    // write: told, and the file kept.
    const std::pair<std::vector<std::string>, int32_t> kept[] = {
        {{"[POLYLINE]", "A 0 0"}, kReasonHeadNotInFull},
        {{"[POLYLINES]", "A 0 0", "[END"}, kReasonHeadNotInFull},
        {{"[POLYLINES]", "A 0 0", "[END]", "C"}, kReasonAfterEnd},
    };
    for (const auto& [lines, reason] : kept) {
        WriteFileBytes(fs::path(Dir()) / "net.PXY", CrLf(lines));
        ui_.Clear();
        ReadPxyFile();
        ASSERT_EQ(ui_.messages.size(), 1u);
        const std::size_t at = reason == kReasonAfterEnd ? lines.size() : lines[0] == "[POLYLINE]" ? 1 : 3;
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::to_string(at) +
                                              " of coordinates file net.PXY:\r\n" + lines[at - 1] + "\r\n" +
                                              Str(reason));
        EXPECT_TRUE(PxyFileIncomplete);
    }
    WriteFileBytes(fs::path(Dir()) / "net.PXY", CrLf({"A 0 0", "[POLYLINES]"}));
    ui_.Clear();
    ReadPxyFile();
    ASSERT_EQ(ui_.messages.size(), 1u);
    // The message names the file that holds the line.
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 1 of coordinates file net.PXY:\r\nA 0 0\r\nThe line belongs in a file of "
              "another kind.");
    EXPECT_TRUE(PxyFileIncomplete);
    // A coordinate that is no number is a bad line too, not a failure without file or line.
    WriteFileBytes(fs::path(Dir()) / "net.PXY", CrLf({"[POLYLINES]", "A 0 0", "A 1 y", "A 1E999 0"}));
    ui_.Clear();
    ReadPxyFile();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 3 of coordinates file net.PXY:\r\nA 1 y\r\nA word of the line is not a number.");
    EXPECT_TRUE(PxyFileIncomplete);
    EXPECT_EQ(Polylines.UBound(), 1);
    WriteFileBytes(fs::path(Dir()) / "net.PXY", CrLf({"[POLYLINES]", "A 1E999 0"}));
    ui_.Clear();
    ReadPxyFile();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 2 of coordinates file net.PXY:\r\nA 1E999 0\r\n"
              "A number of the line is beyond what its field can hold.");
}

TEST_F(ProjectFilesTest, PolylinesReaderRules) {
    AppObject().Files().CONfile = "P.CON";
    WriteFileBytes(fs::path(Dir()) / "P.CON",
                   CrLf({"[LINE]", "1 2", "* 255 off L1 ; comment one", "3 4", "8 9", "*", "[END]"}));
    EXPECT_EQ(ReadConFile(), 0) << ui_.AllPrompts();
    ASSERT_EQ(ContourLines.UBound(), 3);
    EXPECT_FALSE(ContourLines(1).Visible);
    EXPECT_EQ(ContourLines(1).Label, "");
    EXPECT_EQ(ContourLines(2).ColorCode, 255);
    EXPECT_EQ(ContourLines(2).Label, "L1");
    EXPECT_EQ(ContourLines(2).Points.UBound(), 2);
    EXPECT_EQ(ContourLines(3).Label, "3");
    EXPECT_TRUE(ContourLines(3).Visible);
    EXPECT_EQ(PolylineFileComment, "comment one");
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    // A line a save would not write as it stands: the file was not read whole.
    const std::pair<const char*, int32_t> bad[] = {
        {"* 0 ON lbl extra", kReasonWordCount},
        {"5 6 7", kReasonUnknownLine},
        {"5", kReasonUnknownLine},
        {"* 0 MAYBE lbl", kReasonUnknownLine},
        {"[END] ", kReasonAfterEnd},
        {"[LINES]", kReasonHeadNotInFull},
        {"1 2 ; comment two", kReasonFileCommentTwice},
    };
    for (const auto& [line, reason] : bad) {
        SCOPED_TRACE(line);
        std::vector<std::string> lines = {"[LINE]", "1 2", "* 255 off L1 ; comment one", "3 4", line};
        // What follows the end mark is the line after it.
        if (reason == kReasonAfterEnd) lines.push_back("8 9");
        WriteFileBytes(fs::path(Dir()) / "P.CON", CrLf(lines));
        ui_.Clear();
        EXPECT_EQ(ReadConFile(), kConFileBadLine);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::to_string(lines.size()) +
                                              " of polylines file P.CON:\r\n" + lines.back() + "\r\n" +
                                              Str(reason));
    }
}

TEST_F(ProjectFilesTest, ProjectFileNamesStayInTheProjectFolder) {
    for (const char* name : {"net.bas", "NET.PAT", "A B.STF", "NET.XY"})
        WriteFileBytes(fs::path(Dir()) / name, "");
    fs::create_directories(fs::path(Dir()) / "sub");
    WriteFileBytes(fs::path(Dir()) / "sub" / "IN.CON", "");
    fs::create_directories(fs::path(Dir()).parent_path() / "outside");
    WriteFileBytes(fs::path(Dir()).parent_path() / "outside" / "X.WQI", "");
    clsFiles& f = AppObject().Files();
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
    ASSERT_EQ(ReadProFile({"GONE.BAS"}), 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Basic data file not present\r\nThe project file names GONE.BAS, which is not "
              "in the folder " +
                  Dir() + ".");
    EXPECT_EQ(f.BASfile, "");
}

TEST_F(ProjectFilesTest, BlanksAfterAFolderPartOfAProjectFileNameAreNotKept) {
    WriteFileBytes(fs::path(Dir()) / "NET.STF", "");
    ASSERT_EQ(ReadProFile({"old/   NET.STF"}), 0);
    EXPECT_EQ(AppObject().Files().STFfile, "NET.STF");  // as a save and a reopen give it
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ProjectFilesTest, MissingProjectFileKeepsTheFlag) {
    AppObject().Files().PROfile = "NONE.PRO";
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
    EXPECT_EQ(StripPath("C:\\P\\net.bas", false), "net.bas");
    EXPECT_EQ(StripPath("C:\\P\\net.bas", true), "net");
    EXPECT_EQ(StripPath("/home/p/net.bas", true), "net");
    EXPECT_EQ(StripPath("a.b.c", true), "a.b");
    EXPECT_EQ(StripPath("name.", true), "name.");
    EXPECT_EQ(StripPath("name", true), "name");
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

TEST(BasChecks, FieldChecks) {
    auto words = [](const std::string& line, int32_t& count) {
        VArray<std::string> w;
        std::string comment;
        SplitLine(line, w, count, comment, false);
        return w;
    };
    struct Case {
        std::string line;
        int32_t pipe, link, valve;
    };
    const Case cases[] = {
        {"P1 A", 0, 0, 0},
        {"P1 A a 100 10 1", 1, 1, 1},
        {"P1 A B 100 10 1", 0, 0, 1},
        // A value no pipe, pump or valve may hold is told apart (2) from a line of another
        // kind (1): a diameter, length or roughness of 0 or below, a curve number 0.
        {"P1 A B 100 10", 2, 0, 1},
        {"P1 A B 0 10 1", 2, 2, 2},
        {"P1 A B -5 10 x", 2, 0, 2},
        {"P1 A B 100 -10 1", 2, 0, 1},
        {"P1 A B 100 10 -0.1", 2, 0, 1},
        {"V1 A B 100 prv 1", 2, 0, 0},
        {"V1 A B 100 XYZ 1", 2, 0, 1},
        // Ends that share a long prefix, the same or not in any case, Windows letters too.
        {"P1 JUNCTION-12a JUNCTION-12A 100 10 1", 1, 1, 1},
        {"P1 JUNCTION-12 JUNCTION-13 100 10 1", 0, 0, 1},
        {"P1 junction-1234567 JUNCTION-1234567 100 10 1", 1, 1, 1},
        {"P1 JUNCTION-1234567 JUNCTION-1234568 100 10 1", 0, 0, 1},
        {"P1 N\xC4"
         "CHSTER-1 N\xE4"
         "chster-1 100 10 1",
         1, 1, 1},
        {"P1 Abcdefgh aBCDEFGH 100 10 1", 1, 1, 1},  // eight and sixteen bytes: the edges of one word and two
        {"P1 ABCDEFGHIJKLMNOP abcdefghijklmnop 100 10 1", 1, 1, 1},
        {"P1 ABCDEFGHIJKLMNOP ABCDEFGHIJKLMNOQ 100 10 1", 0, 0, 1},
        {"P1 QBCDEFGHIJKLMNOP ABCDEFGHIJKLMNOP 100 10 1", 0, 0, 1},
        {"P1 AB@CDEFGH ab`cdefgh 100 10 1", 0, 0, 1},  // apart in the bit of case only, yet no letters
    };
    for (const Case& c : cases) {
        int32_t count = 0;
        VArray<std::string> w = words(c.line, count);
        // Refused or not, and a value no element may hold by its own reason.
        auto reason = [](int32_t code, int32_t why) {
            const bool value = why == kReasonLinkValue || why == kReasonNotANumber ||
                               why == kReasonBeyondField || why >= kReasonFieldRange;
            return code == 0 ? why == 0 : code == 2 ? value : why != 0 && !value;
        };
        EXPECT_TRUE(reason(c.pipe, CheckPipeFields(w, count))) << c.line;
        EXPECT_TRUE(reason(c.link, CheckLinkFields(w, count))) << c.line;
        EXPECT_TRUE(reason(c.valve, CheckValveFields(w, count))) << c.line;
    }
    // Each value refusal says what is wrong with the word: no number, beyond a Double, or a
    // value its field does not take (a Single's 0 too).
    const std::pair<const char*, int32_t> why[] = {
        {"P1 A B 11O 10 1", kReasonNotANumber},
        {"P1 A B 100 10 x", kReasonNotANumber},
        {"P1 A B 1e999 10 1", kReasonBeyondField},
        {"P1 A B 1E30 10 1", FieldRangeReason(ValueField::kPipeDiameter)},
        {"P1 A B 100 1E-46 1", FieldRangeReason(ValueField::kPipeLength)},
        {"P1 A B 100 10 0", FieldRangeReason(ValueField::kPipeRoughness)},
    };
    for (const auto& [line, expected] : why) {
        int32_t count = 0;
        VArray<std::string> w = words(line, count);
        EXPECT_EQ(CheckPipeFields(w, count), expected) << line;
        LineWords lw;
        lw.Split(line);
        EXPECT_EQ(CheckPipeFields(lw, lw.Count()), expected) << line;
    }
    EXPECT_EQ(ReasonText(kReasonNotANumber), "A word of the line is not a number.");
    // The checks over LineWords decide as the checks over SplitLine's words, with the same
    // numbers, for words at the edges of the point form under either decimal symbol.
    const char* edges[] = {"P1 A B 1.5 1,5 1.", "P1 A B . -.5 1e3", "P1 A B 1.2.3 1 1",
                           "P1 1.0 1 100 10 1", "P1 a.b A.B 1 1 1", "P1 A B 0.0 -0.0 +.5",
                           "P1 A B 1.e999 1 1", "P1 A B 1e999 1 1", "P1 A B 152.4 73.8226 140",
                           "V1 A B 1.5 psv 1",  "V1 A B 1,5 TCV",   "P1 A B 0.001 1000. 00012.500"};
    for (const RegionalSymbols& symbols :
         {RegionalSymbols{".", ",", ".", ","}, RegionalSymbols{",", ".", ",", "."}})
        for (const char* line : edges) {
            SetRegional(symbols);
            SCOPED_TRACE(std::string(line) + " under " + symbols.decimal);
            int32_t count = 0;
            VArray<std::string> w;
            bool thrown = false;
            try {
                w = words(line, count);
            } catch (const std::overflow_error&) {
                thrown = true;
            }
            LineWords split;
            split.Split(line);
            ASSERT_EQ(split.Failed(), thrown);
            if (thrown) continue;
            double oldNumbers[3] = {}, newNumbers[3] = {};
            bool oldRead = false, newRead = false;
            EXPECT_EQ(CheckPipeFields(split, count, newNumbers, &newRead),
                      CheckPipeFields(w, count, oldNumbers, &oldRead));
            EXPECT_EQ(newRead, oldRead);
            if (oldRead) {
                for (int k = 0; k < 3; ++k) EXPECT_EQ(newNumbers[k], oldNumbers[k]) << k;
            }
            EXPECT_EQ(CheckLinkFields(split, count), CheckLinkFields(w, count));
            EXPECT_EQ(CheckValveFields(split, count), CheckValveFields(w, count));
        }
    SetRegional({".", ",", ".", ","});
}

// Every length a word is looked at by, with a bracket at each place or none.
TEST(BasChecks, WordHoldsBracketWhereverItStands) {
    for (std::size_t n = 0; n <= 20; ++n) {
        const std::string plain(n, 'a');
        EXPECT_FALSE(WordHoldsBracket(plain)) << n;
        for (std::size_t at = 0; at < n; ++at) {
            std::string word = plain;
            word[at] = '[';
            EXPECT_TRUE(WordHoldsBracket(word)) << n << " at " << at;
        }
    }
    // Bytes next to the bracket's code, and high ones, are no bracket.
    EXPECT_FALSE(WordHoldsBracket("ZZZ\\]]]Z\xDB\x9B"));
}

// A link line whose name is beyond the 16 characters of the name fields is refused with
// that reason, whatever its block: the rest of the file is read, every kept link is its
// records' own, and a save writes back what was read. A name of 16 characters is kept.
TEST_F(ProjectFilesTest, LinkLineWithANameBeyondItsFieldIsRefusedAndTheRestRead) {
    struct Case {
        const char* section;
        std::string good, longer;  // a line kept, then the line refused
    };
    const Case cases[] = {
        {"[PIPES]", "ABCDEFGHIJKLMNOP J1 J2 100 10 .1", "PIPENAMEOFSEVENTEEN J2 J3 100 10 .1 ; cut"},
        {"[PUMPS]", "PU1 R1 J1 12", "PUMPNAMEOFSEVENTEEN R1 J2 12"},
        {"[HYDRANTS]", "H1 J3 T1 2", "HYDRANTNAMEOFSEVENTEEN J2 T1 2"},
        {"[VALVES]", "V1 J2 T2 100 PRV 30 0", "VALVENAMEOFSEVENTEEN J1 T2 100 PRV 30 0"},
        // A field the check refuses too: the name is the reason the line is left out.
        {"[VALVES]", "V1 J2 T2 100 PRV 30 0", "VALVENAMEOFSEVENTEEN J1 T2 x PRV 30 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longer);
        WriteBas({"[CONSUMPTION]", "J1 0", "J2 0", "J3 0", "[TANKS]", "R1 50", "T1 2 1 5 10 0", "T2 1 3",
                  c.section, c.good, c.longer, "[END]"});
        ui_.Clear();
        ui_.msgBoxAnswers = {vbYes};
        ASSERT_TRUE(Open()) << ui_.AllPrompts();
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line 11 of basic data file NET.BAS:\r\n" + c.longer +
                      "\r\nA name of the line is longer than the 16 characters its field holds.\r\nWould "
                      "you like to see next error messages?");
        EXPECT_EQ(NodeCount, 6);
        ASSERT_EQ(LinkCount, 1);
        EXPECT_EQ(LinkNames(1), c.good.substr(0, c.good.find(' ')));
        EXPECT_EQ(PumpCount + HydrantCount + ValveCount, std::string(c.section) == "[PIPES]" ? 0 : 1);
        EXPECT_EQ(CheckModelConsistency(), std::vector<std::string>{});
        const std::string first = ModelText();

        // The file was not read whole: a save keeps it while the network is as read; changed,
        // the save asks first, naming the line it would leave out.
        ui_.Clear();
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        EXPECT_NE(FileBytes("NET.BAS").find(c.longer.substr(0, 16)), std::string::npos);
        Tanks(1).InitLevel = 51;
        ProjectModified = true;
        const std::string changed = ModelText();
        ui_.Clear();
        ui_.msgBoxAnswers = {vbYes};
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_NE(ui_.messages[0].prompt.find("NET.BAS: line 11: the line is left out"), std::string::npos)
            << ui_.messages[0].prompt;
        EXPECT_EQ(FileBytes("NET.BAS").find(c.longer.substr(0, 16)), std::string::npos);
        ui_.Clear();
        ASSERT_TRUE(Open());
        EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
        EXPECT_EQ(ModelText(), changed);
        EXPECT_NE(changed, first);
    }
}

// Nodes named as the coordinate records are, in their order, take the coordinates' index;
// any other nodes build their own: either way the node index is the one a build gives.
TEST_F(ProjectFilesTest, NodeIndexAfterReadingIsTheBuiltOneWhateverTheCoordinatesOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> xy;
        std::vector<std::string> nodes;  // consumption lines, then "[TANKS]" and tank lines
    };
    const Case cases[] = {
        {"same order", {"J1 0 0", "j2 1 1", "R1 2 2"}, {"J1 0", "J2 0", "[TANKS]", "R1 5"}},
        {"other order", {"J2 0 0", "J1 1 1", "R1 2 2"}, {"J1 0", "J2 0", "[TANKS]", "R1 5"}},
        {"a record more", {"J1 0 0", "J2 1 1", "R1 2 2", "X 3 3"}, {"J1 0", "J2 0", "[TANKS]", "R1 5"}},
        {"a node left out", {"J1 0 0", "J2 1 1", "R1 2 2"}, {"J1 0", "JX 0", "J2 0", "[TANKS]", "R1 5"}},
        {"a name twice", {"J1 0 0", "J2 1 1", "j1 0 0", "J3 2 2"}, {"J1 0", "J2 0", "J3 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> bas = {"[CONSUMPTION]"};
        bas.insert(bas.end(), c.nodes.begin(), c.nodes.end());
        bas.insert(bas.end(), {"[PIPES]", "P1 J1 J2 100 10 .1", "[END]"});
        WriteBas(bas);
        WriteFileBytes(fs::path(Dir()) / "NET.XY", CrLf(c.xy));
        ui_.Clear();
        ui_.msgBoxAnswers = {vbNo};
        ASSERT_TRUE(Open()) << ui_.AllPrompts();
        ASSERT_GE(NodeCount, 3);
        EXPECT_EQ(LinkNode1(1), FindNodeIndex("J1"));
        EXPECT_EQ(LinkNode2(1), FindNodeIndex("J2"));
        std::vector<int32_t> found;
        for (int32_t n = 1; n <= NodeCount; ++n) found.push_back(FindNodeIndex(NodeNames(n)));
        const std::vector<std::string> keys = NodeIndexKeys().Storage();
        const std::vector<int32_t> order = NodeIndexOrder().Storage();
        BuildNodeIndex();
        for (int32_t n = 1; n <= NodeCount; ++n)
            EXPECT_EQ(found[std::size_t(n - 1)], FindNodeIndex(NodeNames(n))) << NodeNames(n);
        EXPECT_EQ(keys, NodeIndexKeys().Storage());
        EXPECT_EQ(order, NodeIndexOrder().Storage());
    }
}

// Counts and growth pattern numbers as plain digits, with leading zeros, or as decimals that
// round: each reads as the number it stands for.
TEST_F(ProjectFilesTest, ConsumptionCountsReadInEveryForm) {
    WriteBas({"[CONSUMPTION]", "J1 01", " 5 1 1 0 0 1234", "J2 1.0", " 6 1 1 0 0 1300.4", "J3 2.5",
              " 1 1 1 0 0 0", " 2 1 1 0 0 0001", "R1 0", "[PIPES]", "P1 J1 J2 100 10 .1",
              "P2 J2 J3 100 10 .1", "P3 J3 R1 100 10 .1", "[END]"});
    ASSERT_TRUE(Open()) << ui_.AllPrompts();
    ASSERT_EQ(JunctionCount, 4);
    EXPECT_EQ(NodeNames(4), "R1");
    const int32_t counts[] = {1, 1, 2, 0};
    for (int32_t n = 1; n <= 4; ++n) EXPECT_EQ(NodeDemandCounts(n), counts[n - 1]) << n;
    EXPECT_FLOAT_EQ(NodeDemands(1, 1).AvgDemand, 5);
    EXPECT_FLOAT_EQ(NodeDemands(1, 2).AvgDemand, 6);
    EXPECT_FLOAT_EQ(NodeDemands(2, 3).AvgDemand, 2);
    EXPECT_EQ(GrowthPatternRows, 1300);
}

TEST_F(ProjectFilesTest, InputCheckFindsDuplicatesAndSharedSpots) {
    WriteBas({"[CONSUMPTION]", "J1 0", "j1 0", "J2 0", "[PIPES]", "P1 J1 J2 100 10 .1", "p1 J2 J1 100 10 .1",
              "[END]"});
    WriteFileBytes(fs::path(Dir()) / "NET.XY", CrLf({"J1 0 0", "J2 5 5"}));
    ui_.msgBoxAnswers = {vbYes, vbYes, vbNo};
    ResetModelState();
    AppObject().Files().SetPath(Dir());
    AppObject().Files().PROfile = "NET.PRO";
    OpenProFile();
    AppObject().Settings().CheckInput = true;
    OpenProject();
    EXPECT_EQ(AppObject().Status, 1);
    // The reader tells of both names (the second node is not kept, both links are), then the
    // input check of the link again.
    ASSERT_EQ(ui_.messages.size(), 3u) << ui_.AllPrompts();
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Error in line 3 of basic data file NET.BAS:\r\nj1 0\r\nNode j1 is in the basic data file already: "
        "this one is not read.\r\nWould you like to see next error messages?");
    // Told at the later line of the two.
    EXPECT_EQ(
        ui_.messages[1].prompt,
        "Error in line 7 of basic data file NET.BAS:\r\np1 J2 J1 100 10 .1\r\nLink P1 is in the basic data "
        "file more than once; the calculation refuses such a network.\r\nWould you like to see next error "
        "messages?");
    EXPECT_EQ(ui_.messages[2].prompt,
              "Linkname appears twice in BAS file (Pipe: P1).\r\nWould you like to see next error messages?");
    EXPECT_EQ(ui_.messages[2].title, "Fout tijdens controle invoerbestanden");
    EXPECT_EQ(NodeCount, 2);
    EXPECT_EQ(LinkCount, 2);
    std::vector<std::string> log = Lines(FileBytes("NET.log"));
    ASSERT_EQ(log.size(), 7u);  // the reader's two, each with its line, and the check's one
    EXPECT_EQ(log[6], "Linkname appears twice in BAS file (Pipe: P1).");
    EXPECT_TRUE(InputErrorsLogged);
}

TEST_F(ProjectFilesTest, ClearModelDropsTheProjectAndReloadsDefaults) {
    CopyNet();
    ASSERT_TRUE(Open());
    AppObject().Settings().CheckInput = true;
    bool windowsClosed = false;
    Hooks().closeProjectWindows = [&] { windowsClosed = true; };
    ClearModel();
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
        ~RemoveConfig() { fs::remove(fs::path(GetLocalAppDir()) / kConfigFileName); }
    } removeConfig;
    auto cfg = [](const char* section, const char* key, const std::string& value) {
        WriteLocalCfg(section, key, value, kConfigFileName);
    };
    // Stored values and what clearing the model makes of them.
    struct Case {
        const char* stored;
        bool on;             // SavePrevSummary, KeepHBIfile, CheckInput
        int16_t categories;  // Default_NumConsumption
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
        ClearModel();
        const clsSettings& s = AppObject().Settings();
        EXPECT_EQ(s.SaveSummary, c.on) << c.stored;
        EXPECT_EQ(s.SaveHBI, c.on) << c.stored;
        EXPECT_EQ(s.CheckInput, c.on) << c.stored;
        EXPECT_EQ(s.DefNumCons, c.categories) << c.stored;
        EXPECT_EQ(DefaultNumConsumers, c.categories) << c.stored;
        EXPECT_FLOAT_EQ(DefaultDiameter, c.diameter) << c.stored;
        EXPECT_FLOAT_EQ(DefaultRoughness, c.roughness) << c.stored;
    }

    // The page size, the map font and the precision tables.
    cfg("Calculation settings", "PageSize", "60");
    cfg("Map settings", "FontType", " Arial ");
    cfg("Map settings", "FontSize", "9.75");
    cfg("NodeValuePrecision", "Param3", "0");
    cfg("LinkValuePrecision", "Param7", "four");  // not a number: told, the default kept
    cfg("Input settings", "Default_Elevation", "2.5");
    DefaultMinorLoss = 7;
    ClearModel();
    EXPECT_EQ(EnginePageSize, 60);
    EXPECT_EQ(MapFontName, "Arial");
    EXPECT_FLOAT_EQ(MapFontSize, 9.75f);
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
    for (int32_t status : {1, 0}) {
        CopyNet();
        ASSERT_TRUE(Open());
        DetermineSections();
        ASSERT_TRUE(Model);
        std::weak_ptr<cModel> released = Model;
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
    for (const auto& entry : fs::directory_iterator(sample))
        fs::copy_file(entry.path(), fs::path(Dir()) / entry.path().filename());
    ResetModelState();
    ASSERT_TRUE(OpenProjectFile(PathOf("TOWN.PRO"))) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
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
    ASSERT_TRUE(OpenProjectFile((net / "NET1.PRO").string())) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_GT(LinkCount, 10);
    // Written back, the basic data read the same.
    const std::string bas = ReadFileBytes(net / "NET1.BAS");
    EXPECT_EQ(BasFileText(), bas);
}

}  // namespace
}  // namespace pelmo::test
