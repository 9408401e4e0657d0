// The coordinates, PXY and polylines files' readers, and the node index the coordinates
// leave.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <regex>

#include "files/con_file.h"
#include "files/file_numbers.h"
#include "files/project_files_test.h"
#include "files/section_test_util.h"
#include "files/section_text.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "platform/regional.h"

namespace pelmo::test {
namespace {

// ---------------------------------------------------------------------------------------
// Coordinates, PXY and polylines readers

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

}  // namespace
}  // namespace pelmo::test
