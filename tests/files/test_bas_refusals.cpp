// The basic-data reader refuses what it cannot hold, says where, and never leaves a model that
// the next save would change: sections out of order or unknown, names read twice, numbers
// beyond their type, a network read in part; and the names a pasted model text cannot keep.
#include <gtest/gtest.h>

#include "files/bas_file.h"
#include "files/model_text.h"
#include "files/project.h"
#include "files/reader_refusal_test.h"
#include "model/conversions.h"
#include "model/name_index.h"

namespace pelmo::test {
namespace {

// ---------------------------------------------------------------------------------------
// Basic-data file

TEST_F(ReaderRefusalTest, LinksBeforeThePipeSectionMatchThisFilesNodes) {
    CopyNet();
    ASSERT_TRUE(Open()) << ui_.AllPrompts();
    // The next file names the same nodes in another order and has pumps but no pipes: the
    // previous project's index must not place the pump's ends.
    WriteBas({"[CONSUMPTION]", "J2 0", "J1 0", "[PUMPS]", "PU1 J1 J2 12", "[END]"});
    ui_.Clear();
    ResetModelState();
    AppObject().Files().BASfile = "NET.BAS";
    AppObject().Files().XYfile = "NET.XY";
    EXPECT_EQ(ReadBasFile("NET.BAS"), kBasReadOk) << ui_.AllPrompts();
    ASSERT_EQ(LinkCount, 1);
    EXPECT_EQ(LinkNode1(1), 2);
    EXPECT_EQ(LinkNode2(1), 1);
    ExpectConsistent();
}

// The consumption messages name the node of the last line of two words: a name the split
// rewrites (a point decimal under the comma symbol) as well as one kept as written.
TEST_F(ReaderRefusalTest, ConsumptionMessagesNameTheLastNodeOfTwoWords) {
    ScopedRegional comma(CommaSymbols());
    LineWords words;
    words.Split("1.50 0");
    const std::string rewritten(words.Text(1));
    WriteBas({"[CONSUMPTION]", "1.50 0", "2.50 0 x", "J2 1", " 1 0", "[END]"});
    ui_.msgBoxAnswers = {vbYes, vbYes, vbYes, vbYes, vbYes};
    Open();
    ASSERT_GE(ui_.messages.size(), 3u) << ui_.AllPrompts();
    // A line of three words that names no node is a demand line beyond the count: told once.
    EXPECT_EQ(ui_.messages[1].prompt, "Error in line 3 of basic data file NET.BAS:\r\n2.50 0 x\r\n" +
                                          Str(901) + rewritten + ".\r\n" + Str(902) + "\r\n" + Str(185));
    const std::string shortLine =
        "Error in line 5 of basic data file NET.BAS:\r\n 1 0\r\n" + Str(903) + "J2.\r\n";
    EXPECT_EQ(ui_.messages[2].prompt.substr(0, shortLine.size()), shortLine);
}

TEST_F(ReaderRefusalTest, SectionOutOfOrderIsRefusedNamingFileAndSection) {
    struct Case {
        std::vector<std::string> lines;
        std::string section;
        int32_t line;
    };
    const Case cases[] = {
        {{"[TANKS]", "R1 50", "T1 2 1 5 10 0", "[CONSUMPTION]", "J1 0", "[PIPES]", "P1 R1 T1 100 10 .1",
          "[END]"},
         "[CONSUMPTION]",
         4},
        {{"[CONSUMPTION]", "J1 0", "J2 0", "[VALVES]", "V1 J1 J2 100 PRV 30 0", "[PUMPS]", "PU1 J1 J2 12",
          "[END]"},
         "[PUMPS]",
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        WriteBas(c.lines);
        ui_.Clear();
        ui_.msgBoxAnswers = {vbCancel};
        EXPECT_FALSE(Open());
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line " + std::to_string(c.line) + " of basic data file NET.BAS:\r\n" + c.section +
                      "\r\nSection " + c.section +
                      " is out of order in basic data file NET.BAS.\r\nThe sections must come in this order: "
                      "[CONSUMPTION], [TANKS], [PIPES], [PUMPS], [HYDRANTS], [VALVES].\r\nWould you like to "
                      "see next error messages?");
        EXPECT_EQ(AppObject().Status, 0);
        // Going on passes over the section and logs it; the blocks stay whole.
        ui_.Clear();
        ui_.msgBoxAnswers = {vbYes};
        EXPECT_TRUE(Open()) << ui_.AllPrompts();
        EXPECT_TRUE(InputErrorsLogged);
        ExpectConsistent();
    }
}

// A head of no known kind is the line's error, and reading goes on with the next known head:
// it never ends the data unseen.
TEST_F(ReaderRefusalTest, UnknownSectionIsReportedAndTheSectionsAfterItAreRead) {
    const std::string why =
        "\r\nUnknown section: its lines are not read.\r\nWould you like to see next "
        "error messages?";
    struct Case {
        std::vector<std::string> lines;
        std::string message;  // empty: none
        int32_t valves;
        std::size_t told = 1;  // messages, the first of which is `message`
    };
    const Case cases[] = {
        {{"[CONSUMPTION]", "J1 0", "J2 0", "[REMARKS]", "built in 1990", "[VALVES]", "V1 J1 J2 100 PRV 30 0",
          "[END]"},
         "Error in line 4 of basic data file NET.BAS:\r\n[REMARKS]" + why,
         1},
        {{"[CONSUMPTION]", "J1 0", "J2 0", "[VALVES]", "V1 J1 J2 100 PRV 30 0", "[junctions] ; at the end",
          "J9 0", "[END]"},
         "Error in line 6 of basic data file NET.BAS:\r\n[junctions] ; at the end" + why,
         1},
        // A "[" outside the first word before the data is no head: passed over, as text.
        {{"; see [1]", "[CONSUMPTION]", "J1 0", "J2 0", "[VALVES]", "V1 J1 J2 100 PRV 30 0", "[END]"}, "", 1},
        // A head holding "[END]" ends the data as "[END]" does; written otherwise it is told, and
        // so are the lines after it, once.
        {{"[CONSUMPTION]", "J1 0", "J2 0", "[PIPES]", "P1 J1 J2 100 10 .1", "[End of data]", "[VALVES]",
          "V1 J1 J2 100 PRV 30 0"},
         "Error in line 6 of basic data file NET.BAS:\r\n[End of data]\r\nThis head is not written as the "
         "program writes it (a bracket or a letter lost or added); a save keeps the file as it is until what "
         "it "
         "holds is changed.\r\nWould you like to see next error messages?",
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[3]);
        WriteBas(c.lines);
        ui_.Clear();
        ui_.msgBoxAnswers = {vbYes, vbYes};
        EXPECT_TRUE(Open()) << ui_.AllPrompts();
        EXPECT_EQ(ValveCount, c.valves);
        EXPECT_EQ(NodeCount, 2);
        if (c.message.empty()) {
            EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
            EXPECT_FALSE(InputErrorsLogged);
            continue;
        }
        ASSERT_EQ(ui_.messages.size(), c.told) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, c.message);
        EXPECT_EQ(ui_.messages[0].style, vbYesNoCancel + vbCritical);
        EXPECT_TRUE(InputErrorsLogged);
        ExpectConsistent();
        // Cancel stops the open.
        ui_.Clear();
        ui_.msgBoxAnswers = {vbCancel};
        EXPECT_FALSE(Open());
        EXPECT_EQ(AppObject().Status, 0);
    }
}

// A node named as one read before it is told of and not kept, whatever section either is in;
// its demand lines are passed over with it. The save then writes each name once, at its own
// place.
TEST_F(ReaderRefusalTest, DuplicateNodeNamesAreToldOfAndTheSecondIsNotKept) {
    const std::string more = "\r\nWould you like to see next error messages?";
    struct Case {
        std::vector<std::string> nodes;  // lines after [CONSUMPTION]
        std::string message;
    };
    // Each told at its own line.
    const std::string at = "Error in line ";
    const Case cases[] = {
        {{"J1 0", "J2 1", " 5 1 1 0 0 0", "j2 2 ; again", " 6 1 1 0 0 0", " 7 1 1 0 0 0", "J3 0"},
         at +
             "5 of basic data file NET.BAS:\r\nj2 2 ; again\r\nNode j2 is in the basic data file already: "
             "this "
             "one is not read." +
             more},
        // A junction's line given again before its demand line, as it was or with another count:
        // told once, at the line given again (not also as the first line's missing demand line).
        {{"J1 0", "J2 1", "J2 1", " 5 1 1 0 0 0", "J3 0"},
         at +
             "4 of basic data file NET.BAS:\r\nJ2 1\r\nNode J2 is in the basic data file already: this one "
             "is not read." +
             more},
        {{"J1 0", "J2 1", "J2 2", " 5 1 1 0 0 0", "J3 0"},
         at +
             "4 of basic data file NET.BAS:\r\nJ2 2\r\nNode J2 is in the basic data file already: this one "
             "is not read." +
             more},
        {{"J1 0", "J2 0", "J3 0", "[TANKS]", "J2 50 ; a reservoir of a junction's name"},
         at +
             "6 of basic data file NET.BAS:\r\nJ2 50 ; a reservoir of a junction's name\r\nReservoir J2 is "
             "in "
             "the basic data file already: this one is not read." +
             more},
        {{"J1 0", "J2 0", "J3 0", "[TANKS]", "R1 50", "r1 60"},
         at +
             "7 of basic data file NET.BAS:\r\nr1 60\r\nReservoir r1 is in the basic data file already: this "
             "one is not read." +
             more},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> bas = {"[CONSUMPTION]"};
        bas.insert(bas.end(), c.nodes.begin(), c.nodes.end());
        bas.insert(bas.end(), {"[PIPES]", "P1 J1 J2 100 10 .1", "P2 J2 J3 100 10 .1", "[END]"});
        WriteBas(bas);
        ui_.Clear();
        ui_.msgBoxAnswers = {vbYes};
        ASSERT_TRUE(Open()) << ui_.AllPrompts();
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, c.message);
        EXPECT_EQ(ui_.messages[0].title, "Error reading basic file NET.BAS");
        EXPECT_TRUE(InputErrorsLogged);
        ExpectConsistent();
        // Each name once, the first with its own data and place.
        for (int32_t i = 1; i <= NodeCount; ++i)
            for (int32_t k = i + 1; k <= NodeCount; ++k)
                EXPECT_NE(UpperName(NodeNames(i)), UpperName(NodeNames(k)));
        const int32_t j2 = FindNodeIndex("J2");
        ASSERT_GT(j2, 0);
        EXPECT_DOUBLE_EQ(NodeX(j2), -12.5);
        EXPECT_EQ(NodeKinds(j2), kNodeJunction);
        if (c.nodes.size() == 7) {
            EXPECT_EQ(NodeDemandCounts(j2), 1);
            EXPECT_FLOAT_EQ(NodeDemands(1, j2).AvgDemand, 5.0f);
            EXPECT_EQ(FindNodeIndex("J3"), 3);  // the lines after the passed-over ones are read
        }
        // Cancel stops the open at the name.
        ui_.Clear();
        ui_.msgBoxAnswers = {vbCancel};
        EXPECT_FALSE(Open());
        EXPECT_EQ(AppObject().Status, 0);
    }
}

// A network read in part is kept by every save while it is as opened; changed, the save names
// what the file would lose, No keeps it, and Yes writes the network with the file as opened
// in its backup, which later saves keep until the project is read whole again.
TEST_F(ReaderRefusalTest, ANetworkReadInPartIsKeptUntilChangedAndThenItsBackupKeepsIt) {
    // JX has no coordinates: answering Yes opens the project without it.
    WriteBas({"[CONSUMPTION]", "J1 0", "JX 0", "J2 0", "[PIPES]", "P1 J1 J2 100 10 .1", "[END]"});
    const std::string original = FileBytes("NET.BAS"), xy = FileBytes("NET.XY");
    ui_.msgBoxAnswers = {vbYes};
    ASSERT_TRUE(Open());
    ASSERT_TRUE(InputErrorsLogged);
    ui_.Clear();
    ASSERT_TRUE(SaveProject());
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(FileBytes("NET.BAS"), original);
    EXPECT_EQ(FileBytes("NET.XY"), xy);
    EXPECT_FALSE(Exists("BAS.BAK"));
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_EQ(ui_.messages[0].prompt,
              "These files were not read whole when the project was opened and are kept as they are on disk:"
              "\r\n   NET.BAS: line 3: Node JX is left out\r\n   NET.XY: it holds the places of the network, "
              "which was read only in part from NET.BAS (see the log file)");

    auto edit = [](float length) {
        LinkLengths(1) = LinkRecords(1).Length = length;
        ProjectModified = true;
    };
    edit(20);
    ui_.Clear();
    ui_.msgBoxAnswers = {vbNo};
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(FileBytes("NET.BAS"), original);
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_NE(ui_.messages[0].prompt.find("\r\n   NET.BAS: line 3: Node JX is left out\r\n"),
              std::string::npos)
        << ui_.messages[0].prompt;
    EXPECT_TRUE(ProjectModified);

    ui_.Clear();
    ui_.msgBoxAnswers = {vbYes};
    ASSERT_TRUE(SaveProject());
    const std::string partial = FileBytes("NET.BAS");
    EXPECT_EQ(partial.find("JX"), std::string::npos);
    EXPECT_EQ(FileBytes("BAS.BAK"), original);
    edit(30);
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(FileBytes("BAS.BAK"), original);
    // Read whole, the project's next save keeps the previous file as backup again.
    const std::string last = FileBytes("NET.BAS");
    ui_.Clear();
    ASSERT_TRUE(Open());
    ASSERT_FALSE(InputErrorsLogged);
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(FileBytes("BAS.BAK"), last);
}

TEST_F(ReaderRefusalTest, ValveLineWithMoreWordsKeepsItsLocalLoss) {
    WriteBas({"[CONSUMPTION]", "J1 0", "J2 0", "[PIPES]", "P1 J1 J2 100 10 .1", "[VALVES]",
              "V1 J1 J2 100 PRV 30 .5 extra", "[END]"});
    ASSERT_TRUE(Open()) << ui_.AllPrompts();
    ASSERT_EQ(ValveCount, 1);
    EXPECT_FLOAT_EQ(LinkLocalLosses(2), 0.5f);
    EXPECT_FLOAT_EQ(Valves(1).LocalLoss, 0.5f);
}

TEST_F(ReaderRefusalTest, WholeNumberBeyondItsTypeIsALineErrorWithTheChoices) {
    const std::vector<std::vector<std::string>> files = {
        {"[CONSUMPTION]", "J1 70000", "J2 0", "[END]"},
        {"[CONSUMPTION]", "J1 1", " 5 1 1 0 0 99999", "J2 0", "[END]"},
        {"[CONSUMPTION]", "J1 0", "J2 0", "[TANKS]", "T2 1 40000", "[END]"},
    };
    const std::string lines[] = {"J1 70000", " 5 1 1 0 0 99999", "T2 1 40000"};
    const int32_t numbers[] = {2, 3, 5};
    // A pattern number beyond its three digits is that field's refusal.
    const std::string reasons[] = {
        "A number of the line is beyond what its field can hold.",
        "The pattern number of the line lies outside what the calculation takes. Type a whole number from 0 "
        "to 999.",
        "A number of the line is beyond what its field can hold."};
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        WriteBas(files[i]);
        ui_.Clear();
        ui_.msgBoxAnswers = {vbCancel};
        EXPECT_FALSE(Open());
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::to_string(numbers[i]) +
                                              " of basic data file NET.BAS:\r\n" + lines[i] + "\r\n" +
                                              reasons[i] + "\r\nWould you like to see next error messages?");
        EXPECT_EQ(ui_.messages[0].style, vbYesNoCancel + vbCritical);
    }
}

// A demand line's pattern word keeps the number it reads as, whatever its digits ("0002" is
// pattern 2, never "000"); a word that is no whole number from 0 to 999 as it stands (1E-46
// too, which a Single holds as 0) is refused, never kept as another number.
TEST_F(ReaderRefusalTest, PatternWordsKeepTheNumberTheyRead) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        struct Kept {
            const char* line;
            const char* hour;
            const char* day;
        } kept[] = {
            {" 5 0002 1 0 0 0", "2", "1"},
            {" 5 1 1E2 0 0 0", "1", "100"},
            {" 5 007 2.0 0 0 0", "007", "2"},
        };
        for (const Kept& k : kept) {
            SCOPED_TRACE(k.line);
            WriteBas({"[CONSUMPTION]", "J1 1", k.line, "J2 0", "[PIPES]", "P1 J1 J2 100 10 .1", "[END]"});
            ui_.Clear();
            ASSERT_TRUE(Open()) << ui_.AllPrompts();
            EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
            EXPECT_EQ(NodeDemands(1, 1).HourPattern.Trimmed(), k.hour);
            EXPECT_EQ(NodeDemands(1, 1).DayPattern.Trimmed(), k.day);
            // The save writes what was read, and it reads back the same.
            ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
            ASSERT_TRUE(Open()) << ui_.AllPrompts();
            EXPECT_EQ(NodeDemands(1, 1).HourPattern.Trimmed(), k.hour);
            EXPECT_EQ(NodeDemands(1, 1).DayPattern.Trimmed(), k.day);
        }
        const std::string range =
            "The pattern number of the line lies outside what the calculation takes. Type a whole number "
            "from "
            "0 to 999.";
        const std::string beyond = "A number of the line is beyond what its field can hold.";
        struct Refused {
            const char* line;
            std::string why;
        } refused[] = {
            {" 5 1 1E-46 0 0 0", range},
            {" 5 1 1 0 0 1E-46", range},
            {" 5 1 1 0 0 2.5", range},
            {" 5 1 1 -1 0 0", range},
            {" 5 1 1 0 dairy 0", "A word of the line is not a number."},
            // Not zero, yet read as 0 (by a Double, or by the Single a demand is kept in): a
            // number beyond its field, told at its own line.
            {" 5 1 1E-400 0 0 0", beyond},
            {" 1E-400 1 1 0 0 0", beyond},
            {" -1E-400 1 1 0 0 0", beyond},
            {" 1.5E-400 1 1 0 0 0", beyond},
            {" 1E-50 1 1 0 0 0", beyond},
        };
        for (const Refused& r : refused) {
            SCOPED_TRACE(r.line);
            WriteBas({"[CONSUMPTION]", "J1 1", r.line, "J2 0", "[PIPES]", "P1 J1 J2 100 10 .1", "[END]"});
            ui_.Clear();
            ui_.msgBoxAnswers = {vbCancel};
            EXPECT_FALSE(Open());
            ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
            EXPECT_EQ(ui_.messages[0].prompt.substr(0, 40), "Error in line 3 of basic data file NET.B");
            EXPECT_NE(ui_.messages[0].prompt.find("\r\n" + r.why + "\r\n"), std::string::npos)
                << ui_.messages[0].prompt;
        }
    }
}

TEST_F(ReaderRefusalTest, NetworkWithoutCoordinatesIsToldInTheUsersLanguage) {
    WriteBas({"[TITLE]", "only a title", "[END]"});
    AppObject().Files().BASfile = "NET.BAS";
    AppObject().Files().XYfile = "NET.XY";
    EXPECT_EQ(ReadBasFile("NET.BAS"), kBasReadNoCoordinates);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Too little data in basic data file NET.BAS\r\nNo node was read from it with its coordinates.");
}

// ---------------------------------------------------------------------------------------
// Model text pasted

TEST_F(ReaderRefusalTest, PasteRefusesNamesTheFilesCannotHold) {
    CopyNet();
    ASSERT_TRUE(Open());
    const int32_t nodes = NodeCount, links = LinkCount;
    const std::string node =
        "<NODE><LABEL>%</LABEL><XCOORD>1</XCOORD><YCOORD>2</YCOORD><ZCOORD>3</ZCOORD></NODE>";
    const std::string tank =
        "<TANK><NODEID>%</NODEID><XCOORD>1</XCOORD><YCOORD>2</YCOORD><ZCOORD>3</ZCOORD><TYPE>1</TYPE></TANK>";
    const std::string link =
        "<LINK><LABEL>%</LABEL><NODE1>J1</NODE1><NODE2>J2</NODE2><DIAMETER>100</DIAMETER>"
        "<LENGTH>10</LENGTH><ROUGHNESS>.1</ROUGHNESS></LINK>";
    for (const std::string& name : {std::string("SEVENTEENCHARSXYZ"), std::string("A B"), std::string("$$X"),
                                    std::string("A;B"), std::string("[X")}) {
        for (const std::string& element : {node, tank, link}) {
            SCOPED_TRACE(name + " " + element.substr(0, 6));
            std::string line = element;
            line.replace(line.find('%'), 1, name);
            ui_.Clear();
            ui_.msgBoxAnswers = {vbYes};
            GetXML_Model("<MODEL>\r\n" + line + "\r\n</MODEL>");
            ASSERT_GE(ui_.messages.size(), 1u);
            // Refused as the editors refuse such a name for a new element of the kind.
            const std::string refused =
                (element == link ? "Link name \"" : "Node name \"") + name + "\" cannot";
            EXPECT_EQ(ui_.messages[0].prompt.substr(0, refused.size()), refused);
            EXPECT_EQ(NodeCount, nodes);
            EXPECT_EQ(LinkCount, links);
        }
    }
    // Sixteen characters are fine, and save and reopen whole.
    ui_.Clear();
    GetXML_Model("<MODEL>\r\n" + std::string(node).replace(node.find('%'), 1, "SIXTEENCHARSXYZW") +
                 "\r\n</MODEL>");
    EXPECT_EQ(NodeCount, nodes + 1);
    ASSERT_TRUE(SaveProject());
    ASSERT_TRUE(Open());
    EXPECT_EQ(NodeCount, nodes + 1);
}

TEST_F(ReaderRefusalTest, PastedDemandWithoutPatternsAndLinkToItselfSaveAndReopen) {
    CopyNet();
    ASSERT_TRUE(Open());
    ui_.Clear();
    ui_.msgBoxAnswers = {vbYes};
    GetXML_Model(
        "<MODEL>\r\n<DEMAND><NODEID>NJ</NODEID><XCOORD>1</XCOORD><YCOORD>2</YCOORD><ZCOORD>3</ZCOORD>"
        "<AVGDEMAND>1.5</AVGDEMAND><HOURPAT></HOURPAT><DAYPAT>2</DAYPAT><CORRPAT>1</CORRPAT><LEAKPAT>1</"
        "LEAKPAT>"
        "<GROWTHPAT>0</GROWTHPAT></DEMAND>\r\n"
        "<LINK><LABEL>LOOP</LABEL><NODE1>J1</NODE1><NODE2>J1</NODE2><DIAMETER>100</DIAMETER><LENGTH>10</"
        "LENGTH>"
        "<ROUGHNESS>.1</ROUGHNESS><LOCALLOSS>0</LOCALLOSS><CV>False</CV><CLOSABLE>False</CLOSABLE></"
        "LINK>\r\n</MODEL>");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt.substr(0, 66),
              "Link LOOP cannot be kept in the basic data file: its end nodes are");
    // Blank pattern fields are written as "0" (no pattern), so the line keeps its words.
    ASSERT_TRUE(SaveProject());
    ui_.Clear();
    ASSERT_TRUE(Open());
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    const int32_t n = FindNodeIndex("NJ");
    ASSERT_GT(n, 0);
    EXPECT_EQ(NodeDemands(1, n).HourPattern.Trimmed(), "0");
    EXPECT_EQ(NodeDemands(1, n).DayPattern.Trimmed(), "2");
}

}  // namespace
}  // namespace pelmo::test
