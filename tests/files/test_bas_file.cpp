// The basic-data file's reader: its problems and the questions they ask, the rules of the
// format, the field checks, names beyond their field, counts read in every form, and the
// input check.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/bas_checks.h"
#include "files/bas_file.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/project_files_test.h"
#include "files/section_test_util.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "platform/regional.h"

namespace pelmo::test {
namespace {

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
    WriteFileBytes(fs::path(Dir()) / "NET.XY", CrLf({"J1 0 0", "J2 5 5", "[END]"}));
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

}  // namespace
}  // namespace pelmo::test
