// The model text: writing the network, copying it and pasting it into another project.
#include <gtest/gtest.h>

#include <sstream>

#include "files/model_clip.h"
#include "files/model_text.h"
#include "files/section_test_util.h"
#include "model/name_index.h"
#include "platform/clipboard.h"

namespace pelmo::test {
namespace {

// Drives the model text both ways over the global model state: a network is built in memory,
// written as tagged text, and read back through the clipboard or straight from a literal. The
// outcome is judged by the model itself, by the message boxes that ui_ collects, by the lines of
// NET.log and by the reports asked for. Names are looked up through the node and link indexes, so
// whoever sets names directly has to rebuild these before a paste or a lookup. Copying comes
// before emptying the project, since the source network and the pasted one live in the same
// globals.
class ModelTextTest : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        // The project's file name has to be set before a paste: the log the tests read back is
        // NET.log, beside NET.PRO and of the same base name.
        AppObject().Files().PROfile = "NET.PRO";
        // Stands in for opening a report window: each request is kept as "path|caption", so a test
        // can compare both in one string. The lambda holds this fixture's address, which is why
        // TearDown has to empty the hook.
        NewReportWindowHook = [this](const std::string& path, const std::string& caption) {
            reports_.push_back(path + "|" + caption);
        };
    }
    void TearDown() override {
        // The hook and PasteLog are globals that outlive the fixture. Left set, the hook would
        // write into the reports_ of a destroyed object, and the log object would carry over into
        // the next test. Both go before the base class tears down the rest.
        NewReportWindowHook = nullptr;
        PasteLog.reset();
        SectionFileTest::TearDown();
    }

    // J1 (no demand), J2 (three categories), J3; tanks T1 (fixed head), T2 (cylindrical),
    // T3 (volume curve); a check-valve pipe, a pipe, a closable pipe, a pump, a hydrant
    // and a PRV; two control rules.
    static void MakeNetwork() {
        // Junctions take the node numbers 1 to 3 and tanks 4 to 6; links are numbered 1 to 6 in
        // the order listed. SetNetwork fills in values that follow from the number: node 2 lies at
        // 20, 40 with level 2, and link 1 has diameter 101 and length 10. The expected text below
        // rests on these numbers, so a new element belongs behind the others of its kind.
        SetNetwork({"J1", "J2", "J3"}, {"T1", "T2", "T3"},
                   {{"CV1", kLinkCheckValvePipe, "J1", "J2"},
                    {"P1", kLinkPipe, "J2", "J3"},
                    {"S1", kLinkClosablePipe, "J3", "T1"},
                    {"PU1", kLinkPump, "T1", "J1"},
                    {"H1", kLinkHydrant, "J3", "T2"},
                    {"V1", kLinkPRV, "T3", "J2"}});
        // A count of 0 is what makes J1 come out as a NODE element instead of a DEMAND. Its
        // comment still sits in the first demand record, which therefore exists even for a
        // junction without consumption.
        NodeDemandCounts(1) = 0;
        // The angle brackets are there on purpose: they are written as they stand, and the paste
        // has to bring them back unharmed.
        NodeDemands(1, 1).Comment = "plain <junction>";
        // 0.5 checks that the zero before the point is dropped (".5"). 123456.789 has nine digits,
        // more than a single-precision number holds, so a detour through float would show in the
        // pasted node.
        NodeX(1) = 0.5;
        NodeY(1) = 123456.789;
        NodeZ(1) = -2.25;
        NodeDemandCounts(2) = 3;
        for (int32_t k = 1; k <= 3; ++k) {
            // The category is the first index and the node the second. The patterns differ from
            // one another (2, 3, 4, 5), so two of them swapped in the text or in the paste would
            // be noticed; the consumptions become 1.5, 3 and 4.5.
            NodeDemand& d = NodeDemands(k, 2);
            d.AvgDemand = 1.5f * float(k);
            d.HourPattern = std::to_string(k);
            d.DayPattern = "2";
            d.LeakPattern = "3";
            d.CorrPattern = "4";
            d.GrowthPattern = "5";
        }
        // Tanks are counted on their own: Tanks(2) is node 5, T2. T1 is left as SetNetwork made
        // it, which the text shows as type 1.
        Tanks(2).TankType = kTankCylindrical;
        Tanks(2).InitLevel = 3;
        Tanks(2).MinLevel = 0.5f;
        Tanks(2).MaxLevel = 6;
        Tanks(2).Diameter = 12;
        Tanks(3).TankType = kTankVolumeCurve;
        // The curve numbers 4 here and 7 and 8 below have to be among those given to Library at
        // the end of this method; a paste refuses a tank, pump or hydrant whose curve the library
        // lacks.
        Tanks(3).CurveID = 4;
        // Every pipe a pipe the engine calculates: diameter, length and roughness above 0.
        LinkRoughness(1) = LinkRoughness(3) = 0.2f;
        LinkRoughness(2) = 0.1f;
        LinkLocalLosses(2) = 2;
        LinkCurveNumbers(4) = 7;
        LinkCurveNumbers(5) = 8;
        // Valves have a numbering of their own: Valves(1) is link 6, V1. Its local loss is held
        // both in the valve and in the link array, so both are set to the same value.
        Valves(1).Setting = 30;
        Valves(1).LocalLoss = LinkLocalLosses(6) = 0.3f;
        // Slot 0 stays unused, so the upper bound is also the number of rules. The second rule is
        // left without a comment to show that an empty COMMENT element is written for it.
        ControlRules.ReDim(0, 2);
        ControlRules(1).RuleText = "LINK P1 CLOSED IF NODE T1 ABOVE 5";
        ControlRules(1).Comment = "rule one";
        ControlRules(2).RuleText = "LINK P1 OPEN AT TIME 6";
        // Rules are written to the model text only while this is set; the writing test clears it
        // later to see them left out.
        ControlsLoaded = true;
        Library({7}, {8}, {4});
        // Built last, when names are final: the paste tests look elements up by name in these
        // indexes.
        BuildNodeIndex();
        BuildLinkIndex();
    }

    // A pump and hydrant library of the project holding the curves numbered so (each of a
    // row, each volume table of two points).
    static void Library(const std::vector<int32_t>& pumps, const std::vector<int32_t>& hydrants,
                        const std::vector<int32_t>& tanks) {
        // Serves the pump and the hydrant curves, which share a record type and keep their count
        // in a separate variable. An empty list leaves a count of 0 and only the unused slot 0.
        // The list counts from 0 and the curves from 1, hence the c - 1.
        auto fill = [](VArray<PumpCurve>& curves, int32_t& count, const std::vector<int32_t>& numbers) {
            count = int32_t(numbers.size());
            curves.ReDim(0, count);
            for (int32_t c = 1; c <= count; ++c) {
                curves(c).CurveNumber = numbers[std::size_t(c - 1)];
                curves(c).CurveType = "QH";
                curves(c).RowCount = "1";
            }
        };
        fill(PumpCurves, PumpCurveCount, pumps);
        fill(HydrantCurves, HydrantCurveCount, hydrants);
        // Volume tables have no separate count here; the array's upper bound tells how many there
        // are.
        TankCurves.ReDim(0, int32_t(tanks.size()));
        for (std::size_t t = 1; t <= tanks.size(); ++t) {
            TankCurves(int32_t(t)).TankCurveNumber = tanks[t - 1];
            TankCurves(int32_t(t)).RowCount = 2;
        }
        // Marks the library as present although no file was read; the curves exist only in memory.
        PhfFileLoaded = true;
    }

    // Every input value of the network, for comparing two networks.
    static std::string Snapshot() {
        // The stream prints six significant digits, so 123456.789 appears as 123457: equal
        // snapshots do not prove equal coordinates to the last digit. A test that needs that has
        // to compare the coordinates themselves. Elements are listed in number order, so a changed
        // order makes two snapshots differ as well.
        std::ostringstream s;
        for (int32_t i = 1; i <= NodeCount; ++i) {
            s << "node " << NodeNames(i) << ' ' << NodeKinds(i) << ' ' << float(NodeX(i)) << ' '
              << float(NodeY(i)) << ' ' << float(NodeZ(i)) << " c=" << NodeDemands(1, i).Comment.Trimmed()
              << " d=" << NodeDemandCounts(i);
            // Only the counted categories are listed. For a node with a count of 0 the first
            // record adds nothing but its comment, printed above.
            for (int32_t k = 1; k <= NodeDemandCounts(i); ++k) {
                const NodeDemand& d = NodeDemands(k, i);
                s << " [" << d.AvgDemand << ' ' << d.HourPattern.Trimmed() << d.DayPattern.Trimmed()
                  << d.CorrPattern.Trimmed() << d.LeakPattern.Trimmed() << d.GrowthPattern.Trimmed() << ']';
            }
            s << '\n';
        }
        for (int32_t t = 1; t <= TankCount; ++t) {
            const TankRecord& r = Tanks(t);
            s << "tank " << r.TankType << ' ' << r.InitLevel << ' ' << r.MinLevel << ' ' << r.MaxLevel << ' '
              << r.Diameter << ' ' << r.MinVolume << ' ' << r.CurveID << " c=" << r.Comment.Trimmed() << '\n';
        }
        // End nodes are printed by name, looked up from the node numbers the link stores, so a
        // link tied to the wrong node shows.
        for (int32_t l = 1; l <= LinkCount; ++l) {
            s << "link " << LinkNames(l) << ' ' << LinkKinds(l) << ' ' << NodeNames(LinkNode1(l)) << '-'
              << NodeNames(LinkNode2(l)) << ' ' << LinkDiameters(l) << ' ' << LinkLengths(l) << ' '
              << LinkRoughness(l) << ' ' << LinkLocalLosses(l) << ' ' << LinkCurveNumbers(l) << " c=";
            // A valve's comment is taken from its valve record in the loop below; the one in its
            // link record is left out of the comparison.
            s << (IsValveKind(LinkKinds(l)) ? "" : LinkRecords(l).Comment.Trimmed()) << '\n';
        }
        for (int32_t v = 1; v <= ValveCount; ++v)
            s << "valve " << Valves(v).Setting << ' ' << Valves(v).LocalLoss << ' '
              << Valves(v).Comment.Trimmed() << '\n';
        for (int32_t r = 1; r <= ControlRules.UBound(); ++r)
            s << "rule " << ControlRules(r).RuleText.Trimmed() << " / " << ControlRules(r).Comment.Trimmed()
              << '\n';
        return s.str();
    }

    // An empty project in the same folder, whose library holds the network's curves.
    static void EmptyProject() {
        // The library is filled after the reset, so curves 7, 8 and 4 are there whatever the reset
        // clears. The indexes are then rebuilt over the empty network, or names of the old one
        // could still be found and the paste refused as duplicates.
        ResetModelState();
        Library({7}, {8}, {4});
        BuildNodeIndex();
        BuildLinkIndex();
    }

    std::string LogPath() const { return PathOf("NET.log"); }

    // Lives as long as the fixture, so that what a copy puts there is still there for the paste
    // later in the same test.
    ScopedMemoryClipboard clipboard_;
    std::vector<std::string> reports_;
};

// Compares the text with the full expected lines, first from MakeXML_Model alone, then after a
// copy, and last under a comma decimal symbol without the rules.
TEST_F(ModelTextTest, WritesEveryElementKind) {
    MakeNetwork();
    const std::vector<std::string> lines = SplitTextLines(MakeXML_Model());
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    // One entry per line of text. The three categories of J2 are three DEMAND elements on a single
    // line: the line ends with the node, not with the category. Each tank type writes its own
    // fields: type 1 neither levels nor a curve, type 2 the levels and the diameter, type 3 the
    // CURVEID. Numbers have a point and no zero before it.
    const std::vector<std::string> want = {
        "<MODEL>",
        "<NODE><LABEL>J1</LABEL><XCOORD>.5</XCOORD><YCOORD>123456.789</YCOORD><ZCOORD>-2.25</ZCOORD>"
        "<COMMENT>plain <junction></COMMENT></NODE>",
        "<DEMAND><NODEID>J2</NODEID><XCOORD>20</XCOORD><YCOORD>40</YCOORD><ZCOORD>2</ZCOORD><AVGDEMAND>1.5</"
        "AVGDEMAND>"
        "<HOURPAT>1</HOURPAT><DAYPAT>2</DAYPAT><CORRPAT>4</CORRPAT><LEAKPAT>3</LEAKPAT><GROWTHPAT>5</"
        "GROWTHPAT>"
        "</DEMAND>"
        "<DEMAND><NODEID>J2</NODEID><XCOORD>20</XCOORD><YCOORD>40</YCOORD><ZCOORD>2</ZCOORD><AVGDEMAND>3</"
        "AVGDEMAND>"
        "<HOURPAT>2</HOURPAT><DAYPAT>2</DAYPAT><CORRPAT>4</CORRPAT><LEAKPAT>3</LEAKPAT><GROWTHPAT>5</"
        "GROWTHPAT>"
        "</DEMAND>"
        "<DEMAND><NODEID>J2</NODEID><XCOORD>20</XCOORD><YCOORD>40</YCOORD><ZCOORD>2</ZCOORD><AVGDEMAND>4.5</"
        "AVGDEMAND>"
        "<HOURPAT>3</HOURPAT><DAYPAT>2</DAYPAT><CORRPAT>4</CORRPAT><LEAKPAT>3</LEAKPAT><GROWTHPAT>5</"
        "GROWTHPAT>"
        "</DEMAND>",
        "<DEMAND><NODEID>J3</NODEID><XCOORD>30</XCOORD><YCOORD>60</YCOORD><ZCOORD>3</ZCOORD><AVGDEMAND>3</"
        "AVGDEMAND>"
        "<HOURPAT></HOURPAT><DAYPAT></DAYPAT><CORRPAT></CORRPAT><LEAKPAT></LEAKPAT><GROWTHPAT></GROWTHPAT></"
        "DEMAND>",
        "<TANK><NODEID>T1</NODEID><XCOORD>40</XCOORD><YCOORD>80</YCOORD><ZCOORD>4</ZCOORD><TYPE>1</TYPE>"
        "<INITLEVEL>0</INITLEVEL><MINVOLUME>0</MINVOLUME><COMMENT>tank T1</COMMENT></TANK>",
        "<TANK><NODEID>T2</NODEID><XCOORD>50</XCOORD><YCOORD>100</YCOORD><ZCOORD>5</ZCOORD><TYPE>2</TYPE>"
        "<INITLEVEL>3</INITLEVEL><MINLEVEL>.5</MINLEVEL><MAXLEVEL>6</MAXLEVEL><DIAMETER>12</DIAMETER>"
        "<MINVOLUME>0</MINVOLUME><COMMENT>tank T2</COMMENT></TANK>",
        "<TANK><NODEID>T3</NODEID><XCOORD>60</XCOORD><YCOORD>120</YCOORD><ZCOORD>6</ZCOORD><TYPE>3</TYPE>"
        "<INITLEVEL>0</INITLEVEL><CURVEID>4</CURVEID><MINVOLUME>0</MINVOLUME><COMMENT>tank "
        "T3</COMMENT></TANK>",
        "<LINK><LABEL>CV1</LABEL><NODE1>J1</NODE1><NODE2>J2</NODE2><DIAMETER>101</DIAMETER><LENGTH>10</"
        "LENGTH>"
        "<ROUGHNESS>.2</ROUGHNESS><LOCALLOSS>0</LOCALLOSS><CV>True</CV><CLOSABLE>False</CLOSABLE>"
        "<COMMENT>link CV1</COMMENT></LINK>",
        "<LINK><LABEL>P1</LABEL><NODE1>J2</NODE1><NODE2>J3</NODE2><DIAMETER>102</DIAMETER><LENGTH>20</LENGTH>"
        "<ROUGHNESS>.1</ROUGHNESS><LOCALLOSS>2</LOCALLOSS><CV>False</CV><CLOSABLE>False</CLOSABLE>"
        "<COMMENT>link P1</COMMENT></LINK>",
        "<LINK><LABEL>S1</LABEL><NODE1>J3</NODE1><NODE2>T1</NODE2><DIAMETER>103</DIAMETER><LENGTH>30</LENGTH>"
        "<ROUGHNESS>.2</ROUGHNESS><LOCALLOSS>0</LOCALLOSS><CV>False</CV><CLOSABLE>True</CLOSABLE>"
        "<COMMENT>link S1</COMMENT></LINK>",
        "<PUMP><LABEL>PU1</LABEL><NODE1>T1</NODE1><NODE2>J1</NODE2><CURVEID>7</CURVEID>"
        "<COMMENT>link PU1</COMMENT></PUMP>",
        "<HYDRANT><LABEL>H1</LABEL><NODE1>J3</NODE1><NODE2>T2</NODE2><CURVEID>8</CURVEID>"
        "<COMMENT>link H1</COMMENT></HYDRANT>",
        "<VALVE><LABEL>V1</LABEL><TYPE>PRV</TYPE><NODE1>T3</NODE1><NODE2>J2</NODE2><DIAMETER>106</DIAMETER>"
        "<SETTING>30</SETTING><LOCALLOSS>.3</LOCALLOSS><COMMENT>valve V1</COMMENT></VALVE>",
        "<CONTROL><CONTROLTEXT>LINK P1 CLOSED IF NODE T1 ABOVE 5</CONTROLTEXT><COMMENT>rule "
        "one</COMMENT></CONTROL>",
        "<CONTROL><CONTROLTEXT>LINK P1 OPEN AT TIME 6</CONTROLTEXT><COMMENT></COMMENT></CONTROL>",
        "</MODEL>"};
    // MakeXML_Model writes the elements named in the selection sets, and the rules.
    EXPECT_EQ(lines, (std::vector<std::string>{"<MODEL>", want[want.size() - 3], want[want.size() - 2],
                                               "</MODEL>"}));
    // With nothing selected the direct call above gave only the two rules. The copy covers the
    // whole network by itself and leaves both selection sets empty afterwards, so no selection is
    // left behind for the user.
    CopyModelToClipboard();
    EXPECT_EQ(SelectedNodes.Count(), 0);
    EXPECT_EQ(SelectedLinks.Count(), 0);
    const std::string text = GetModelFromClipboard();
    EXPECT_EQ(SplitTextLines(text), want);
    // The last ten characters are the line break (2) and the closing tag (8): the text ends right
    // after the tag, with no line break behind it.
    EXPECT_EQ(text.substr(text.size() - 10), "\r\n</MODEL>");

    // The same under a comma decimal symbol; without a controls file no rules.
    ScopedRegional comma(CommaSymbols());
    // The rules stay in ControlRules; only the flag is cleared, and that alone has to keep them
    // out of the text.
    ControlsLoaded = false;
    CopyModelToClipboard();
    // Cuts the last three lines, the two rules and the closing tag, and then puts the tag back.
    // All other lines have to be the same as with the point, so the numbers in the text do not
    // depend on the regional decimal symbol.
    std::vector<std::string> noRules(want.begin(), want.end() - 3);
    noRules.push_back("</MODEL>");
    EXPECT_EQ(SplitTextLines(GetModelFromClipboard()), noRules);
}

// Runs its tests once for each decimal symbol, on the same fixture as the plain tests.
class ModelTextPaste : public ModelTextTest, public ::testing::WithParamInterface<RegionalSymbols> {};

TEST_P(ModelTextPaste, CopyIntoAnEmptyProjectGivesTheSameNetwork) {
    // Set before the network is built and held to the end, so the copy and the paste both run
    // under the same symbol.
    ScopedRegional symbols(GetParam());
    MakeNetwork();
    // What the model text does not carry: the comment of a junction with consumption, the
    // pipe values and comments of pumps and hydrants, the length of a valve.
    NodeDemands(1, 2).Comment = NodeDemands(1, 3).Comment = "";
    // Links 4 and 5 are the pump and the hydrant. Their values are emptied in the source, because
    // the paste cannot bring back what the text leaves out and the snapshots would differ.
    for (int32_t l : {4, 5}) {
        LinkDiameters(l) = LinkLengths(l) = 0;
        LinkRecords(l).Comment = "";
    }
    LinkLengths(6) = 0;
    // Taken after the values above are emptied and before EmptyProject wipes the network it
    // describes.
    const std::string source = Snapshot();
    CopyModelToClipboard();
    EmptyProject();
    // An old log is put in place first. Without it, the check further down that no NET.log exists
    // would also pass if the paste never touched the file.
    WriteFileBytes(LogPath(), "input errors of the last open");
    PasteModelFromClipboard();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_EQ(Snapshot(), source);
    // A node's place is a Double: pasted where the text puts it, to the last digit.
    EXPECT_EQ(NodeY(FindNodeIndex("J1")), 123456.789);
    EXPECT_EQ(NodeZ(FindNodeIndex("J1")), -2.25);
    EXPECT_EQ(Problems(), "");
    EXPECT_TRUE(ProjectModified);
    EXPECT_FALSE(Exists("NET.log"));  // replaced, and deleted again: nothing was refused
    EXPECT_TRUE(reports_.empty());
    // V1 was the last link of the source, so in the pasted network its index has to be the link
    // count, 6.
    EXPECT_EQ(FindLinkIndex("V1"), LinkCount);  // the indexes were rebuilt
    // The pasted nodes lie between .5 and 60 in x, so the map's extent must have a width after the
    // paste.
    EXPECT_GT(MapXMax, MapXMin);
}

// A pipe pasted with a length of 1E-46, a roughness of 46 decimals or a diameter beyond a
// Double: each is a value its field would keep as 0 or cannot keep, refused with the reason,
// naming the element; the pipe that holds good values is added.
TEST_P(ModelTextPaste, ValuesTheFieldWouldKeepAsZeroAreRefusedWithTheirReason) {
    ScopedRegional symbols(GetParam());
    // Two characters, 45 zeros and a 1: this is 1E-46 written out. The smallest single-precision
    // number above 0 is about 1.4E-45, so the value is above 0 as typed but rounds to 0 once
    // stored.
    const std::string tiny = "0." + std::string(45, '0') + "1";
    // Makes one pipe between A and B from diameter, length and roughness, in that order, as text,
    // so that values no number type could hold can be passed. LOCALLOSS is left out, which the
    // paste accepts, as L10 shows.
    auto pipe = [](const char* name, const std::string& d, const std::string& l, const std::string& r) {
        return "<LINK><LABEL>" + std::string(name) + "</LABEL><NODE1>A</NODE1><NODE2>B</NODE2><DIAMETER>" +
               d + "</DIAMETER><LENGTH>" + l + "</LENGTH><ROUGHNESS>" + r +
               "</ROUGHNESS><CV>False</CV><CLOSABLE>False</CLOSABLE></LINK>\r\n";
    };
    // Calls the reader directly, without the clipboard. Each of the first three pipes has one bad
    // value in a different field, so each log line can be traced to one cause.
    GetXML_Model(
        "<MODEL>\r\n"
        "<NODE><LABEL>A</LABEL><XCOORD>0</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD></NODE>\r\n"
        "<NODE><LABEL>B</LABEL><XCOORD>1</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD></NODE>\r\n" +
        pipe("L7", "100", "1E-46", ".1") + pipe("L8", "100", "10", tiny) + pipe("L9", "1e400", "10", ".1") +
        pipe("L10", "100", "2.5", ".1") + "</MODEL>");
    // L7 and L8 are told that the value would become 0. 1e400 lies beyond the largest Double,
    // about 1.8E308, so L9 gets only the range. The value is quoted as it was typed, not as it was
    // read.
    EXPECT_EQ(
        FileLines("NET.log"),
        (std::vector<std::string>{
            "- L7: the value \"1E-46\" of LENGTH cannot be taken. \"1E-46\" would become 0 in its field. "
            "Type a number above 0, up to 1000000.",
            "- L8: the value \"" + tiny + "\" of ROUGHNESS cannot be taken. \"" + tiny +
                "\" would become 0 in its field. Type a number above 0, up to 10000.",
            "- L9: the value \"1e400\" of DIAMETER cannot be taken. Type a number above 0, up to 100000.",
        }));
    ASSERT_EQ(LinkCount, 1);
    EXPECT_EQ(LinkNames(1), "L10");
    EXPECT_FLOAT_EQ(LinkLengths(1), 2.5f);
}

INSTANTIATE_TEST_SUITE_P(DecimalSymbols, ModelTextPaste, ::testing::ValuesIn(BothDecimalSymbols()),
                         SymbolName);

TEST_F(ModelTextTest, PasteIntoTheSameProjectRefusesEveryElementAndLogsIt) {
    MakeNetwork();
    CopyModelToClipboard();
    // Yes goes on to the next message and No silences the rest, so two boxes appear although 14
    // elements are refused.
    ui_.msgBoxAnswers = {vbYes, vbNo};  // the second answer stops the message boxes
    PasteModelFromClipboard();
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Node J1 already exists, so node can not be added.\r\nWould you like to see next error messages?");
    EXPECT_EQ(ui_.messages[0].title, "Paste Nodes");
    EXPECT_EQ(ui_.messages[0].style, vbYesNo + vbExclamation);
    EXPECT_EQ(ui_.messages[1].title, "Paste Demands");
    // The log does not depend on the boxes: it has a line for each refusal, also after the No, and
    // without the question that the box adds. J2 stands three times in the text, once for each
    // category, yet is reported once.
    EXPECT_EQ(FileLines("NET.log"),
              (std::vector<std::string>{"- Node J1 already exists, so node can not be added.",
                                        "- Node J2 already exist, so demand can not be added.",
                                        "- Node J3 already exist, so demand can not be added.",
                                        "- Node T1 already exists, so tank can not be added.",
                                        "- Node T2 already exists, so tank can not be added.",
                                        "- Node T3 already exists, so tank can not be added.",
                                        "- Link CV1 already exists.", "- Link P1 already exists.",
                                        "- Link S1 already exists.", "- Pump PU1 already exists.",
                                        "- Hydrant H1 already exists.", "- Valve V1 already exists.",
                                        "- Control rule LINK P1 CLOSED IF NODE T1 ABOVE 5 is in the project "
                                        "already and is not added again.",
                                        "- Control rule LINK P1 OPEN AT TIME 6 is in the project already and "
                                        "is not added again."}));
    // The report is opened a single time, at the log's path, although many lines were written.
    EXPECT_EQ(reports_, std::vector<std::string>{LogPath() + "|Logbook errors"});
    EXPECT_EQ(NodeCount, 6);
    EXPECT_EQ(LinkCount, 6);
    // A rule the project holds is refused as an element of a name in use is.
    EXPECT_EQ(ControlRules.UBound(), 2);

    // The next paste shows its messages again.
    ui_.Clear();
    PasteModelFromClipboard();
    // No box is answered with No this time, so each refusal shows its own: six nodes, six links
    // and two rules make 14.
    EXPECT_EQ(ui_.messages.size(), 14u);
}

TEST_F(ModelTextTest, PasteOfJunctionsOnlyMarksTheProjectChanged) {
    // The flag is cleared before each step, so that each paste has to set it by itself: first a
    // lone junction, then a lone rule, last texts that hold nothing.
    ProjectModified = false;
    GetXML_Model(
        "<MODEL>\r\n<NODE><LABEL>A</LABEL><XCOORD>1</XCOORD><YCOORD>2</YCOORD><ZCOORD>3</ZCOORD>"
        "<COMMENT></COMMENT></NODE>\r\n</MODEL>");
    EXPECT_EQ(NodeCount, 1);
    EXPECT_TRUE(ProjectModified);

    ProjectModified = false;
    SetNetwork({"J1", "J2"}, {}, {{"X", kLinkPipe, "J1", "J2"}});
    // SetNetwork gives new names, and the pasted rule is checked against them: without fresh
    // indexes link X would not be found and the rule would be refused.
    BuildNodeIndex();
    BuildLinkIndex();
    GetXML_Model(
        "<MODEL>\r\n<CONTROL><CONTROLTEXT>LINK X OPEN AT TIME 1</CONTROLTEXT></CONTROL>\r\n</MODEL>");
    EXPECT_TRUE(ProjectModified);

    ProjectModified = false;
    // A text without a model and a model without elements both pass without a message and leave
    // the project unchanged.
    GetXML_Model("no model here");
    GetXML_Model("<MODEL>\r\n</MODEL>");
    EXPECT_FALSE(ProjectModified);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ModelTextTest, RefusalsAndFailuresOfSingleElements) {
    // One long text in which most elements have a single fault each, between good ones that have
    // to survive. The literal is split after \x01 because the D behind it is a hex digit and would
    // join the escape. The null character is added as a std::string, since a plain literal would
    // end there when converted.
    const std::string text =
        "<MODEL>\r\n"
        "<NODE><LABEL>A</LABEL><XCOORD>0</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><COMMENT></COMMENT></"
        "NODE>\r\n"
        "<NODE><LABEL>B</LABEL><XCOORD>1</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><COMMENT></COMMENT></"
        "NODE>\r\n"
        "<NODE><LABEL>a</LABEL><XCOORD>2</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><COMMENT></COMMENT></"
        "NODE>\r\n"
        "<TANK><NODEID>T</NODEID><XCOORD>3</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><TYPE></TYPE></"
        "TANK>\r\n"
        "<TANK><NODEID>T4</NODEID><XCOORD>3</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><TYPE>4</TYPE></"
        "TANK>\r\n"
        "<LINK><LABEL>L1</LABEL><NODE1>A</NODE1><NODE2>B</NODE2><DIAMETER>100</DIAMETER><LENGTH>10</LENGTH>"
        "<ROUGHNESS>.1</ROUGHNESS><CV>False</CV><CLOSABLE>False</CLOSABLE><COMMENT>has <NODE> "
        "inside</COMMENT>"
        "</LINK>\r\n"
        "<LINK><LABEL>L2</LABEL><NODE1>A</NODE1><NODE2>B</NODE2><DIAMETER>100</DIAMETER><LENGTH>10</LENGTH>"
        "<ROUGHNESS>.1</ROUGHNESS><CLOSABLE>False</CLOSABLE></LINK>\r\n"
        "<LINK><LABEL>L3</LABEL><NODE1>A</NODE1><NODE2>NOWHERE</NODE2><DIAMETER>100</DIAMETER><LENGTH>10"
        "</LENGTH><ROUGHNESS>.1</ROUGHNESS><CV>0</CV><CLOSABLE>1</CLOSABLE></LINK>\r\n"
        "<VALVE><LABEL>V1</LABEL><TYPE>prv</TYPE><NODE1>A</NODE1><NODE2>B</NODE2></VALVE>\r\n"
        "<VALVE><LABEL>V2</LABEL><TYPE>TCV</TYPE><NODE1>B</NODE1><NODE2>A</NODE2><DIAMETER>150</DIAMETER>"
        "<SETTING>5</SETTING></VALVE>\r\n"
        // The basic-data reader refuses a valve without a diameter: so does the paste.
        "<VALVE><LABEL>V3</LABEL><TYPE>PRV</TYPE><NODE1>A</NODE1><NODE2>B</NODE2><DIAMETER>0</DIAMETER>"
        "<SETTING>30</SETTING></VALVE>\r\n"
        "<VALVE><LABEL>V4</LABEL><TYPE>PRV</TYPE><NODE1>A</NODE1><NODE2>B</NODE2><SETTING>30</SETTING></"
        "VALVE>\r\n"
        // A name with a control character cannot be saved; those in a comment become blanks.
        "<NODE><LABEL>BIG</LABEL><XCOORD>1e39</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD></NODE>\r\n"
        "<NODE><LABEL>C\x01"
        "D</LABEL><XCOORD>2</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD></NODE>\r\n"
        "<LINK><LABEL>L4</LABEL><NODE1>b</NODE1><NODE2>A</NODE2><DIAMETER>100</DIAMETER><LENGTH>5</LENGTH>"
        "<ROUGHNESS>1</ROUGHNESS><CV>False</CV><CLOSABLE>False</CLOSABLE><COMMENT>\x01 cr\rnul" +
        std::string(1, '\0') +
        "tab\tend</COMMENT></LINK>\r\n"
        // Values the section readers would refuse on reopen, or the engine in a run.
        "<NODE><LABEL>HIGH</LABEL><XCOORD>5</XCOORD><YCOORD>0</YCOORD><ZCOORD>2000000</ZCOORD></NODE>\r\n"
        "<DEMAND><NODEID>D1</NODEID><XCOORD>1</XCOORD><YCOORD>1</YCOORD><ZCOORD>0</ZCOORD><AVGDEMAND>1"
        "</AVGDEMAND><HOURPAT>1000</HOURPAT></DEMAND>\r\n"
        "<TANK><NODEID>TT</NODEID><XCOORD>4</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><TYPE>2</TYPE>"
        "<INITLEVEL>1</INITLEVEL><MINLEVEL>3</MINLEVEL><MAXLEVEL>2</MAXLEVEL><DIAMETER>5</DIAMETER></"
        "TANK>\r\n"
        "<LINK><LABEL>L5</LABEL><NODE1>A</NODE1><NODE2>B</NODE2><DIAMETER>100</DIAMETER><LENGTH>0</LENGTH>"
        "<ROUGHNESS>1</ROUGHNESS><CV>False</CV><CLOSABLE>False</CLOSABLE></LINK>\r\n"
        "<LINK><LABEL>L6</LABEL><NODE1>A</NODE1><NODE2>B</NODE2><DIAMETER>100</DIAMETER><LENGTH>1,5</LENGTH>"
        "<ROUGHNESS>1</ROUGHNESS><CV>False</CV><CLOSABLE>False</CLOSABLE></LINK>\r\n"
        "<PUMP><LABEL>PU9</LABEL><NODE1>A</NODE1><NODE2>B</NODE2><CURVEID>0</CURVEID></PUMP>\r\n"
        "<CONTROL><CONTROLTEXT></CONTROLTEXT><COMMENT>x</COMMENT></CONTROL>\r\n"
        "<CONTROL><CONTROLTEXT>" +
        std::string(70, 'R') +
        "</CONTROLTEXT><COMMENT></COMMENT></CONTROL>\r\n"
        "</MODEL>";
    // A No to the first box: one message in all, while the log below still gets its 18 lines.
    ui_.msgBoxAnswers = {vbNo};
    GetXML_Model(text);
    EXPECT_EQ(ui_.messages.size(), 1u);
    // The lines follow the order of the text. The two kinds of failure without a name come from T
    // (an empty TYPE), T4 (type 4) and L2 (no CV element). "a" collides with A, as names are
    // compared without regard to case. A missing DIAMETER reads as an empty value, as with V4, and
    // a control character in a name is shown as a middle dot.
    EXPECT_EQ(
        FileLines("NET.log"),
        (std::vector<std::string>{
            "- Node a already exists, so node can not be added.",
            "- Type mismatch",
            "- Invalid procedure call or argument",
            "- Type mismatch",
            "- End node of L3 not found, so link can not be added.",
            "- Valve V1 can not be added to the model.",
            "- V3: the value \"0\" of DIAMETER cannot be taken. Type a number above 0, up to 100000.",
            "- V4: the value \"\" of DIAMETER cannot be taken. Type a number above 0, up to 100000.",
            "- BIG: the value \"1e39\" of XCOORD cannot be taken. Type a number from -1E+10 to 1E+10.",
            "- Name C\xB7"
            "D cannot be kept in the files: at most 16 characters, no blank, comma, "
            "semicolon or [, not starting with $$.",
            "- HIGH: the value \"2000000\" of ZCOORD cannot be taken. Type a number from -100000 to 100000.",
            "- D1: the value \"1000\" of HOURPAT cannot be taken. Type a whole number from 0 to 999.",
            "- TT: MAXLEVEL: the maximum level lies below the minimum level.",
            "- L5: the value \"0\" of LENGTH cannot be taken. Type a number above 0, up to 1000000.",
            "- L6: the value \"1,5\" of LENGTH cannot be taken. Type a number above 0, up to 1000000.",
            "- PU9: CURVEID: A value the calculation does not take: a pipe's diameter, length and "
            "roughness and a valve's diameter are above 0, a pump's or hydrant's curve number is not 0.",
            "- Control text is empty.",
            "- A rule longer than 60 characters can not be added: " + std::string(70, 'R'),
        }));
    // The tanks with a missing or unknown type and the node beyond a single were never added;
    // the link with "<NODE>" in its comment stayed a link.
    EXPECT_EQ(NodeCount, 2);
    // An ASSERT, as the lines below read links 1 to 3 by number.
    ASSERT_EQ(LinkCount, 3);
    EXPECT_EQ(LinkNames(1), "L1");
    EXPECT_EQ(LinkRecords(1).Comment.Trimmed(), "has <NODE> inside");
    EXPECT_EQ(LinkNames(2), "L4");
    // The text field is compared by its beginning only, so blanks behind the comment do not
    // matter. The control character and the blank at its start are dropped; the carriage return,
    // null and tab inside each became one blank.
    EXPECT_EQ(LinkRecords(2).Comment.str().rfind("cr nul tab end", 0), 0u);  // no leading blank
    // An end node named in another case is stored under its own name, as the reader gives it.
    EXPECT_EQ(LinkRecords(2).Node1Name.Trimmed(), "B");
    // The end node's name is kept twice, in the link record and in this array; both need the
    // stored spelling B, not the pasted b.
    EXPECT_EQ(LinkNode1Names(2), "B");
    // V2 stands before L4 in the text but is numbered after it: pasted pipes take their place
    // ahead of the valves.
    EXPECT_EQ(LinkNames(3), "V2");
    EXPECT_EQ(LinkKinds(3), kLinkTCV);
    EXPECT_EQ(Valves(1).Setting, 5);
    // The rule too long for its field is refused rather than cut.
    EXPECT_EQ(ControlRules.UBound(), 0);
    EXPECT_EQ(Problems(), "");
}

// A pasted element that names what the project lacks is refused and logged, as one with a
// bad value is: a rule naming a node as a link, a link as a node, an element the network
// lacks or a dynamic rule's link that is no pump; a pump, hydrant or reservoir whose curve
// is not in the project's library. A rule naming an element pasted before it is taken.
TEST_F(ModelTextTest, PastedElementsNamingWhatTheProjectLacksAreRefusedAndLogged) {
    // Gives the project pump curve 7, hydrant curve 8 and volume curve 4; every other curve number
    // in the text below is one the library lacks.
    MakeNetwork();
    // The refusals quote this name, so it has to be set before the paste.
    AppObject().Files().PHFfile = "NET.PHF";
    ui_.msgBoxAnswers = {vbNo};
    // Each refused element has an accepted partner: TV asks for curve 9 and TW for 4, PPPUMP1 for
    // 1 and PU2 for 7. HH is the only link pasted at TW, so its refusal leaves that tank
    // unconnected. The last two rules name PN, NB and PU2, which exist only because of this same
    // text.
    GetXML_Model(
        "<MODEL>\r\n"
        "<NODE><LABEL>NB</LABEL><XCOORD>1</XCOORD><YCOORD>2</YCOORD><ZCOORD>3</ZCOORD></NODE>\r\n"
        "<TANK><NODEID>TV</NODEID><XCOORD>3</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><TYPE>3</TYPE>"
        "<INITLEVEL>1</INITLEVEL><CURVEID>9</CURVEID></TANK>\r\n"
        "<TANK><NODEID>TW</NODEID><XCOORD>4</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><TYPE>3</TYPE>"
        "<INITLEVEL>1</INITLEVEL><CURVEID>4</CURVEID></TANK>\r\n"
        "<LINK><LABEL>PN</LABEL><NODE1>NB</NODE1><NODE2>J1</NODE2><DIAMETER>100</DIAMETER><LENGTH>5</LENGTH>"
        "<ROUGHNESS>.1</ROUGHNESS><CV>False</CV><CLOSABLE>False</CLOSABLE></LINK>\r\n"
        "<PUMP><LABEL>PPPUMP1</LABEL><NODE1>T1</NODE1><NODE2>J3</NODE2><CURVEID>1</CURVEID></PUMP>\r\n"
        "<PUMP><LABEL>PU2</LABEL><NODE1>T1</NODE1><NODE2>J3</NODE2><CURVEID>7</CURVEID></PUMP>\r\n"
        "<HYDRANT><LABEL>HH</LABEL><NODE1>J1</NODE1><NODE2>TW</NODE2><CURVEID>9</CURVEID></HYDRANT>\r\n"
        "<CONTROL><CONTROLTEXT>LINK NB OPEN AT TIME 8 HOURS</CONTROLTEXT></CONTROL>\r\n"
        "<CONTROL><CONTROLTEXT>LINK P1 OPEN IF NODE P1 BELOW 3</CONTROLTEXT></CONTROL>\r\n"
        "<CONTROL><CONTROLTEXT>AT TIME 2 TANK GONE CLOSED</CONTROLTEXT></CONTROL>\r\n"
        "<CONTROL><CONTROLTEXT>LINK P1 DYNAMIC ON NODE J1 PRESSURE 30</CONTROLTEXT></CONTROL>\r\n"
        "<CONTROL><CONTROLTEXT>LINK PN CLOSED IF NODE nb ABOVE 4</CONTROLTEXT></CONTROL>\r\n"
        "<CONTROL><CONTROLTEXT>LINK PU2 DYNAMIC ON NODE J1 PRESSURE 30</CONTROLTEXT></CONTROL>\r\n"
        "</MODEL>");
    EXPECT_EQ(ui_.messages.size(), 1u);
    const std::string cannot = "- Control rule ";
    // The line on TW comes last, behind those of the rules, although the tank stands near the top
    // of the text: whether a node is left without a link is known only when the links have been
    // dealt with. TV is not mentioned there, as it was never added.
    EXPECT_EQ(FileLines("NET.log"),
              (std::vector<std::string>{
                  "- TV: volume curve 9 is not in the project's pump and hydrant library (NET.PHF); the "
                  "calculation takes no reservoir without its curve.",
                  "- PPPUMP1: pump curve 1 is not in the project's pump and hydrant library (NET.PHF); the "
                  "calculation takes no pump without its curve.",
                  "- HH: hydrant curve 9 is not in the project's pump and hydrant library (NET.PHF); the "
                  "calculation takes no hydrant without its curve.",
                  cannot + "LINK NB OPEN AT TIME 8 HOURS can not be added: NB is no link of the network.",
                  cannot + "LINK P1 OPEN IF NODE P1 BELOW 3 can not be added: P1 is no node of the network.",
                  cannot + "AT TIME 2 TANK GONE CLOSED can not be added: GONE is no node of the network.",
                  cannot + "LINK P1 DYNAMIC ON NODE J1 PRESSURE 30 can not be added: P1 is no pump: only a "
                           "pump's speed follows a pressure.",
                  // The reservoir kept (its curve is the library's) without its refused hydrant.
                  "- Node TW stays in the network without a link: its pasted links HH were refused. The "
                  "calculation takes no node without a link; connect the node or delete it.",
              }));
    // A lookup gives 0 for a name the network does not have, and a number above 0 otherwise.
    EXPECT_EQ(FindNodeIndex("TV"), 0);
    EXPECT_GT(FindNodeIndex("TW"), 0);
    EXPECT_EQ(FindLinkIndex("PPPUMP1"), 0);
    EXPECT_EQ(FindLinkIndex("HH"), 0);
    EXPECT_GT(FindLinkIndex("PU2"), 0);
    // The two rules naming what was pasted before them are taken, after the network's own.
    ASSERT_EQ(ControlRules.UBound(), 4);
    // The rule keeps its text as pasted: "nb" finds the node NB but is not rewritten.
    EXPECT_EQ(ControlRules(3).RuleText.Trimmed(), "LINK PN CLOSED IF NODE nb ABOVE 4");
    EXPECT_EQ(ControlRules(4).RuleText.Trimmed(), "LINK PU2 DYNAMIC ON NODE J1 PRESSURE 30");
    EXPECT_EQ(Problems(), "");
}

// Under a comma decimal symbol a rule keeps a name that reads as a number with the comma
// ("1,5" for the link 1.5, as a network read from its files may name one): the pasted rule
// names that link, as the controls file has it.
TEST_F(ModelTextTest, PastedRuleFindsANameKeptWithTheRegionalDecimalSymbol) {
    ScopedRegional comma(CommaSymbols());
    MakeNetwork();
    // Renames P1, link 2, directly in the array; the index knows the new name only after the
    // rebuild.
    LinkNames(2) = "1.5";
    BuildLinkIndex();
    GetXML_Model(
        "<MODEL>\r\n"
        "<CONTROL><CONTROLTEXT>LINK 1,5 CLOSED IF NODE J1 BELOW 3</CONTROLTEXT></CONTROL>\r\n"
        "</MODEL>");
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    // The link itself keeps its point while the rule keeps its comma: the match is made on
    // comparing and neither text is changed.
    EXPECT_GT(FindLinkIndex("1.5"), 0);
    ASSERT_EQ(ControlRules.UBound(), 3);
    EXPECT_EQ(ControlRules(3).RuleText.Trimmed(), "LINK 1,5 CLOSED IF NODE J1 BELOW 3");
    EXPECT_EQ(Problems(), "");
}

TEST_F(ModelTextTest, PumpsWithoutPipesFindTheirEndNodes) {
    // Starts from an empty project with pump curve 3 alone. There is no pipe in the text either,
    // so the pump's end nodes must be found without one having been pasted first.
    Library({3}, {}, {});
    // The tank is named "r" and the pump asks for "R", so the end node is found only if case does
    // not count. The hydrant's ends are good; its curve "x" is its only fault.
    GetXML_Model(
        "<MODEL>\r\n"
        "<NODE><LABEL>A</LABEL><XCOORD>0</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><COMMENT></COMMENT></"
        "NODE>\r\n"
        "<TANK><NODEID>r</NODEID><XCOORD>3</XCOORD><YCOORD>0</YCOORD><ZCOORD>0</ZCOORD><TYPE>1</TYPE>"
        "<INITLEVEL>2</INITLEVEL><MINVOLUME>0</MINVOLUME><COMMENT></COMMENT></TANK>\r\n"
        "<PUMP><LABEL>PU</LABEL><NODE1>R</NODE1><NODE2>A</NODE2><CURVEID>3</CURVEID></PUMP>\r\n"
        "<HYDRANT><LABEL>HY</LABEL><NODE1>A</NODE1><NODE2>R</NODE2><CURVEID>x</CURVEID></HYDRANT>\r\n"
        "</MODEL>");
    EXPECT_EQ(ui_.messages.size(), 1u);  // the hydrant's curve number is no number
    ASSERT_EQ(LinkCount, 1);
    EXPECT_EQ(LinkKinds(1), kLinkPump);
    EXPECT_EQ(NodeNames(LinkNode1(1)), "R");
    // The curve number is read into the link's own array, as for the pump in MakeNetwork.
    EXPECT_EQ(LinkCurveNumbers(1), 3);
    // A tank named in small letters is named in capitals, as a reopen gives it.
    EXPECT_EQ(Tanks(TankCount).NodeName.Trimmed(), "R");
    EXPECT_EQ(Problems(), "");
}

TEST_F(ModelTextTest, PastedLinksAreNamedInCapitalsAsAReopenNamesThem) {
    // The basic-data reader upper-cases every name: a pasted link named otherwise would be
    // renamed by a save and reopen.
    MakeNetwork();
    // One link of each kind that is read separately, all named in small letters. The pump and the
    // hydrant use curves 7 and 8 of MakeNetwork's library, so that nothing but the name is at
    // stake.
    GetXML_Model(
        "<MODEL>\r\n"
        "<LINK><LABEL>p9</LABEL><NODE1>J1</NODE1><NODE2>J3</NODE2><DIAMETER>100</DIAMETER><LENGTH>5</LENGTH>"
        "<ROUGHNESS>.1</ROUGHNESS><LOCALLOSS>0</LOCALLOSS><CV>False</CV><CLOSABLE>False</CLOSABLE>"
        "<COMMENT></COMMENT></LINK>\r\n"
        "<PUMP><LABEL>pu9</LABEL><NODE1>T1</NODE1><NODE2>J3</NODE2><CURVEID>7</CURVEID></PUMP>\r\n"
        "<HYDRANT><LABEL>h9</LABEL><NODE1>J1</NODE1><NODE2>T2</NODE2><CURVEID>8</CURVEID></HYDRANT>\r\n"
        "<VALVE><LABEL>v9</LABEL><TYPE>FCV</TYPE><NODE1>J1</NODE1><NODE2>T1</NODE2><DIAMETER>80</DIAMETER>"
        "<SETTING>3</SETTING><LOCALLOSS>0</LOCALLOSS><COMMENT></COMMENT></VALVE>\r\n"
        "</MODEL>");
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    // Finding the link is not enough, as a lookup may pass over case; the stored name is therefore
    // compared letter by letter. The ASSERT keeps a failed lookup from reading slot 0.
    for (const char* name : {"P9", "PU9", "H9", "V9"}) {
        const int32_t l = FindLinkIndex(name);
        ASSERT_GT(l, 0) << name;
        EXPECT_EQ(LinkNames(l), name);
    }
    // The valve record holds a name of its own beside the link's, and it has to be in capitals
    // too. The pasted valve is the last one, behind the network's V1.
    EXPECT_EQ(Valves(ValveCount).ValveName.Trimmed(), "V9");
}

}  // namespace
}  // namespace pelmo::test
