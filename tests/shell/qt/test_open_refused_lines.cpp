// What the readers make of a project's files, the way a user meets it: File > Open through the
// file dialog and the project dialog, the messages the open shows, then File > Save and the
// files on disk. A file or line the readers refuse is told of in a message box that names the
// file and the line and says why; nothing is dropped without a word, and every number comes
// back from the save as it was read.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editors/qt/editor_window_test.h"
#include "files/file_numbers.h"
#include "files/project.h"
#include "files/section_io.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_form.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

class OpenRefusedLinesTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CurrentUserName = "BEN";
        CopySample("refused");
    }
    // The sample's file with `from` replaced by `to` where it first stands.
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = ReadFileBytes(dir_ / file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteFileBytes(dir_ / file, text);
    }
    // Opens the menu as a user does (its state is applied then) and chooses the item.
    void Choose(const char* menu, const std::string& name) {
        emit main_->Menu(menu)->aboutToShow();
        QAction* item = main_->Item(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isEnabled()) << name;
        item->trigger();
    }
    // The program started without a project; File > Open of the sample through the file dialog
    // and the project dialog, the message boxes of the open answered in turn (and kept in
    // messages_).
    void OpenThroughMenu(std::initializer_list<int32_t> answers = {}) {
        main_ = ::pelmo::StartWorkbench("");
        ASSERT_TRUE(main_);
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        test::AnswerProjectDialogOpen();
        for (int32_t answer : answers) ExpectMessage(answer);
        Choose("mnuFile", "mnuFileOpen");
        EXPECT_EQ(ModalScript::Pending(), 0) << Shown();
    }
    // File > Save of a changed project.
    void Save() {
        ProjectModified = true;
        Choose("mnuFile", "mnuFileSave");
        EXPECT_FALSE(ProjectModified);
    }
    std::string Shown() const {
        std::string all;
        for (const std::string& m : messages_) all += m + "\n---\n";
        return all;
    }
    std::string File(const std::string& name) const { return ReadFileBytes(dir_ / name); }
    static bool Holds(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    // A message as the box shows it: its lines end in LF.
    static std::string Lf(std::string text) {
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at, 1);
        return text;
    }
    // The number of the line that begins where `part` first stands in the file.
    int LineOf(const std::string& file, const std::string& part) const {
        const std::string text = File(file);
        const size_t at = text.find(part);
        EXPECT_NE(at, std::string::npos) << part;
        return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
    }
};

// An unknown section of the basic-data file is told of, its lines passed over, and the
// valves after it read and saved.
TEST_F(OpenRefusedLinesTest, UnknownBasicDataSectionIsToldOfAndTheValvesAfterItAreKept) {
    Replace("TOWN.BAS", "[VALVES]", "[REMARKS]\r\nbuilt in 1990\r\n\r\n[VALVES]");
    OpenThroughMenu({vbYes});
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              Lf("Error in line " + std::to_string(LineOf("TOWN.BAS", "[REMARKS]")) +
                 " of basic data file TOWN.BAS:\r\n[REMARKS]\r\nUnknown section: its lines are not "
                 "read.\r\nWould you like to see next error messages?"));
    EXPECT_GT(FindLinkIndex("PRV1"), 0);
    Save();
    EXPECT_TRUE(
        Holds(File("TOWN.BAS"), "PRV1             J25              J26               110     PRV  25"));
}

// Link lines whose names are beyond the 16 characters of the name fields are told of with
// their line and left out; the rest of the file is read, the network is whole (each valve
// is its link's own). A save keeps the file as it is while the network is as read; changed,
// the save names the lines it would leave out before it replaces the file.
TEST_F(OpenRefusedLinesTest, LinkNamesBeyondTheirFieldAreToldOfAndLeftOut) {
    const std::string pipe = "P43_TO_THE_DAIRIES J26 J27 110     100     .1      ; new";
    const std::string valve = "PRV2_TO_THE_DAIRY J26 J27 110 PRV 25 0 ; second";
    Replace("TOWN.BAS", "; no return from the dairy\r\n", "; no return from the dairy\r\n" + pipe + "\r\n");
    Replace("TOWN.BAS", "; to the lower district\r\n", "; to the lower district\r\n" + valve + "\r\n");
    OpenThroughMenu({vbYes, vbYes});
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_EQ(messages_.size(), 2u) << Shown();
    const std::string why =
        "\r\nA name of the line is longer than the 16 characters its field holds.\r\nWould you like "
        "to see next error messages?";
    EXPECT_EQ(messages_[0], Lf("Error in line " + std::to_string(LineOf("TOWN.BAS", pipe)) +
                               " of basic data file TOWN.BAS:\r\n" + pipe + why));
    EXPECT_EQ(messages_[1], Lf("Error in line " + std::to_string(LineOf("TOWN.BAS", valve)) +
                               " of basic data file TOWN.BAS:\r\n" + valve + why));
    EXPECT_EQ(FindLinkIndex("P43_TO_THE_DAIRIES"), 0);
    EXPECT_EQ(FindLinkIndex("PRV2_TO_THE_DAIRY"), 0);
    EXPECT_EQ(FindLinkIndex("PRV2_TO_THE_DAI"), 0);
    EXPECT_GT(FindLinkIndex("P42"), 0);
    EXPECT_EQ(ValveCount, 1);
    EXPECT_EQ(Valves(1).ValveName.Trimmed(), "PRV1");
    EXPECT_EQ(CheckModelConsistency(), std::vector<std::string>{});
    const int32_t links = LinkCount;
    const std::string read = File("TOWN.BAS");
    const int pipeLine = LineOf("TOWN.BAS", pipe), valveLine = LineOf("TOWN.BAS", valve);
    messages_.clear();
    ExpectMessage(vbOK);
    Save();
    ASSERT_EQ(messages_.size(), 1u) << Shown();
    // Each with the reason the open gave for keeping it.
    EXPECT_TRUE(Holds(messages_[0], "are kept as they are on disk:\n   TOWN.BAS: line ")) << Shown();
    EXPECT_TRUE(Holds(messages_[0], "\n   TOWN.XY: it holds the places of the network")) << Shown();
    EXPECT_EQ(File("TOWN.BAS"), read);
    messages_.clear();
    TitleLines(3) = "changed";
    ExpectMessage(vbYes);
    Save();
    ASSERT_EQ(messages_.size(), 1u) << Shown();
    EXPECT_TRUE(Holds(messages_[0], "TOWN.BAS: line " + std::to_string(pipeLine) +
                                        ": the line is left out; line " + std::to_string(valveLine) +
                                        ": the line is left out"))
        << Shown();
    const std::string bas = File("TOWN.BAS");
    EXPECT_FALSE(Holds(bas, "_TO_THE_DAI")) << bas;
    EXPECT_TRUE(Holds(bas, "PRV1             J25              J26               110     PRV  25"));
    main_.reset();
    messages_.clear();
    OpenThroughMenu();
    EXPECT_TRUE(messages_.empty()) << Shown();
    EXPECT_EQ(LinkCount, links);
    EXPECT_EQ(CheckModelConsistency(), std::vector<std::string>{});
}

// The polylines' points are optional, as the other optional files are: a polylines file that
// is a link leading nowhere, a link to itself, a folder or a device is named with why, the
// project opens through File > Open, and a save leaves the file as it is.
TEST_F(OpenRefusedLinesTest, APolylinesFileThatCannotBeReadIsToldAndTheProjectOpens) {
    const std::pair<int, const char*> cases[] = {
        {0, "a symbolic link to nowhere.pxy, which is not there"},
        {1, "a symbolic link to TOWN.PXY, which leads round through links back to itself"},
        {2, "TOWN.PXY is not a regular file (it is a folder, a device or a pipe)."},
    };
    for (const auto& [kind, why] : cases) {
        SCOPED_TRACE(why);
        CopySample("pxy");
        const fs::path pxy = dir_ / "TOWN.PXY";
        fs::remove(pxy);
        if (kind == 0) fs::create_symlink("nowhere.pxy", pxy);
        if (kind == 1) fs::create_symlink("TOWN.PXY", pxy);
        if (kind == 2) fs::create_directory(pxy);
        main_.reset();
        messages_.clear();
        OpenThroughMenu({vbOK});
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_EQ(messages_.size(), 1u) << Shown();
        EXPECT_EQ(messages_[0], Lf("The file cannot be read: TOWN.PXY\r\n" + std::string(why) +
                                   "\r\nIt was not read; a save leaves it as it is."));
        EXPECT_EQ(NodeCount, 29);
        ExpectMessage(vbOK);
        Save();
        EXPECT_EQ(fs::is_directory(fs::symlink_status(pxy)), kind == 2);
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(pxy)), kind != 2);
    }
}

// Controls-file [INITIAL] lines naming a link the network lacks are told of and kept.
TEST_F(OpenRefusedLinesTest, InitialLinesOfUnknownLinksAreToldOfAndSavedBack) {
    Replace("TOWN.STF", "P23  CLOSED ", "P23  CLOSED \r\nGONE  CLOSED ; a pipe taken out");
    OpenThroughMenu({vbOK});
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              Lf("Lines of the controls file name links or nodes that are not in the network; they are kept "
                 "as they stand:\r\nTOWN.STF:\r\nLine 12: GONE  CLOSED ; a pipe taken out"));
    Save();
    EXPECT_TRUE(Holds(File("TOWN.STF"), "P23  CLOSED \r\nGONE  CLOSED ; a pipe taken out\r\n"));
}

// A patterns file of many short patterns and one of a year (some 220 KB): sized as patterns
// times the longest it was refused at line 4693; read whole, it is saved with every pattern.
TEST_F(OpenRefusedLinesTest, ALargePatternsFileReadsWholeAndIsSavedWithEveryPattern) {
    const char* values[] = {" .85", " 1.1", " 1.25", " .7", " 1", " .95", " 1.05"};
    std::string patterns;
    int v = 0;
    auto line = [&](int number, int count, bool last) {
        std::string text = ZeroFilledText(number, 3) + "   ";
        for (int i = 0; i < count; ++i) text += std::string(values[v++ % 7]) + " ";
        if (last) text += " ; ";
        patterns += text + "\r\n";
    };
    for (int n = 1; n <= 3984; ++n) line(n, 6, true);
    for (int step = 0; step < 8760; step += 6) line(3985, 6, step + 6 >= 8760);
    const std::string rule = ";" + std::string(72, '=');
    const std::string text =
        ";file with patterns and day multipliers\r\n[TIMES]\r\nPATTERN TIMESTEP  1 HOURS ; "
        "hourly\r\n\r\n[PATTERNS]\r\n; default : 1.0\r\n" +
        rule + "\r\n; nr.         multipliers\r\n" + rule + "\r\n" + patterns + "\r\n[END]\r\n";
    ASSERT_GT(text.size(), 170000u);
    ASSERT_EQ(SplitTextLines(text)[4692].substr(0, 5), "3985 ");  // line 4693: the year's 700th
    WriteFileBytes(dir_ / "TOWN.PAT", text);
    OpenThroughMenu();
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(messages_.empty()) << Shown();
    EXPECT_TRUE(PatFileLoaded);
    EXPECT_EQ(HourPatternCount, 3985);
    EXPECT_EQ(HourPatternLengths(3985), 8760);
    Save();
    EXPECT_TRUE(Holds(File("TOWN.PAT"), patterns));
}

// A patterns, water-quality, reliability or polylines file that holds a zero byte or a line
// longer than the readers take is told of in a message box naming the file, the line and why,
// and the save leaves it as it is.
TEST_F(OpenRefusedLinesTest, AFileWithAZeroByteOrALineTooLongIsToldOfAndKept) {
    struct Case {
        const char* file;
        std::string after, insert;
        std::string message;  // after "Error in line N "
    };
    const std::string nul(1, '\0');
    const std::string wide = "; " + std::string(40000, '-');
    const Case cases[] = {
        {"TOWN.PAT", "[TIMES]\r\n", "; a" + nul + "b\r\n",
         "of pattern file TOWN.PAT:\r\n; a b\r\nThe line holds a zero byte."},
        {"TOWN.WQI", "[QOPTIONS]\r\n", wide + "\r\n",
         "of water quality file TOWN.WQI:\r\n; " + std::string(78, '-') +
             "\x85\r\nThe line is longer than 32768 characters."},
        {"TOWN.BRK", "PIPE  P01\r\n", "PIPE  P41" + nul + "\r\n",
         "of supply sustainability file TOWN.BRK:\r\nPIPE  P41 \r\nThe line holds a zero byte."},
        {"TOWN.CON", "[LINE]\r\n", wide + "\r\n",
         "of polylines file TOWN.CON:\r\n; " + std::string(78, '-') +
             "\x85\r\nThe line is longer than 32768 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CopySample(c.file);
        Replace(c.file, c.after, c.after + c.insert);
        const std::string bytes = File(c.file);
        const int line = LineOf(c.file, c.after) + int(std::count(c.after.begin(), c.after.end(), '\n'));
        messages_.clear();
        OpenThroughMenu({vbOK});
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_EQ(messages_.size(), 1u) << Shown();
        EXPECT_EQ(messages_[0], Lf("Error in line " + std::to_string(line) + " " + c.message));
        Save();
        EXPECT_EQ(File(c.file), bytes);
        main_.reset();
    }
}

// Numbers with more digits than the writers' usual forms come back from a plain save as
// they were read: a pump curve's coefficients, a flow, a multiplier.
TEST_F(OpenRefusedLinesTest, APlainSaveKeepsEveryDigitThatMatters) {
    // Digits the library's masks and seven significant digits would lose.
    Replace("TOWN.PHF",
            "            0.00              150.00              -0.002               0              60",
            "            0.00             150.125      -0.00000012345     -0.00536798     45.12345678");
    Replace("TOWN.PAT", "001    .5 ", "001    1.2345678 ");
    Replace("TOWN.BAS", "J01  1 ; \r\n .5 ", "J01  1 ; \r\n .1234567890 ");
    OpenThroughMenu();
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(messages_.empty()) << Shown();
    const float flow = PumpCurves(1).Column2[0], a = PumpCurves(1).Column3[0], b = PumpCurves(1).Column4[0],
                c = PumpCurves(1).Column5[0];
    const float multiplier = HourPatternValues(1, 1), demand = NodeDemands(1, 1).AvgDemand;
    Save();
    const std::string phf = File("TOWN.PHF");
    EXPECT_TRUE(Holds(
        phf, "            0.00             150.125      -0.00000012345     -0.00536798       45.123455"))
        << phf;
    EXPECT_TRUE(Holds(File("TOWN.PAT"), "001    1.2345678 "));
    EXPECT_TRUE(Holds(File("TOWN.BAS"), "J01  1 ; \r\n .12345679 "));
    // Read again, every value is the one read first.
    main_.reset();
    messages_.clear();
    OpenThroughMenu();
    EXPECT_EQ(PumpCurves(1).Column2[0], flow);
    EXPECT_EQ(PumpCurves(1).Column3[0], a);
    EXPECT_EQ(PumpCurves(1).Column4[0], b);
    EXPECT_EQ(PumpCurves(1).Column5[0], c);
    EXPECT_EQ(HourPatternValues(1, 1), multiplier);
    EXPECT_EQ(NodeDemands(1, 1).AvgDemand, demand);
}

// A node named twice is told of at its line; a save keeps the file while the network is as
// read, and once it is changed writes each node once, at its own place. Two places for
// one name in the coordinates file, or a ground level no calculation can hold, stop the open
// at that line.
TEST_F(OpenRefusedLinesTest, DuplicateNodesAndLevelsBeyondReasonAreToldOf) {
    Replace("TOWN.BAS", "J03  1 ;", "J02  0 ; again\r\nJ03  1 ;");
    Replace("TOWN.XY", "J03 ", "J02              1100            2000            12.5\r\nJ03 ");
    OpenThroughMenu({vbYes});
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_EQ(messages_.size(), 1u) << Shown();
    EXPECT_EQ(messages_[0],
              Lf("Error in line " + std::to_string(LineOf("TOWN.BAS", "J02  0 ; again")) +
                 " of basic data file TOWN.BAS:\r\nJ02  0 ; again\r\nNode J02 is in the basic data "
                 "file already: this one is not read.\r\nWould you like to see next error messages?"));
    const std::string read = File("TOWN.BAS"), xyRead = File("TOWN.XY");
    ExpectMessage(vbOK);
    Save();
    EXPECT_EQ(File("TOWN.BAS"), read);
    TitleLines(3) = "changed";
    ExpectMessage(vbYes);
    Save();
    const std::string bas = File("TOWN.BAS"), xy = File("TOWN.XY");
    EXPECT_FALSE(Holds(bas, "again"));
    EXPECT_EQ(bas.find("\nJ02 "), bas.rfind("\nJ02 "));
    // The coordinates, unchanged, stay as read (the same place twice reads as one).
    EXPECT_EQ(xy, xyRead);
    EXPECT_TRUE(Holds(xy, "J02              1100            2000            12.5"));

    struct Case {
        std::string line;
        std::string reason;
    };
    const Case cases[] = {
        {"J02              5000            5000            12.5",
         "This node name is on an earlier line too, with other values."},
        {"J09              1300            2100            1E308",
         "The ground level (m) of the line lies outside what the calculation takes. Type a number from "
         "-100000 to 100000."},
        {"J09              1300            2100            3.4E38",
         "The ground level (m) of the line lies outside what the calculation takes. Type a number from "
         "-100000 to 100000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CopySample("levels");
        Replace("TOWN.XY", "J10 ", c.line + "\r\nJ10 ");
        main_.reset();
        messages_.clear();
        OpenThroughMenu({vbOK});
        EXPECT_EQ(AppObject().Status, 0);
        ASSERT_EQ(messages_.size(), 1u) << Shown();
        EXPECT_EQ(messages_[0],
                  Lf("Error in line 14 of coordinates file TOWN.XY:\r\n" + c.line + "\r\n" + c.reason));
    }
}

// Values the windows refuse are refused at the open too, with the file, the line and why: a
// multiplier, a pump curve's flow, a rule's condition and a polyline's point no window would
// take. The project opens without the file's data, and the save leaves the file as it is.
TEST_F(OpenRefusedLinesTest, ValuesTheWindowsRefuseAreRefusedAtTheOpenWithFileLineAndWhy) {
    const std::string beyond = "A number of the line is beyond what its field can hold.";
    struct Case {
        const char* file;
        std::string from, to, what, why;
    } cases[] = {
        {"TOWN.PAT", "001    .5 ", "001    3.4E+38 ", "pattern file",
         "The value of a pattern of the line lies outside what the calculation takes. Type a number from "
         "-1E+10 to 1E+10."},
        {"TOWN.PHF", "            0.00              150.00 ", "            0.00              3.4E+38 ",
         "data file",
         "The value of a curve of the line lies outside what the calculation takes. Type a number from "
         "-1000000 to 1000000."},
        {"TOWN.STF", "LINK PUMP1 OPEN IF NODE TOWER BELOW  1.5", "LINK PUMP1 OPEN IF NODE TOWER BELOW 1e400",
         "controls file", beyond},
        {"TOWN.CON", " 1250  2250", " 1250  -1e400", "polylines file", beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CopySample(c.file);
        Replace(c.file, c.from, c.to);
        const std::string bytes = File(c.file);
        const int line = LineOf(c.file, c.to);
        const std::string text = File(c.file).substr(File(c.file).find(c.to));
        const std::string whole = text.substr(0, text.find("\r\n"));
        // A message quotes the first 80 characters of the line, "…" (Windows-1252) after them.
        const std::string shown = whole.size() > 80 ? whole.substr(0, 80) + "\x85" : whole;
        messages_.clear();
        OpenThroughMenu({vbOK});
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_EQ(messages_.size(), 1u) << Shown();
        EXPECT_EQ(messages_[0], Lf("Error in line " + std::to_string(line) + " of " + c.what + " " + c.file +
                                   ":\r\n" + shown + "\r\n" + c.why));
        Save();
        EXPECT_EQ(File(c.file), bytes);
        main_.reset();
    }
}

// A pattern number written with leading zeros is the pattern it reads as: the dairy keeps
// pattern 2 through a save and a reopen; one no pattern field holds (1E-46, which a Single
// keeps as 0) is refused at the open with its line.
TEST_F(OpenRefusedLinesTest, APatternNumberKeepsItsNumberOrIsRefused) {
    Replace("TOWN.BAS", " 3.5            2    0 ", " 3.5            0002 0 ");
    OpenThroughMenu();
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(messages_.empty()) << Shown();
    const int32_t dairy = FindNodeIndex("J27");
    ASSERT_GT(dairy, 0);
    EXPECT_EQ(NodeDemands(2, dairy).HourPattern.Trimmed(), "2");
    Save();
    EXPECT_TRUE(Holds(File("TOWN.BAS"),
                      "J27  2 ; dairy\r\n .8             1    0    0    0    0  \r\n"
                      " 3.5            2    0    0    0    0  \r\n"))
        << File("TOWN.BAS");
    main_.reset();
    OpenThroughMenu();
    EXPECT_TRUE(messages_.empty()) << Shown();
    EXPECT_EQ(NodeDemands(2, FindNodeIndex("J27")).HourPattern.Trimmed(), "2");

    main_.reset();
    CopySample("tiny");
    Replace("TOWN.BAS", " 3.5            2    0 ", " 3.5            1E-46 0 ");
    OpenThroughMenu({vbCancel});
    EXPECT_EQ(AppObject().Status, 0);
    ASSERT_EQ(messages_.size(), 1u) << Shown();
    EXPECT_EQ(messages_[0],
              Lf("Error in line 60 of basic data file TOWN.BAS:\r\n 3.5            1E-46 0    0 "
                 "   0    0  \r\nThe pattern number of the line lies outside what the "
                 "calculation takes. Type a whole number from 0 to 999.\r\nWould you like to "
                 "see next error messages?"));
}

}  // namespace
}  // namespace pelmo::test
