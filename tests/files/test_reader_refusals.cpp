// The other readers refuse what they cannot hold, say where, and never leave a model that the
// next save would change: polylines, the pump library, patterns and water quality, numbers
// beyond their type, special files, byte-order marks, over-long lines, files of another kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "files/con_file.h"
#include "files/phf_file.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/reader_refusal_test.h"
#include "files/section_test_util.h"
#include "files/section_text.h"
#include "files/xy_file.h"
#include "platform/profile.h"
#include "platform/shown_text.h"

namespace pelmo::test {
namespace {

// ---------------------------------------------------------------------------------------
// Polylines files

TEST_F(ReaderRefusalTest, PolylinesSaveAndReopenToTheSameFile) {
    // ReadConFile and WriteConFile take no path; both work on the file that CONfile names, so the
    // name has to be set before the first read.
    AppObject().Files().CONfile = "P.CON";
    // Without a file comment, and a line whose label is empty (points before any start line).
    WriteFileBytes(fs::path(PathOf("P.CON")), CrLf({"1 2", "* 255 ON L1", "3 4", "[END]"}));
    ASSERT_EQ(ReadConFile(), 0);
    EXPECT_EQ(PolylineFileComment, "");
    ASSERT_TRUE(WriteConFile());
    // The bytes of the first save are the standard for the second: a writer and reader that agree
    // must give the same file again once the model has been through a full trip.
    const std::string first = FileBytes("P.CON");
    // The model is emptied so that the second read can only show what the saved file holds, not
    // what the first read left in memory.
    ResetModelState();
    ASSERT_EQ(ReadConFile(), 0);
    EXPECT_EQ(PolylineFileComment, "");
    // The points that stood before any start line now carry the label "1", so the line has a name
    // in the model and the second save has nothing to add to it.
    EXPECT_EQ(ContourLines(1).Label, "1");
    ASSERT_TRUE(WriteConFile());
    EXPECT_EQ(FileBytes("P.CON"), first);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

// ReadConFile stops at the first bad line, reports it once and returns kConFileBadLine. What it
// read before that line stays in ContourLines, so the caller must go by the return value and not
// by whether the model holds lines.
TEST_F(ReaderRefusalTest, PolylineColourBeyondALongIsThatLinesError) {
    AppObject().Files().CONfile = "P.CON";
    // The number 99999999999 is above 2147483647, the highest a 32-bit Long can hold, so the start
    // line of B fails before a line B exists.
    WriteFileBytes(fs::path(PathOf("P.CON")), CrLf({"* 255 ON A", "1 2", "* 99999999999 ON B", "3 4"}));
    EXPECT_EQ(ReadConFile(), kConFileBadLine);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Error in line 3 of polylines file P.CON:\r\n* 99999999999 ON B\r\nA number of the line is beyond "
        "what its field can hold.");
    // Line A with its point was complete before the error and stays; B was not added, so the count
    // is 1 and not 2.
    EXPECT_EQ(ContourLines.UBound(), 1);
    // An X beyond 1E+20 is the writer's mark of a break: not a point a file may hold; no
    // coordinate beyond the polylines grid's row is.
    for (const char* point : {"1E30 2", "2 -1E30"}) {
        // The message list is emptied before each run, or the check for exactly one message would
        // count those of the runs before.
        ui_.Clear();
        WriteFileBytes(fs::path(PathOf("P.CON")), CrLf({"* 255 ON A", "1 2", point}));
        EXPECT_EQ(ReadConFile(), kConFileBadLine);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt,
                  std::string("Error in line 3 of polylines file P.CON:\r\n") + point +
                      "\r\nThe coordinate of a polyline of the line lies outside what "
                      "the calculation takes. Type a number from -1E+20 to 1E+20.");
    }
    // A point word beyond a Double or no number at all is the line's error too, never 0.
    struct Case {
        const char* point;
        // The reasons tell two limits apart. -1e400 and 1E-400 do not fit a Double at all, so
        // reading the word already fails. -1E-50 is an ordinary Double but lies below the smallest
        // Single, about 1.4E-45, so it fails only when it is put into its narrower field, where it
        // would otherwise turn into 0.
        const char* why;
    } cases[] = {
        {"1250 -1e400", "A number of the line is beyond what its field can hold."},
        {"1250 1E-400", "A number of the line is beyond what its field can hold."},
        {"-1E-50 2250", "A number of the line is so close to 0 that its field cannot hold it."},
        {"1250 high", "A word of the line is not a number."},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        WriteFileBytes(fs::path(PathOf("P.CON")), CrLf({"* 255 ON A", "1 2", c.point, "3 4"}));
        EXPECT_EQ(ReadConFile(), kConFileBadLine);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt,
                  std::string("Error in line 3 of polylines file P.CON:\r\n") + c.point + "\r\n" + c.why);
        ASSERT_EQ(ContourLines.UBound(), 1);
        // Only the point "1 2" is held: the bad line adds no half-read point, and "3 4" after it
        // is not reached.
        EXPECT_EQ(ContourLines(1).Points.UBound(), 1);
    }
}

TEST_F(ReaderRefusalTest, PolylinesFileReadInPartIsNotSavedOver) {
    CopyNet();
    WriteFileBytes(fs::path(PathOf("NET.CON")), CrLf({"* 255 ON A", "1 2", "1 2 3 4 5", "* 0 ON B", "3 4"}));
    // Taken before Open, so the comparison at the end covers both the open and the save.
    const std::string bytes = FileBytes("NET.CON");
    ASSERT_TRUE(Open());
    EXPECT_FALSE(ConFileLoaded);
    ASSERT_EQ(ui_.messages.size(), 1u);
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(FileBytes("NET.CON"), bytes);
}

// A name as long as its column leaves no padding behind it, and a negative number has no leading
// blank of its own. Without an added blank, name and number would run together as one word and
// could not be read back.
TEST_F(ReaderRefusalTest, FullWidthNameBeforeANegativeNumberKeepsItsBlank) {
    ResetModelState();
    Polylines.ReDim(0, 1);
    Polylines(1).PolylineId = "SIXTEENCHARSXYZW";
    Polylines(1).X.ReDim(0, 1);
    Polylines(1).Y.ReDim(0, 1);
    Polylines(1).X(1) = -0.5;
    Polylines(1).Y(1) = 2;
    // The PXY file has no name of its own in the project: its path follows from XYfile, so N.XY
    // makes the reader and the writer use N.PXY.
    AppObject().Files().XYfile = "N.XY";
    ASSERT_TRUE(WritePxyFile());
    ResetModelState();
    // The name is set again after the reset, since ReadPxyFile finds its file through it.
    AppObject().Files().XYfile = "N.XY";
    ReadPxyFile();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    ASSERT_EQ(Polylines.UBound(), 1);
    EXPECT_EQ(Polylines(1).PolylineId, "SIXTEENCHARSXYZW");
    EXPECT_DOUBLE_EQ(Polylines(1).X(1), -0.5);
    // The three cases of the separator: a short name is padded to the width of 4 and needs nothing
    // more; a full name before "-1" gets one extra blank; a full name before " 1" gets none,
    // because the number brings its own.
    EXPECT_EQ(NameThenNumber("AB", 4, "-1"), "AB  -1");
    EXPECT_EQ(NameThenNumber("ABCD", 4, "-1"), "ABCD -1");
    EXPECT_EQ(NameThenNumber("ABCD", 4, " 1"), "ABCD 1");
}

// The word .1E385 is 1E384, far above the largest Double of about 1.8E308. Conversion routines may
// answer that with an exception, so each reader has to turn it into a message about its line
// instead of letting it escape.
TEST_F(ReaderRefusalTest, NumberWordBeyondADoubleIsTheLinesErrorInEveryLineReader) {
    AppObject().Files().XYfile = "N.XY";
    AppObject().Files().CONfile = "P.CON";
    WriteFileBytes(fs::path(PathOf("N.XY")), CrLf({"[COORDINATES]", "J1 .1E385 2 3"}));
    EXPECT_NO_THROW(EXPECT_FALSE(ReadXYFile()));
    WriteFileBytes(fs::path(PathOf("N.PXY")), CrLf({"[POLYLINES]", "A .1E385 2"}));
    EXPECT_NO_THROW(ReadPxyFile());
    WriteFileBytes(fs::path(PathOf("P.CON")), CrLf({"* 0 ON A", ".1E385 2"}));
    EXPECT_NO_THROW(EXPECT_EQ(ReadConFile(), kConFileBadLine));
    // The messages are not cleared between the three reads, so their order here is the order of
    // the calls: coordinates, PXY, polylines.
    ASSERT_EQ(ui_.messages.size(), 3u) << ui_.AllPrompts();
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 2 of coordinates file N.XY:\r\nJ1 .1E385 2 3\r\n"
              "A number of the line is beyond what its field can hold.");
    EXPECT_EQ(ui_.messages[1].prompt,
              "Error in line 2 of coordinates file N.PXY:\r\nA .1E385 2\r\n"
              "A number of the line is beyond what its field can hold.");
    EXPECT_EQ(ui_.messages[2].prompt,
              "Error in line 2 of polylines file P.CON:\r\n.1E385 2\r\n"
              "A number of the line is beyond what its field can hold.");
    // The basic-data reader: the line's error with its choices.
    WriteBas({"[CONSUMPTION]", "J1 0", "J2 .1E385", "[END]"});
    ui_.Clear();
    // This reader asks whether to go on after an error. Cancel ends the questions, which is why a
    // single message is expected.
    ui_.msgBoxAnswers = {vbCancel};
    EXPECT_FALSE(Open());
    ASSERT_EQ(ui_.messages.size(), 1u);
    // The first 56 characters are the head and the quoted line up to its line end; the reason and
    // the question after them are left out of the comparison.
    EXPECT_EQ(ui_.messages[0].prompt.substr(0, 56),
              "Error in line 3 of basic data file NET.BAS:\r\nJ2 .1E385\r\n");
}

TEST_F(ReaderRefusalTest, FileHoldingAZeroByteIsRefusedWhole) {
    // A zero byte ends every text the writers write, so such a line would not come back
    // unchanged from a save: the file is refused (and so kept from the save) instead.
    WriteFileBytes(fs::path(PathOf("N.PXY")),
                   CrLf({"[POLYLINES]", "A 0 0", std::string(3, '\0') + "==5== 1 2"}));
    std::vector<std::string> lines;
    int32_t err = 0;
    // The refusal covers the whole file: the two good lines ahead of the zero bytes are not handed
    // out either. The error code is the one also given for a path that is not a regular file.
    EXPECT_FALSE(ReadSectionLines(PathOf("N.PXY"), lines, &err));
    EXPECT_EQ(err, kErrBadFileMode);
    EXPECT_TRUE(lines.empty());
    // The polylines reader names the file and the line, reads none and keeps the file from the
    // save, as after any bad line of it.
    AppObject().Files().XYfile = "N.XY";
    ReadPxyFile();
    EXPECT_TRUE(PxyFileIncomplete);
    EXPECT_EQ(Polylines.UBound(), 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    // The three zero bytes are shown as three blanks, so the message text is not cut off at the
    // first of them.
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 3 of coordinates file N.PXY:\r\n   ==5== 1 2\r\nThe line holds a zero byte.");
}

// ---------------------------------------------------------------------------------------
// Pump and hydrant library

TEST_F(ReaderRefusalTest, CurveOfAnUnknownTypeIsRefusedNotDroppedOnSave) {
    AppObject().Files().PHFfile = "NET.PHF";
    WriteFileBytes(fs::path(PathOf("NET.PHF")),
                   CrLf({"[PUMP CURVE]", "1 QH 1", "1 2 3 4 5", "2 QX 2", "1 2 3 4 5", "6 7 8 9 10"}));
    EXPECT_FALSE(ReadPhfFile());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Error in line 4 of data file NET.PHF:\r\n2 QX 2\r\nA curve of this type cannot be kept: QH or P is "
        "expected.");
    EXPECT_FALSE(PhfFileLoaded);
}

// Every reader's refusal names the file, the line and why it is refused.
TEST_F(ReaderRefusalTest, EveryRefusalNamesTheLineAndTheReason) {
    CopyNet();
    // The network has to be loaded before the cases run: the reliability case looks its link up
    // among the links of the model, and with none loaded it would prove nothing about an unknown
    // name.
    ASSERT_TRUE(Open()) << ui_.AllPrompts();
    AppObject().Files().PHFfile = "NET.PHF";
    AppObject().Files().STFfile = "NET.STF";
    AppObject().Files().BRKfile = "NET.BRK";
    struct Case {
        const char* file;
        std::vector<std::string> lines;
        // Each lambda drops the result of its reader, so all of them fit one signature; the check
        // rests on the message alone.
        std::function<void()> read;
        std::string message;
    };
    const Case cases[] = {
        {"NET.PHF",
         {"[PUMP CURVE]", "1 QH 3", "1 2 3 4 5"},
         [] { ReadPhfFile(); },
         "Error in line 3 of data file NET.PHF:\r\n1 2 3 4 5\r\n"
         "The file ends inside a curve: it has fewer rows than its head says."},
        {"NET.PHF",
         {"[PUMP CURVE]", "1 P 1", "1 2"},
         [] { ReadPhfFile(); },
         "Error in line 2 of data file NET.PHF:\r\n1 P 1\r\nA curve needs at least two rows."},
        {"NET.PHF",
         {"[PUMP CURVE]", "1 QH 100"},
         [] { ReadPhfFile(); },
         "Error in line 2 of data file NET.PHF:\r\n1 QH 100\r\nThe curve has more rows than the library can "
         "hold."},
        {"NET.STF",
         {"[CONTROLS]", "LINK P1 OPEN AT"},
         [] { OpenStfFile(); },
         "Error in line 2 of controls file NET.STF:\r\nLINK P1 OPEN AT\r\n"
         "The line does not have the number of words its section asks for."},
        {"NET.STF",
         {"[CONTROLS]", "LINK P1 OPEN AT TIME 1E12"},
         [] { OpenStfFile(); },
         "Error in line 2 of controls file NET.STF:\r\nLINK P1 OPEN AT TIME 1E12\r\n"
         "The time of the rule lies beyond what a rule can hold."},
        {"NET.BRK",
         {"[RELIABILITY]", "PIPE NOWHERE"},
         [] { OpenBrkFile(); },
         "Error in line 2 of supply sustainability file NET.BRK:\r\nPIPE NOWHERE\r\nThis link is not in the "
         "network."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ui_.Clear();
        WriteFileBytes(fs::path(PathOf(c.file)), CrLf(c.lines));
        c.read();
        // Only the first message is compared, so a reader may add further ones; the assertion
        // keeps the access to element 0 within the list.
        ASSERT_GE(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, c.message);
    }
    // The basic-data reader, with its choices.
    const std::string more = "\r\nWould you like to see next error messages?";
    // The diameter 1E-46 is above 0 as a Double but below the smallest Single, so it has to be
    // refused with the same text as a plain 0. In "11O" the last character is a letter. A pipe
    // line that ends after its diameter gets the reason for a word that is not a number, as the
    // words that should follow are absent.
    const std::pair<std::string, std::string> bas[] = {
        {"R1 high", "A word of the line is not a number."},
        {"P2 J1 J1 100 10 .1", "The line's start and end node are the same."},
        {"P2 J1 J2 0 10 .1",
         "The pipe diameter (mm) of the line lies outside what the calculation takes. Type a number above 0, "
         "up "
         "to 100000."},
        {"P2 J1 J2 1E-46 10 .1",
         "The pipe diameter (mm) of the line lies outside what the calculation takes. Type a number above 0, "
         "up "
         "to 100000."},
        {"P2 J1 J2 11O 10 .1", "A word of the line is not a number."},
        {"P2 J1 J2 100", "A word of the line is not a number."},
        {"R1 10 5 20 1E30",
         "The reservoir diameter (m) of the line lies outside what the calculation takes. "
         "Type a number above 0, up to 100000."},
    };
    for (const auto& [line, reason] : bas) {
        SCOPED_TRACE(line);
        // True when the line starts with R1: rfind with position 0 can match only at the start.
        const bool tank = line.rfind("R1", 0) == 0;
        WriteBas({"[CONSUMPTION]", "J1 0", "J2 0", "[TANKS]", tank ? line : "R1 10", "[PIPES]",
                  "P1 J1 J2 100 10 .1", tank ? "P2 J2 R1 100 10 .1" : line, "[END]"});
        ui_.Clear();
        ui_.msgBoxAnswers = {vbCancel};
        EXPECT_FALSE(Open());
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::string(tank ? "5" : "8") +
                                              " of basic data file NET.BAS:\r\n" + line + "\r\n" + reason +
                                              more);
    }
}

// Every number of every data line of the basic-data and coordinates files, written as a hand in
// a comma locale writes it ("12,5", "0,5", "100,5"), in a file that holds no other comma: the
// reader refuses that line with the decimal comma as its reason, naming the line.
TEST_F(ReaderRefusalTest, ADecimalCommaInAnyNumberOfAnyLineIsToldAsOne) {
    // The words of a line before its comment, as (start, length).
    auto words = [](const std::string& line) {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        // Without a comment find returns npos, and the minimum turns that into the length of the
        // line.
        const std::size_t end = std::min(line.find(';'), line.size());
        // The loop head has no step because both branches move i themselves: a blank by one, a
        // word to its end.
        for (std::size_t i = 0; i < end;) {
            if (line[i] == ' ') {
                ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < end && line[i] != ' ') ++i;
            spans.emplace_back(start, i - start);
        }
        return spans;
    };
    auto commaForm = [](std::string word) {
        // Words with other characters, such as the name J1, and words without a digit give an
        // empty string, which tells the caller to skip them.
        if (word.find_first_not_of("-0123456789.") != std::string::npos ||
            word.find_first_of("0123456789") == std::string::npos)
            return std::string();
        const std::size_t point = word.find('.');
        // A whole number has no point to replace, so it gets a fraction: 12 becomes "12,5".
        if (point == std::string::npos) return word + ",5";
        word[point] = ',';
        // A number written without its leading zero gets one, after the sign if there is one: .5
        // becomes "0,5" and -.5 becomes "-0,5".
        if (point == 0 || word[point - 1] == '-') word.insert(point, "0");
        return word;
    };
    // The leading line break makes sure that the reason is found at the start of a line of the
    // message.
    const std::string decimalComma = "\r\n" + ReasonText(kReasonDecimalComma);
    CopyNet();
    const std::vector<std::string> bas = SplitTextLines(FileBytes("NET.BAS"));
    const std::vector<std::string> xy = SplitTextLines(FileBytes("NET.XY"));
    int32_t tried = 0;
    for (const bool coordinates : {false, true}) {
        const std::vector<std::string>& lines = coordinates ? xy : bas;
        bool data = false;  // past the title (the basic-data file) or the coordinates head
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            if (line.find('[') != std::string::npos) {
                // Each section head switches the checking on or off for the lines up to the next
                // head. Title text is free, so a number with a comma in it is no error there.
                data = line.find("[TITLE]") == std::string::npos && line.find("[END]") == std::string::npos;
                continue;
            }
            if (!data) continue;
            for (const auto& [start, length] : words(line)) {
                const std::string word = line.substr(start, length);
                const std::string comma = commaForm(word);
                if (comma.empty()) continue;
                // Each try starts from the unchanged lines, so exactly one word of the file is
                // wrong and the line reported can only be that one.
                std::vector<std::string> changed = lines;
                changed[k] = line.substr(0, start) + comma + line.substr(start + length);
                SCOPED_TRACE((coordinates ? "NET.XY: " : "NET.BAS: ") + changed[k]);
                // All files are put back first; otherwise the last change to the basic-data file
                // would still be there when the coordinates file has its turn.
                CopyNet();
                WriteFileBytes(fs::path(PathOf(coordinates ? "NET.XY" : "NET.BAS")), CrLf(changed));
                ui_.Clear();
                ui_.msgBoxAnswers = {vbCancel};
                EXPECT_FALSE(Open());
                ++tried;
                // A missing message is recorded as a failure and the loop goes on, so one run
                // shows every word that slipped through; element 0 must not be read in that case.
                if (ui_.messages.empty()) {
                    ADD_FAILURE() << "read without a word";
                    continue;
                }
                const std::string& told = ui_.messages[0].prompt;
                // The index k counts from 0 and the messages count lines from 1.
                EXPECT_NE(told.find("Error in line " + std::to_string(k + 1) + " of "), std::string::npos)
                    << told;
                // The line as messages show it (a long one cut), then the reason.
                EXPECT_NE(told.find(":\r\n" + changed[k].substr(0, 40)), std::string::npos) << told;
                EXPECT_NE(told.find(decimalComma), std::string::npos) << told;
            }
        }
    }
    // Guards the test itself: if the fixture were empty or the sections were not recognised, the
    // loops would try nothing and pass.
    EXPECT_GT(tried, 40);
}

// ---------------------------------------------------------------------------------------
// Patterns and water-quality files

TEST_F(ReaderRefusalTest, NumberBeyondItsTypeOnTheFirstLineIsThatLinesError) {
    const std::string beyond = "A number of the line is beyond what its field can hold.";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"NET.PAT", ".1E385\r\n", "Error in line 1 of pattern file NET.PAT:\r\n.1E385\r\n" + beyond},
        {"NET.WQI", ".1E385 1\r\n",
         "Error in line 1 of water quality file NET.WQI:\r\n.1E385 1\r\n" + beyond},
        {"NET.WQI", "[QPATTERN]\r\n1 1\r\n70000 1\r\n",
         "Error in line 3 of water quality file NET.WQI:\r\n70000 1\r\n" + beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ui_.Clear();
        WriteFileBytes(fs::path(PathOf(c.name)), c.text);
        AppObject().Files().PATfile = "NET.PAT";
        AppObject().Files().WQIfile = "NET.WQI";
        // Both functions return true although the file was refused, so the result does not say
        // that the file was loaded; the flags checked next do.
        EXPECT_TRUE(std::string(c.name) == "NET.PAT" ? OpenPatFile() : OpenWqiFile());
        EXPECT_FALSE(PatFileLoaded || WqiFileLoaded);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, c.message);
    }
}

TEST_F(ReaderRefusalTest, FileOfAnotherKindIsRefusedAndKeptFromTheSave) {
    // The sample's patterns file named as the water-quality file.
    for (const char* name : {"NET.PRO", "NET.BAS", "NET.XY", "NET.PHF", "NET.CON"})
        CopyFixture(std::string("basic/") + name, name);
    CopyFixture("pat/net.pat", "NET.WQI");
    const std::string bytes = FileBytes("NET.WQI");
    // The name is added as a further line of the project file, which makes Open read the patterns
    // file through the water-quality reader.
    WriteFileBytes(fs::path(PathOf("NET.PRO")), FileBytes("NET.PRO") + "NET.WQI\r\n");
    ASSERT_TRUE(Open());
    EXPECT_FALSE(WqiFileLoaded);
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_EQ(ui_.messages[0].prompt.substr(0, 45), "Error in line 2 of water quality file NET.WQI");
    ASSERT_TRUE(SaveProject());
    // The file on disk is still the patterns file: since it was not loaded, the save did not
    // replace it with an empty water-quality file.
    EXPECT_EQ(FileBytes("NET.WQI"), bytes);
    // Reactions and quality-pattern numbers the writer would pass over are refused too.
    for (const char* line : {"[REACTIONS]\r\nOTHER 1 2", "[QPATTERN]\r\n1 1\r\n0 1"}) {
        ui_.Clear();
        // The text has no line end after its last line, so the faulty line must be read even
        // though the file simply stops there.
        WriteFileBytes(fs::path(PathOf("NET.WQI")), line);
        EXPECT_TRUE(OpenWqiFile());
        EXPECT_FALSE(WqiFileLoaded) << line;
        EXPECT_EQ(ui_.messages.size(), 1u) << line;
    }
}

TEST_F(ReaderRefusalTest, PatternEntriesTheWriterPassesOverAreRefused) {
    AppObject().Files().PATfile = "NET.PAT";
    // The sections differ in their lowest number: a pattern may be numbered 0, so only -2 is
    // refused there with its own text, while the other sections start at 1.
    const std::string belowOne = "The number at the start of the line must be 1 or more.";
    const std::string yearless = "A growth entry without years would be lost at the next save.";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"[PATTERNS]", "-2 1 1"}, "The number at the start of the line may not be below 0."},
        {{"[DAYFACTORS]", "0 1 1 1"}, belowOne},
        {{"[LEAKAGE]", "0 3"}, belowOne},
        {{"[CORRECTION]", "0 1.1 ; summer"}, belowOne},
        {{"[RELATIVE GROWTH]", "0 2000"}, belowOne},
        {{"[RELATIVE GROWTH]", "1 0 0", "1 5 5"}, yearless},
        {{"[RELATIVE GROWTH]", "1 1995 2005", "1 1 1", "2 0 ; no years"}, yearless},
        // A planning year or a percentage beyond the rows the growth grid and the engine
        // take.
        {{"[RELATIVE GROWTH]", "1 1899 2005"},
         "The planning year of a growth pattern of the line lies outside what the calculation takes. "
         "Type a whole number from 1900 to 3000."},
        {{"[RELATIVE GROWTH]", "1 1995 2005", "1 999 1"},
         "The growth percentage a year of the line lies outside what the calculation takes. "
         "Type a number from -100 to 25."}};
    for (const auto& [lines, reason] : cases) {
        SCOPED_TRACE(lines[1]);
        ui_.Clear();
        WriteFileBytes(fs::path(PathOf("NET.PAT")), CrLf(lines));
        EXPECT_TRUE(OpenPatFile());
        EXPECT_FALSE(PatFileLoaded);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::to_string(lines.size()) +
                                              " of pattern file NET.PAT:\r\n" + lines.back() + "\r\n" +
                                              reason);
    }
}

TEST_F(ReaderRefusalTest, AGrowthEntryLeftWithoutYearsBeforeAnotherSectionIsRefusedAtItsYearsLine) {
    AppObject().Files().PATfile = "NET.PAT";
    WriteFileBytes(fs::path(PathOf("NET.PAT")),
                   CrLf({"[RELATIVE GROWTH]", "3 0 0 ; kept by no save", "[LEAKAGE]", "1 3"}));
    EXPECT_TRUE(OpenPatFile());
    EXPECT_FALSE(PatFileLoaded);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 2 of pattern file NET.PAT:\r\n3 0 0 ; kept by no save\r\n"
              "A growth entry without years would be lost at the next save.");
}

TEST_F(ReaderRefusalTest, PatternTablesAreSizedByWhatTheFileHolds) {
    // Many short patterns and one long one: each slot holds its own values, so the file reads
    // whole (the product of both would be 18 million cells).
    std::string text = "[PATTERNS]\r\n";
    for (int n = 1; n <= 3000; ++n) text += std::to_string(n) + " 1\r\n";
    // Consecutive lines with the same number continue one pattern, so 60 lines of 100 values give
    // pattern 30000 its 6000 steps in a single slot, the 3001st.
    for (int line = 0; line < 60; ++line) {
        text += "30000";
        for (int i = 0; i < 100; ++i) text += " " + std::to_string(i % 7);
        text += "\r\n";
    }
    WriteFileBytes(fs::path(PathOf("NET.PAT")), text);
    AppObject().Files().PATfile = "NET.PAT";
    EXPECT_TRUE(OpenPatFile());
    EXPECT_TRUE(PatFileLoaded) << ui_.AllPrompts();
    EXPECT_EQ(HourPatternCount, 3001);
    // The upper bound of the second dimension is that of the longest pattern, while the storage of
    // each row follows its own pattern, as the row sizes below show.
    EXPECT_EQ(HourPatternValues.UBound(2), 6000);
    EXPECT_EQ(HourPatternValues.RowSize(1), 2u);  // step 0 and its one value
    EXPECT_EQ(HourPatternValues.RowSize(3001), 6001u);
    EXPECT_EQ(HourPatternLengths(3001), 6000);
    // Step 6000 is the last value of the last line, written with i = 99, so it is 99 % 7 = 1.
    EXPECT_FLOAT_EQ(HourPatternValues(3001, 6000), 99 % 7);
    EXPECT_FLOAT_EQ(HourPatternValues(1, 6000), 0);  // beyond its pattern: nothing held
    // A pattern numbered 0 at the start has its slot as one later in the file has.
    ui_.Clear();
    WriteFileBytes(fs::path(PathOf("NET.PAT")), "[PATTERNS]\r\n0 1 2 3\r\n2 4\r\n3 5\r\n");
    EXPECT_TRUE(OpenPatFile());
    EXPECT_TRUE(PatFileLoaded) << ui_.AllPrompts();
    EXPECT_EQ(HourPatternValues.UBound(2), 3);
    // Slots follow the order in the file and not the pattern numbers: slot 1 holds number 0 with
    // its three values and slot 3 holds number 3 with one.
    EXPECT_EQ(HourPatternNumbers(1), 0);
    EXPECT_EQ(HourPatternLengths(1), 3);
    EXPECT_EQ(HourPatternNumbers(3), 3);
    EXPECT_EQ(HourPatternLengths(3), 1);
    // More patterns than the slots can number is refused, saying so.
    ui_.Clear();
    text = "[PATTERNS]\r\n";
    // The numbers alternate between 1 and 2, so no line continues the one before it and each opens
    // a new slot. The loop writes 32768 lines; the last, n = 32767, is "2 1" on line n + 2 = 32769
    // and needs one slot more than the 32767 allowed.
    for (int n = 0; n <= 32767; ++n) text += std::to_string(n % 2 + 1) + " 1\r\n";
    WriteFileBytes(fs::path(PathOf("NET.PAT")), text);
    EXPECT_TRUE(OpenPatFile());
    EXPECT_FALSE(PatFileLoaded);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 32769 of pattern file NET.PAT:\r\n2 1\r\n"
              "More patterns than the tables can hold (at most 32767).");
}

// ---------------------------------------------------------------------------------------
// Reading the lines of any section file

TEST_F(ReaderRefusalTest, ByteOrderMarkIsNotPartOfTheFirstLine) {
    // The three bytes are the UTF-8 byte-order mark. Left in place they would stand before the
    // bracket, and the first line would no longer equal "[TITLE]".
    WriteFileBytes(fs::path(PathOf("A.TXT")), "\xEF\xBB\xBF[TITLE]\r\nx\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadSectionLines(PathOf("A.TXT"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"[TITLE]", "x"}));
}

TEST_F(ReaderRefusalTest, ByteOrderMarkKeepsTheProjectTitle) {
    CopyNet();
    WriteFileBytes(fs::path(PathOf("NET.PRO")), "\xEF\xBB\xBF" + FileBytes("NET.PRO"));
    AppObject().Files().PROfile = "NET.PRO";
    OpenProFile();
    ASSERT_TRUE(ProFileLoaded);
    EXPECT_EQ(ProjectTitle.Trimmed(), "Fixture network");
    // The names after the title must keep their places too: the mark may not shift which line is
    // taken for the basic-data file.
    EXPECT_EQ(AppObject().Files().BASfile, "NET.BAS");
}

TEST_F(ReaderRefusalTest, OnlyRegularFilesAreRead) {
    // No process writes to this FIFO, so a reader that opened it in the usual way would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(PathOf("FIFO.PAT").c_str(), 0600), 0);
    std::vector<std::string> lines;
    int32_t err = 0;
    // A FIFO would block the open for ever; a device would never end.
    EXPECT_FALSE(ReadSectionLines(PathOf("FIFO.PAT"), lines, &err));
    EXPECT_EQ(err, kErrBadFileMode);
    EXPECT_FALSE(ReadSectionLines("/dev/zero", lines, &err));
    EXPECT_EQ(err, kErrBadFileMode);
    // A link is judged by what it points to, so a harmless-looking name does not get a device
    // read.
    fs::create_symlink("/dev/zero", PathOf("ZERO.PAT"));
    EXPECT_FALSE(ReadSectionLines(PathOf("ZERO.PAT"), lines, &err));
    EXPECT_EQ(err, kErrBadFileMode);
    EXPECT_EQ(ErrorDescription(err), "Bad file mode");
}

TEST_F(ReaderRefusalTest, OverlongLinesAreRefusedAndCutInMessages) {
    // One character above the limit, the shortest line that must be refused.
    const std::string longLine(kMaxSectionLineLength + 1, 'x');
    WriteFileBytes(fs::path(PathOf("LONG.PAT")), "[TIMES]\r\n" + longLine + "\r\n");
    std::vector<std::string> lines;
    int32_t err = 0;
    EXPECT_FALSE(ReadSectionLines(PathOf("LONG.PAT"), lines, &err));
    EXPECT_EQ(err, kErrBadRecordLength);
    // The head [TIMES] is within the limit but is not handed out either: on failure the caller
    // gets no lines at all.
    EXPECT_TRUE(lines.empty());
    // Dropping one character brings the line to exactly the limit, which is still accepted.
    WriteFileBytes(fs::path(PathOf("LONG.PAT")), "[TIMES]\r\n" + longLine.substr(1) + "\r\n");
    EXPECT_TRUE(ReadSectionLines(PathOf("LONG.PAT"), lines, &err));
    const std::string text = LineErrorText(2, 1662, "LONG.PAT", lines[1]);
    // The line quoted as every text from outside is: its first 80 characters, then "…".
    EXPECT_EQ(text, "Error in line 2 of pattern file LONG.PAT:\r\n" + std::string(kShownChars, 'x') + "\x85");
}

// Names and words of the files quoted by the open's messages keep to the bound every text
// from outside keeps to: a project file naming a basic-data file, a coordinates file or
// another file by a name of 300 characters; a section head of 300 out of its order.
TEST_F(ReaderRefusalTest, LongNamesAndWordsAreQuotedWithinTheBound) {
    const std::string longName = std::string(300, 'A');
    // One character more than a message may quote. If this run of letters turns up in a message,
    // the name was not cut.
    const std::string over(kShownChars + 1, 'A');
    // The first four cases each put the long name into a different place of the project file, the
    // last of them with the ending .TXT; the fifth puts it into a section head of the basic-data
    // file.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"NET.PRO", {";Fixture", longName + ".BAS", "NET.XY"}},
        {"NET.PRO", {";Fixture", "NET.BAS", longName + ".XY"}},
        {"NET.PRO", {";Fixture", "NET.BAS", "NET.XY", longName + ".PAT"}},
        {"NET.PRO", {";Fixture", "NET.BAS", "NET.XY", longName + ".TXT"}},
        {"NET.BAS",
         {"[CONSUMPTION]", "J1 0", "J2 0", "[PIPES]", "P1 J1 J2 100 10 .1", "[CONSUMPTION" + longName + "]",
          "J3 0", "[END]"}},
    };
    for (const auto& [file, lines] : cases) {
        SCOPED_TRACE(lines.back());
        CopyNet();
        WriteFileBytes(fs::path(Dir()) / file, CrLf(lines));
        ui_.Clear();
        // Ten answers of No are laid in, so that Open can ask several questions in a row without
        // running out of answers.
        ui_.msgBoxAnswers.assign(10, vbNo);
        // The result is not checked, as the cases are only about what the messages quote.
        Open();
        bool quoted = false;
        for (const auto& m : ui_.messages) {
            EXPECT_EQ(m.prompt.find(over), std::string::npos) << m.prompt;
            // The absence of the long run alone would also hold if the name were not mentioned at
            // all. A letter followed directly by the ellipsis proves that it was quoted and cut.
            quoted = quoted || m.prompt.find("A\x85") != std::string::npos;  // cut at the bound
        }
        EXPECT_TRUE(quoted) << ui_.AllPrompts();
    }
}

// ---------------------------------------------------------------------------------------
// Ini files

TEST_F(ReaderRefusalTest, IniLastLineEndedByALoneCarriageReturn) {
    const std::string path = PathOf("P.INI");
    WriteFileBytes(fs::path(path), "[Map]\r\nStart=0\r\nStop=24\r");
    // The carriage return at the end of the file counts as a line end and must not become part of
    // the value.
    EXPECT_EQ(profile::GetString(path, "Map", "Stop", "?"), "24");
    // The new key goes after a line that lacks its line feed. The writer has to complete that line
    // end first, or Scale=1 would follow a bare carriage return.
    ASSERT_TRUE(profile::WriteString(path, "Map", "Scale", "1"));
    EXPECT_EQ(profile::GetString(path, "Map", "Stop", "?"), "24");
    EXPECT_EQ(profile::GetString(path, "Map", "Scale", "?"), "1");
    // The lone carriage return has become one full line end, neither kept as it was nor doubled,
    // and the lines before it are unchanged.
    EXPECT_EQ(FileBytes("P.INI"), "[Map]\r\nStart=0\r\nStop=24\r\nScale=1\r\n");
}

}  // namespace
}  // namespace pelmo::test
