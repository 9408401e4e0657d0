#include <gtest/gtest.h>

#include "files/phf_file.h"
#include "files/section_test_util.h"
#include "files/section_text.h"
#include "model/conversions.h"

namespace pelmo::test {
namespace {

std::string CurveText(const PumpCurve& c) {
    std::string s = std::to_string(c.CurveNumber) + "|" + std::string(c.CurveType.str()) + "|" +
                    std::string(c.RowCount.str()) + "|" + c.Comment.Trimmed();
    int rows = SafeCInt(c.RowCount.str());
    for (int r = 0; r < rows && r < 100; ++r)
        for (const auto* col : {&c.Column1, &c.Column2, &c.Column3, &c.Column4, &c.Column5})
            s += " " + std::to_string((*col)[std::size_t(r)]);
    return s;
}

std::vector<std::string> Library() {
    std::vector<std::string> all;
    for (int32_t i = 0; i <= PumpCurves.UBound(); ++i) all.push_back("P" + CurveText(PumpCurves(i)));
    for (int32_t i = 0; i <= HydrantCurves.UBound(); ++i) all.push_back("H" + CurveText(HydrantCurves(i)));
    for (int32_t t = 0; t <= TankCurves.UBound(); ++t) {
        const TankCurve& c = TankCurves(t);
        std::string s = "T" + std::to_string(c.TankCurveNumber) + "|" + std::to_string(c.RowCount) + "|" +
                        c.Comment.Trimmed();
        for (int p = 0; p < c.RowCount; ++p)
            s += " " + std::to_string(c.Volumes[std::size_t(p)]) + "/" +
                 std::to_string(c.Levels[std::size_t(p)]);
        all.push_back(s);
    }
    return all;
}

class PhfFileTest : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        AppObject().Files().PHFfile = "NET.PHF";
    }
    // Reads the lines as the project's library file.
    bool ReadText(const std::vector<std::string>& lines) {
        WriteFileBytes(PathOf("NET.PHF"), CrLf(lines));
        return ReadPhfFile();
    }
    std::string LastPrompt() const { return ui_.messages.empty() ? "" : ui_.messages.back().prompt; }
};

class PhfRoundTrip : public PhfFileTest, public ::testing::WithParamInterface<RegionalSymbols> {};

TEST_P(PhfRoundTrip, ReadsWritesTheSameBytesAndReadsBackTheSameCurves) {
    ScopedRegional regional(GetParam());
    const std::string original = CopyFixture("phf/net.phf", "NET.PHF");
    ASSERT_TRUE(ReadPhfFile()) << ui_.AllPrompts();
    EXPECT_TRUE(PhfFileLoaded);
    ASSERT_EQ(PumpCurveCount, 2);
    ASSERT_EQ(HydrantCurveCount, 1);
    EXPECT_EQ(PumpCurves(1).CurveNumber, 1);
    EXPECT_EQ(PumpCurves(1).CurveType.str(), "QH");
    EXPECT_EQ(PumpCurves(1).RowCount.str(), "2 ");
    EXPECT_EQ(PumpCurves(1).Comment.Trimmed(), "main pump");
    EXPECT_FLOAT_EQ(PumpCurves(1).Column2[1], 120.5f);
    EXPECT_FLOAT_EQ(PumpCurves(1).Column4[0], -0.001f);
    EXPECT_FLOAT_EQ(PumpCurves(1).Column5[0], 0.00002f);
    EXPECT_EQ(PumpCurves(2).CurveType.str(), "P ");
    EXPECT_FLOAT_EQ(PumpCurves(2).Column1[1], 12.35f);
    EXPECT_EQ(HydrantCurves(1).CurveType.str(), "p ");  // kept as the file gives it
    ASSERT_EQ(TankCurves.UBound(), 2);
    EXPECT_EQ(TankCurves(1).TankCurveNumber, 5);
    EXPECT_EQ(TankCurves(1).RowCount, 2);
    EXPECT_EQ(TankCurves(1).Comment.Trimmed(), "tower");
    EXPECT_EQ(TankCurves(2).RowCount, 3);
    EXPECT_FLOAT_EQ(TankCurves(2).Levels[0], -1.25f);
    EXPECT_EQ(ui_.statusText, "Ready");
    const std::vector<std::string> first = Library();

    ASSERT_TRUE(WritePhfFile("~TMP.PHF")) << ui_.AllPrompts();
    EXPECT_EQ(FileBytes("NET.PHF"), original);
    EXPECT_EQ(FileBytes("PHF.BAK"), original);
    ResetModelState();
    ASSERT_TRUE(ReadPhfFile());
    EXPECT_EQ(Library(), first);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

INSTANTIATE_TEST_SUITE_P(Decimal, PhfRoundTrip, ::testing::ValuesIn(BothDecimalSymbols()), SymbolName);

TEST_F(PhfFileTest, BadLineIsReportedWithItsNumberAndKeepsWhatWasReadBefore) {
    CopyFixture("phf/bad_tank.phf", "NET.PHF");
    PhfFileLoaded = true;
    EXPECT_FALSE(ReadPhfFile());
    EXPECT_FALSE(PhfFileLoaded);
    // Table 7 has one point and another table follows it.
    // Told at the table's own line.
    ExpectLineErrorShown(
        "Error in line 9 of data file NET.PHF:\r\n7 10 1\r\nA curve needs at least two rows.", false);
    ASSERT_EQ(PumpCurveCount, 1);
    EXPECT_FLOAT_EQ(PumpCurves(1).Column3[0], 1.0f);
    ASSERT_EQ(TankCurves.UBound(), 2);
    EXPECT_EQ(TankCurves(1).RowCount, 2);
    EXPECT_EQ(TankCurves(2).TankCurveNumber, 7);
}

TEST_F(PhfFileTest, FileIsFoundWithoutRegardToCase) {
    CopyFixture("phf/net.phf", "net.phf");
    ASSERT_TRUE(ReadPhfFile()) << ui_.AllPrompts();
    EXPECT_EQ(PumpCurveCount, 2);
    // The library keeps the name it has on disk.
    ASSERT_TRUE(WritePhfFile("~TMP.PHF"));
    EXPECT_TRUE(Exists("PHF.BAK"));
    EXPECT_EQ(FileBytes("net.phf"), Fixture("phf/net.phf"));
    EXPECT_FALSE(Exists("NET.PHF"));
}

TEST_F(PhfFileTest, MissingFileCannotBeOpened) {
    AppObject().Files().PHFfile = "NONE.PHF";
    EXPECT_FALSE(ReadPhfFile());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Cannot open pump file NONE.PHF\r\n" + ReadFailureText(PathOf("NONE.PHF"), 53));
    EXPECT_FALSE(PhfFileLoaded);
}

// Errors in the file, each reported on the line given (counting every line once).
TEST_F(PhfFileTest, ErrorsInTheFile) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    std::vector<std::string> twelve = {"[TDATA]"};
    for (int i = 1; i <= 12; ++i) twelve.push_back("4 " + std::to_string(i) + " 1");
    const std::string words = "\r\nThe line does not have the number of words its section asks for.";
    const std::string twoRows = "\r\nA curve needs at least two rows.";
    const std::string tooMany = "\r\nThe curve has more rows than the library can hold.";
    const std::string curveValue =
        "\r\nThe value of a curve of the line lies outside what the calculation takes. Type a number "
        "from -1000000 to 1000000.";
    const std::string twice =
        "\r\nThis number is on an earlier line of its kind already; the calculation would use only one of "
        "them.";
    const Case cases[] = {
        {{"[PUMP CURVE]", "1 QH 2 x"}, "2:\r\n1 QH 2 x" + words},     // a head of four fields
        {{"[PUMP CURVE]", "1 P 1", "0 1"}, "2:\r\n1 P 1" + twoRows},  // a point table of one row
        {{"[PUMP CURVE]", "1 QH 2", "1 2 3 4 5", "", "; c"},
         "5:\r\n; c\r\nThe file ends inside a curve: it has fewer rows than its head says."},
        {{"[HYDRANT CURVE]", "1 QH 1", "1 2 x 4 5"},
         "3:\r\n1 2 x 4 5\r\nA word of the line is not a number."},
        {{"[PUMP CURVE]", "1 QH 100"}, "2:\r\n1 QH 100" + tooMany},  // more rows than the count can hold
        {{"[TDATA]", "5 1 1", "7 1 1", "7 2 2"}, "2:\r\n5 1 1" + twoRows},           // table 5 has one point
        {{"[TDATA]", "5 1 1", "5 2 2", "7 3 3", "[END]"}, "4:\r\n7 3 3" + twoRows},  // the last too
        {twelve, "12:\r\n4 11 1" + tooMany},                                         // eleven points
        {{"[TDATA]", "5 1"}, "2:\r\n5 1" + words},                                   // two fields
        {{"x y"}, "1:\r\nx y" + words},                                              // no curve head
        // The rows the curve window's columns take: a flow or head, a coefficient, a volume.
        {{"[PUMP CURVE]", "1 P 2", "0 60", "3.4E+38 0"}, "4:\r\n3.4E+38 0" + curveValue},
        // A row is judged by the heads it gives within its flows, not by its coefficients.
        {{"[PUMP CURVE]", "1 QH 1", "0 150 -0.002 0 1E7"},
         "3:\r\n0 150 -0.002 0 1E7\r\nPump No. 1, row 1: its head reaches 1E+07 m at 0 m3/h; a curve's head "
         "is at most 1000000 m. Change the row's coefficients or flows."},
        {{"[HYDRANT CURVE]", "2 QH 2", "0 10 0 0 1", "10 20 1E4 0 0"},
         "4:\r\n10 20 1E4 0 0\r\nHydrant No. 2, row 2: its head loss reaches 4000000 m at 20 m3/h; a curve's "
         "head loss is at most 1000000 m. Change the row's coefficients or flows."},
        // Heads that fall below what a curve may give are told the lowest.
        {{"[PUMP CURVE]", "1 QH 1", "0 150 -100 0 0"},
         "3:\r\n0 150 -100 0 0\r\nPump No. 1, row 1: its head reaches -2250000 m at 150 m3/h; a curve's head "
         "is at least -1000000 m. Change the row's coefficients or flows."},
        {{"[HYDRANT CURVE]", "2 QH 1", "0 10 -1E5 0 0"},
         "3:\r\n0 10 -1E5 0 0\r\nHydrant No. 2, row 1: its head loss reaches -1E+07 m at 10 m3/h; a curve's "
         "head loss is at least -1000000 m. Change the row's coefficients or flows."},
        // The levels of a tank relation rise, and its volumes with them.
        {{"[TDATA]", "5 0 45", "5 1000 52", "5 0 60"},
         "4:\r\n5 0 60\r\nThe volume of the line does not lie above the one of the line before: the volumes "
         "of a tank relation must rise with its levels."},
        {{"[TDATA]", "5 0 45", "5 1000 45"},
         "3:\r\n5 1000 45\r\nThe level of the line does not lie above the one of the line before: the "
         "levels of a tank relation must rise."},
        // A number given twice in its kind.
        {{"[PUMP CURVE]", "1 P 2", "0 60", "10 50", "1 P 2", "0 70", "10 60"}, "5:\r\n1 P 2" + twice},
        {{"[TDATA]", "5 0 1", "5 1 2", "7 0 1", "7 1 2", "5 2 3"}, "6:\r\n5 2 3" + twice},
        {{"[TDATA]", "5 0 1", "5 1E30 2"}, "3:\r\n5 1E30 2" + curveValue},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        EXPECT_FALSE(ReadText(c.lines)) << c.message;
        EXPECT_EQ(LastPrompt(), "Error in line " + c.message.substr(0, c.message.find(':')) +
                                    " of data file NET.PHF" + c.message.substr(c.message.find(':')))
            << c.message;
    }
}

TEST_F(PhfFileTest, RowsAreRecognisedByTheirNumberOfFields) {
    // A formula curve takes the next lines of five fields, a points curve those of two, passing
    // over empty lines and comments.
    ASSERT_TRUE(ReadText({"[PUMP CURVE]", "1 QH 2 ; first", "", "; comment", "1 2 3 4 5 ; row", "6 7 8 9 10",
                          "2 QH 1", "11 12 13 14 15", "4 P 2", "1 2", "3 4", "[TDATA]",
                          "0 1 2 ; first table is 0", "0 3 4", "5 1 1", "5 2 2", "[END]"}))
        << ui_.AllPrompts();
    ASSERT_EQ(PumpCurveCount, 3);
    EXPECT_FLOAT_EQ(PumpCurves(1).Column1[0], 1);
    EXPECT_FLOAT_EQ(PumpCurves(1).Column5[1], 10);
    EXPECT_FLOAT_EQ(PumpCurves(2).Column1[0], 11);
    EXPECT_FLOAT_EQ(PumpCurves(3).Column2[1], 4);
    // A first table numbered 0 is a table like any other, with its comment.
    EXPECT_EQ(TankCurves(1).TankCurveNumber, 0);
    EXPECT_EQ(TankCurves(1).RowCount, 2);
    EXPECT_EQ(TankCurves(1).Comment.Trimmed(), "first table is 0");
    EXPECT_EQ(TankCurves(2).TankCurveNumber, 5);
    EXPECT_EQ(TankCurves(2).RowCount, 2);

    // A library of pump curves only has no hydrant section; the table numbered 0 is written.
    ASSERT_TRUE(WritePhfFile("~TMP.PHF"));
    const std::string text = FileBytes("NET.PHF");
    EXPECT_EQ(text.find("[HYDRANT"), std::string::npos);
    EXPECT_NE(text.find("\r\n0" + std::string(14, ' ') + " 1" + std::string(18, ' ') +
                        " 2     ; first table is 0\r\n"),
              std::string::npos)
        << text;
}

TEST_F(PhfFileTest, ARowCountLongerThanItsFieldIsKeptAsTheRowsItReads) {
    // "002" reads as 2 rows; cut to "00" it would save as none.
    ASSERT_TRUE(ReadText({"[PUMP CURVE]", "1 QH 002 ; two", "1 2 3 4 5", "6 7 8 9 10", "2 QH 0 ; none"}))
        << ui_.AllPrompts();
    ASSERT_EQ(PumpCurveCount, 2);
    EXPECT_EQ(PumpCurves(1).RowCount.str(), "2 ");
    EXPECT_EQ(PumpCurves(2).RowCount.str(), "0 ");
    const std::vector<std::string> read = Library();
    ASSERT_TRUE(WritePhfFile());
    ASSERT_TRUE(ReadPhfFile()) << ui_.AllPrompts();
    EXPECT_EQ(Library(), read);
}

// A count or a number with a fraction is no count: read as the whole number it rounds to
// (".5" rows as none), the rows after it would be told at a line of their own. Refused where
// it stands.
TEST_F(PhfFileTest, ACountOrNumberWithAFractionIsRefusedAtItsLine) {
    const std::string why =
        "A number of the line that numbers or counts something is no whole number: it would be "
        "read as another.";
    for (const std::vector<std::string>& lines :
         std::vector<std::vector<std::string>>{{"[PUMP CURVE]", "1 QH .5 ; half", "1 2 3 4 5"},
                                               {"[PUMP CURVE]", "1 QH 1.5 ; two?", "1 2 3 4 5", "6 7 8 9 10"},
                                               {"[PUMP CURVE]", "1.5 QH 1", "1 2 3 4 5"},
                                               {"[TDATA]", "2.5 0 10", "2.5 1 20"}}) {
        SCOPED_TRACE(lines[1]);
        ui_.Clear();
        EXPECT_FALSE(ReadText(lines));
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line 2 of data file NET.PHF:\r\n" + lines[1] + "\r\n" + why);
    }
}

// What a save would not write as it stands is refused at its line: a line of other words where a
// row belongs (a head, the next curve's line, a note), a count of rows below 0, a curve number the
// library cannot keep, a comment longer than its field, a head written otherwise, what follows
// the end mark.
TEST_F(PhfFileTest, WhatASaveWouldNotWriteAsItStandsIsRefusedAtItsLine) {
    const std::string comment81 = " ; " + std::string(81, 'c');
    const std::pair<std::vector<std::string>, int32_t> cases[] = {
        {{"[PUMP CURVE]", "1 QH 2", "1 2 3 4 5", "1 2 3 4"}, kReasonWordCount},
        {{"[PUMP CURVE]", "1 QH 1", "[DRAFT] version 2"}, kReasonWordCount},
        {{"[PUMP CURVE]", "1 QH 1", "1 QH 1"}, kReasonWordCount},
        {{"[PUMP CURVE]", "1 P 2", "1 2", "1 2 3"}, kReasonWordCount},
        {{"[PUMP CURVE]", "1 QH -1"}, kReasonNoRows},
        {{"[PUMP CURVE]", "-1 QH 1"}, FieldRangeReason(ValueField::kCurveNumber)},
        {{"[PUMP CURVE]", "1 QH 1" + comment81}, kReasonComment80},
        {{"[TDATA]", "5 1 1" + comment81}, kReasonComment80},
        {{"[PUMP CURVES]"}, kReasonHeadNotInFull},
        {{"[PUMP CURVE]", "1 QH 1", "1 2 3 4 5", "[END]", "junk"}, kReasonAfterEnd},
    };
    for (const auto& [lines, reason] : cases) {
        SCOPED_TRACE(lines.back());
        ui_.Clear();
        EXPECT_FALSE(ReadText(lines));
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        const std::string& prompt = ui_.messages[0].prompt;
        EXPECT_EQ(prompt.rfind("Error in line " + std::to_string(lines.size()) + " of data file NET.PHF:", 0),
                  0u)
            << prompt;
        EXPECT_NE(prompt.find(ReasonText(reason)), std::string::npos) << prompt;
    }
}

TEST_F(PhfFileTest, NumberMasksOfTheWriter) {
    ResetModelState();
    PumpCurves.ReDim(0, 1);
    PumpCurveCount = 1;
    PumpCurve& c = PumpCurves(1);
    c.CurveNumber = 9;
    c.CurveType = "qh";
    c.RowCount = "3";
    c.Column1[0] = 12.346f;  // more digits than the mask shows: written whole
    c.Column2[0] = 3;
    c.Column3[0] = 0.5f;
    c.Column4[0] = 57.6072f;  // no digits beyond what the Single holds
    c.Column5[0] = -1E6f;     // a head at the edge of what a curve may give
    c.Column1[1] = 1;
    c.Column4[1] = 2;             // a whole coefficient has no decimal point
    c.Column1[2] = 12.35f;        // fits the mask: written as it writes it
    c.Column4[2] = -0.00536798f;  // eight decimals
    c.Column5[2] = -5.3679813e-9f;
    TankCurves.ReDim(0, 1);
    TankCurves(1).TankCurveNumber = 2;
    TankCurves(1).RowCount = 2;
    TankCurves(1).Volumes[0] = 10.004f;
    TankCurves(1).Levels[0] = 2.675f;  // a half in its decimal form
    TankCurves(1).Volumes[1] = 20;
    TankCurves(1).Levels[1] = 3;
    ASSERT_TRUE(WritePhfFile("~TMP.PHF"));
    std::vector<std::string> lines = FileLines("NET.PHF");
    EXPECT_EQ(lines.at(8), "9    qh    3     ; ");
    EXPECT_EQ(lines.at(9), std::string(10, ' ') + "12.346" + std::string(4, ' ') + std::string(12, ' ') +
                               "3.00" + std::string(4, ' ') + std::string(13, ' ') + "0.5" +
                               std::string(9, ' ') + "57.6072" + std::string(8, ' ') + "-1000000");
    EXPECT_EQ(lines.at(10), std::string(12, ' ') + "1.00" + std::string(4, ' ') + std::string(12, ' ') +
                                "0.00" + std::string(4, ' ') + std::string(15, ' ') + "0" +
                                std::string(15, ' ') + "2" + std::string(15, ' ') + "0");
    EXPECT_EQ(lines.at(11), std::string(11, ' ') + "12.35" + std::string(4, ' ') + std::string(12, ' ') +
                                "0.00" + std::string(4, ' ') + std::string(15, ' ') + "0" +
                                std::string(5, ' ') + "-0.00536798" + " -0.000000005367981");
    EXPECT_EQ(lines.at(17), "2" + std::string(9, ' ') + " 10.004" + std::string(4, ' ') +
                                std::string(10, ' ') + " 2.675" + "     ; ");
    ASSERT_TRUE(ReadPhfFile());
    // Every value reads back as the Single it was.
    EXPECT_EQ(PumpCurves(1).Column5[0], -1E6f);
    EXPECT_EQ(PumpCurves(1).Column1[0], 12.346f);
    EXPECT_EQ(PumpCurves(1).Column4[2], -0.00536798f);
    EXPECT_EQ(PumpCurves(1).Column5[2], -5.3679813e-9f);
    EXPECT_EQ(TankCurves(1).Volumes[0], 10.004f);
    EXPECT_EQ(TankCurves(1).Levels[0], 2.675f);
}

TEST_F(PhfFileTest, FailedWriteLeavesThePreviousFile) {
    const std::string original = CopyFixture("phf/net.phf", "NET.PHF");
    ASSERT_TRUE(ReadPhfFile());
    std::filesystem::create_directory(PathOf("~TMP.PHF"));
    EXPECT_FALSE(WritePhfFile("~TMP.PHF"));
    EXPECT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(FileBytes("NET.PHF"), original);
}

TEST_F(PhfFileTest, EnsurePumpLibrary) {
    // A name chosen in another folder: the library is the project's, nothing is written yet.
    FileDialogResult chosen;
    chosen.cancelled = false;
    chosen.fileName = "/elsewhere/LIB.PHF";
    chosen.fileTitle = "LIB.PHF";
    ui_.fileDialogAnswers.push_back(chosen);
    EXPECT_EQ(EnsurePumpLibrary(), 0);
    EXPECT_EQ(AppObject().Files().PHFfile, "LIB.PHF");
    EXPECT_TRUE(PhfFileLoaded);
    EXPECT_FALSE(Exists("LIB.PHF"));
    ASSERT_EQ(ui_.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui_.fileDialogs[0].save);
    EXPECT_EQ(ui_.fileDialogs[0].title, "Create pump and reservoir library");
    EXPECT_EQ(ui_.fileDialogs[0].initDir, AppObject().Files().Path());
    EXPECT_EQ(ui_.messages.at(0).prompt,
              "To store the pattern data, we'll first create a new pump and reservoir library.");

    // Cancelled: nothing changes. A dialog that gives no usable name is no success either.
    PhfFileLoaded = false;
    AppObject().Files().PHFfile = "";
    EXPECT_EQ(EnsurePumpLibrary(), kDialogCancelled);
    FileDialogResult empty;
    empty.cancelled = false;
    ui_.fileDialogAnswers.push_back(empty);
    EXPECT_EQ(EnsurePumpLibrary(), kDialogFailed);
    EXPECT_FALSE(PhfFileLoaded);
    EXPECT_EQ(AppObject().Files().PHFfile, "");
}

// Their coefficients carry more digits than a Single holds: what is written reads back to
// the same curves and is written again unchanged.
TEST_F(PhfFileTest, SharedNetworksReadAndWriteBackToTheSameCurves) {
    const auto files = SharedNetworkFiles("PHF");
    if (files.empty()) PELMO_SHARED_MISSING("*.PHF");
    for (const auto& file : files) {
        WriteFileBytes(PathOf("NET.PHF"), ReadFileBytes(file));
        ASSERT_TRUE(ReadPhfFile()) << file << ui_.AllPrompts();
        ASSERT_TRUE(WritePhfFile("~TMP.PHF")) << file;
        const std::string written = FileBytes("NET.PHF");
        const std::vector<std::string> curves = Library();
        ASSERT_TRUE(ReadPhfFile()) << file;
        EXPECT_EQ(Library(), curves) << file;
        ASSERT_TRUE(WritePhfFile("~TMP.PHF")) << file;
        EXPECT_EQ(FileBytes("NET.PHF"), written) << file;
    }
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

}  // namespace
}  // namespace pelmo::test
