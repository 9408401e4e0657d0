/*
 * Drives the edits of the network (adding, inserting and removing nodes and links, their table
 * entries and their control rules) against the model's shared global arrays. A test fills the
 * arrays with SetNetwork, builds the name indexes it relies on, calls an edit and reads the arrays
 * back by number, often with Problems() returning "" as proof that they still agree. Expected
 * numbers rest on block order: junctions before tanks, and pipes, pumps, hydrants, then valves
 * among the links. An insert therefore shifts the later blocks, and link ends must follow the
 * nodes that moved.
 */
#include <gtest/gtest.h>

#include <random>

#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "model_test_util.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

using test::LinkSpec;
using test::ModelTest;
using test::Problems;
using test::SetNetwork;

using NetworkEditTest = ModelTest;

int32_t AddPipe(const std::string& name, const std::string& n1, const std::string& n2,
                int16_t kind = kLinkPipe, bool closable = false) {
    // The figures differ from one another so that a swapped argument shows: diameter 150, length
    // 25, roughness 0.1. The comment is built from the name, which lets a test tell whose record
    // landed in a slot.
    return AddLinkRecord(kind, closable, name, n1, n2, 150, 25, 0.1f, 0.5f, 0, kStatusOpen, 0, "c " + name);
}

// 3 junctions and 2 tanks, a pipe from node 2 to tank node 5 and one from node 1 to tank 4.
void JunctionsAndTanks() {
    SetNetwork({"J1", "J2", "J3"}, {"T1", "T2"},
               {{"P1", kLinkPipe, "J2", "T2"}, {"P2", kLinkPipe, "J1", "T1"}});
    BuildNodeIndex();
}

// 5 pipes, 1 pump, 2 valves.
void PipesPumpValves() {
    // Numbers the tests count on: nodes A, B, C, R are 1 to 4; pipes P1 to P5 are links 1 to 5,
    // PU1 is 6, V1 is 7 and V2 is 8. There is no hydrant, so that block starts out empty.
    SetNetwork({"A", "B", "C"}, {"R"},
               {{"P1", kLinkPipe, "A", "B"},
                {"P2", kLinkCheckValvePipe, "B", "C"},
                {"P3", kLinkClosablePipe, "A", "C"},
                {"P4", kLinkPipe, "C", "R"},
                {"P5", kLinkPipe, "A", "R"},
                {"PU1", kLinkPump, "R", "A"},
                {"V1", kLinkPRV, "B", "C"},
                {"V2", kLinkTCV, "C", "A"}});
    BuildNodeIndex();
    BuildLinkIndex();
}

TEST_F(NetworkEditTest, JunctionGoesBeforeTheTanksAndLinksFollowThem) {
    JunctionsAndTanks();
    // A value unlike the 100-odd flags of the fixture, so that flags copied from a neighbouring
    // node cannot pass for the new junction's own.
    NodeInfoMask = 7;
    ASSERT_EQ(Problems(), "");
    // The slot is the old junction count plus one, 3 + 1 = 4, so T1 moves from 4 to 5 and T2 from
    // 5 to 6. Blanks around the name are dropped and it is stored in upper case.
    int32_t j = AddNodeRecord(" new ", 1.5, 2.5, 3.5);
    EXPECT_EQ(j, 4);
    EXPECT_EQ(Problems(), "");
    EXPECT_EQ(JunctionCount, 4);
    EXPECT_EQ(NodeCount, 6);
    EXPECT_EQ(NodeNames(4), "NEW");
    EXPECT_EQ(NodeX(4), 1.5);
    EXPECT_EQ(NodeZ(4), 3.5);
    EXPECT_EQ(NodeInfoFlags(4), 7);
    EXPECT_EQ(NodeNames(5), "T1");
    EXPECT_EQ(NodeNames(6), "T2");
    EXPECT_EQ(NodeX(6), 50.0);  // moved with its tank
    // T2 was node 5, for which the fixture set X to 50 and the flags to 105; both must arrive at 6
    // with the name.
    EXPECT_EQ(NodeInfoFlags(6), 105);
    EXPECT_EQ(LinkNode2(1), 6);  // the pipe to the former node 5 now ends at 6
    EXPECT_EQ(LinkNode1(1), 2);
    EXPECT_EQ(LinkNode2(2), 5);
    // Each tank keeps its own comment, and the new junction starts without any.
    EXPECT_EQ(NodeDemands(1, 5).Comment.Trimmed(), "tank T1");
    EXPECT_EQ(NodeDemands(1, 6).Comment.Trimmed(), "tank T2");
    EXPECT_EQ(NodeDemands(1, 4).Comment.Trimmed(), "");
    EXPECT_EQ(NodeDemandCounts(4), 0);
    EXPECT_EQ(NodeDemands(1, 3).Comment.Trimmed(), "junction J3");
    // A junction leaves the modified flag alone, whereas adding a link or a tank raises it. Code
    // that adds a junction cannot count on this call to mark the project as changed.
    EXPECT_FALSE(ProjectModified);
}

TEST_F(NetworkEditTest, JunctionIntoANetworkOfTanksOnly) {
    // With no junctions the insert lands at slot 1 and the whole node list shifts: T1 goes from 1
    // to 2 and T2 from 2 to 3, so both ends of the one pipe have to be renumbered.
    SetNetwork({}, {"T1", "T2"}, {{"P", kLinkPipe, "T1", "T2"}});
    int32_t j = AddNodeRecord("j", 0, 0, 0);
    EXPECT_EQ(j, 1);
    EXPECT_EQ(LinkNode1(1), 2);
    EXPECT_EQ(LinkNode2(1), 3);
    EXPECT_EQ(Problems(), "");
}

TEST_F(NetworkEditTest, PipeGoesAtTheEndOfThePipeBlock) {
    PipesPumpValves();
    // With choice 0 the map value of a new pipe is its diameter, hence the 150 expected below;
    // choice 7 gives the roughness instead.
    LinkParamChoice = 0;
    // Five pipes exist, so the new one becomes link 6, and the pump and the two valves each move
    // up by one. Appending at the end would break the block order.
    int32_t p = AddPipe("NEW", "a", "R");
    EXPECT_EQ(p, 6);
    EXPECT_EQ(Problems(), "");
    EXPECT_EQ(LinkCount, 9);
    EXPECT_EQ(LinkNames(6), "NEW");
    EXPECT_EQ(LinkNames(7), "PU1");
    EXPECT_EQ(LinkNames(8), "V1");
    EXPECT_EQ(LinkNames(9), "V2");
    EXPECT_EQ(LinkStatus(6), kStatusOpen);
    EXPECT_FLOAT_EQ(LinkMapValues(6), 150);
    EXPECT_FLOAT_EQ(LinkMapLengths(6), 25);
    EXPECT_EQ(LinkNode1(6), 1);  // found by name, case-blind
    EXPECT_EQ(LinkNode2(6), 4);
    EXPECT_EQ(LinkRecords(6).Comment.Trimmed(), "c NEW");
    EXPECT_FLOAT_EQ(LinkRecords(6).Length, 25);
    EXPECT_FLOAT_EQ(LinkRecords(6).Roughness, 0.1f);
    // Everything of the pump moved with it, flow direction included.
    EXPECT_EQ(LinkRecords(7).Comment.Trimmed(), "link PU1");
    // The fixture gave link 6, then the pump, flags 206 and direction -1. The new pipe now in slot
    // 6 must start at direction 0 rather than inherit what the shift left there.
    EXPECT_EQ(LinkInfoFlags(7), 206);
    EXPECT_EQ(LinkFlowDirections(7), -1);
    EXPECT_EQ(LinkFlowDirections(6), 0);
    EXPECT_EQ(ValveCount, 2);
    EXPECT_EQ(PumpCount, 1);
    EXPECT_TRUE(ProjectModified);
}

TEST_F(NetworkEditTest, PumpHydrantAndValveGoIntoTheirBlocks) {
    PipesPumpValves();
    // The pump block ends at 5 pipes + 1 pump = 6, so the second pump takes 7 and the valves move
    // to 8 and 9.
    int32_t pump =
        AddLinkRecord(kLinkPump, false, "PU2", "A", "B", 0, 0, 0, 0, 12, kStatusOpen, 0, "pump two");
    EXPECT_EQ(pump, 7);
    EXPECT_EQ(Problems(), "");
    EXPECT_EQ(LinkCurveNumbers(7), 12);
    EXPECT_EQ(LinkRecords(7).Comment.Trimmed(), "pump two");
    EXPECT_EQ(LinkRecords(6).Comment.Trimmed(), "link PU1");  // the pump before it is untouched
    EXPECT_EQ(LinkRecords(8).Comment.Trimmed(), "link V1");   // the valve that moved up keeps its own

    // The hydrant block is still empty, so its place follows from the blocks before it: 5 pipes +
    // 2 pumps + 1 = 8. The valves move on to 9 and 10.
    int32_t hydrant =
        AddLinkRecord(kLinkHydrant, false, "H1", "B", "C", 80, 0, 0, 0, 3, kStatusOpen, 0, "hyd");
    EXPECT_EQ(hydrant, 8);
    EXPECT_EQ(HydrantCount, 1);
    EXPECT_EQ(Problems(), "");

    // Valves form the last block, so this one is appended at 11 and no link moves. It also needs a
    // record in Valves, whose position 3 matches its rank among the valves.
    int32_t valve =
        AddLinkRecord(kLinkFCV, false, "V3", "A", "C", 200, 0, 0, 0.2f, 0, kStatusOpen, 45, "fcv");
    EXPECT_EQ(valve, 11);
    EXPECT_EQ(LinkCount, 11);
    ASSERT_EQ(ValveCount, 3);
    EXPECT_EQ(Valves.UBound(), 3);
    EXPECT_EQ(Valves(3).ValveName.Trimmed(), "V3");
    EXPECT_FLOAT_EQ(Valves(3).Setting, 45);
    EXPECT_FLOAT_EQ(Valves(3).KindCode, kLinkFCV);
    EXPECT_EQ(Valves(3).Comment.Trimmed(), "fcv");
    EXPECT_FLOAT_EQ(LinkDiameters(11), 200);
    EXPECT_EQ(Problems(), "");
}

TEST_F(NetworkEditTest, ClosablePipeEitherWay) {
    PipesPumpValves();
    // Either the flag on a plain pipe or the kind itself makes a pipe closable, and both must end
    // as the same stored kind.
    int32_t a = AddPipe("C1", "A", "B", kLinkPipe, true);
    int32_t b = AddPipe("C2", "A", "B", kLinkClosablePipe, false);
    EXPECT_EQ(LinkKinds(a), kLinkClosablePipe);
    EXPECT_EQ(LinkKinds(b), kLinkClosablePipe);
    // The check valve kind wins over the closable flag; otherwise the pipe would silently lose its
    // check valve.
    EXPECT_EQ(LinkKinds(AddPipe("CV", "A", "B", kLinkCheckValvePipe, true)), kLinkCheckValvePipe);
    EXPECT_EQ(Problems(), "");
}

TEST_F(NetworkEditTest, MapValueIsTheRoughnessWhileTheMapShowsIt) {
    PipesPumpValves();
    LinkParamChoice = 7;
    int32_t p = AddPipe("R1", "A", "B");
    EXPECT_FLOAT_EQ(LinkMapValues(p), 0.1f);
}

TEST_F(NetworkEditTest, FirstLinkOfAnEmptyNetworkAndResizeToZero) {
    SetNetwork({"A", "B"}, {}, {});
    BuildNodeIndex();
    ResizeLinkArrays(0);
    EXPECT_EQ(LinkNames.UBound(), 0);
    AddPipe("P", "A", "B");
    // Visiting the link arrays through ForEachLinkArray catches one that was left out of the
    // resize, which a look at LinkNames alone would miss.
    ForEachLinkArray([](const auto& a) {
        EXPECT_EQ(a.LBound(), 1);
        EXPECT_EQ(a.UBound(), 1);
    });
    EXPECT_EQ(Problems(), "");
    // A network whose last link went keeps its arrays.
    ResizeLinkArrays(0);
    // Resizing to zero does not shrink the arrays, so their upper bound can exceed the number of
    // links. Loops have to run to LinkCount, not to the bound.
    EXPECT_EQ(LinkNames.UBound(), 1);
}

TEST_F(NetworkEditTest, TankIsAppendedWithItsRecord) {
    SetNetwork({"J1"}, {"T1"}, {});
    // Node 3 follows J1 and T1, and its tank record is number 2, the node number less the one
    // junction. The levels are passed as initial, maximum, minimum.
    int32_t n = AddTankRecord(kTankCylindrical, " tnk ", 5, 6, 7, 1.5f, 9.0f, 0.5f, 12, 3, 2.5f, "a tank");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Problems(), "");
    EXPECT_EQ(TankCount, 2);
    EXPECT_EQ(NodeNames(3), "TNK");
    EXPECT_EQ(NodeKinds(3), kNodeTank);
    EXPECT_EQ(NodeInfoFlags(3), 0);
    EXPECT_EQ(NodeDemandCounts(3), 0);
    EXPECT_EQ(NodeDemands(1, 3).Comment.Trimmed(), "a tank");
    const TankRecord& t = Tanks(2);
    // The node list holds "TNK" while the tank record holds "tnk", so matching a record to its
    // node by name must ignore case.
    EXPECT_EQ(t.NodeName.Trimmed(), "tnk");  // cleaned, not upper-cased
    EXPECT_EQ(t.TankType, kTankCylindrical);
    EXPECT_FLOAT_EQ(t.InitLevel, 1.5f);
    EXPECT_FLOAT_EQ(t.MaxLevel, 9.0f);  // the maximum comes before the minimum
    EXPECT_FLOAT_EQ(t.MinLevel, 0.5f);
    EXPECT_FLOAT_EQ(t.Diameter, 12);
    EXPECT_FLOAT_EQ(t.MinVolume, 3);
    EXPECT_EQ(t.CurveID, 2);  // 2.5 rounds to even
    EXPECT_EQ(t.Comment.Trimmed(), "a tank");
    EXPECT_TRUE(ProjectModified);
}

TEST_F(NetworkEditTest, SlotsMoveEveryLinkArray) {
    PipesPumpValves();
    // The count and the arrays grow first, because the shift moves the last link up into the new
    // slot: V2 goes from 8 to 9. Without that room there would be nowhere to put it.
    ++LinkCount;
    ResizeLinkArrays(LinkCount);
    InsertLinkSlot(2);
    EXPECT_EQ(LinkNames(3), "P2");
    EXPECT_EQ(LinkNames(2), "P2");  // a copy until overwritten
    EXPECT_EQ(LinkNames(9), "V2");
    EXPECT_EQ(LinkRecords(9).Comment.Trimmed(), "link V2");
    // Links are numbered from 1, so slot 0 is refused instead of shifting the arrays from a false
    // start.
    EXPECT_THROW(InsertLinkSlot(0), std::out_of_range);
}

TEST_F(NetworkEditTest, RemovingAPipeAndAPumpKeepsTheBlocks) {
    PipesPumpValves();
    // Numbers 6 and 2 are PU1 and P2. What remains is P1, P3, P4, P5, V1, V2, so P5 drops from 5
    // to 4 and V1 from 7 to 5.
    DeleteNetworkElements({6, 2}, {});  // the pump, then a pipe
    EXPECT_EQ(Problems(), "");
    EXPECT_EQ(LinkCount, 6);
    EXPECT_EQ(LinkNames(4), "P5");
    EXPECT_EQ(LinkNames(5), "V1");
}

TEST_F(NetworkEditTest, RemoveNodeReferencesCleansTheTables) {
    SetNetwork({"J1"}, {"T1", "T2"}, {});
    Tanks(1).NodeName = "t1";  // stored in lower case
    // The quality tables are cleaned only while this is not zero; the next test shows them left
    // alone without it.
    AppObject().Settings().Qualflag = 1;
    InitialQualities.ReDim(0, 2);
    InitialQualities(1).NodeName = "T1";
    InitialQualities(2).NodeName = "J1";
    TankReactions.ReDim(0, 1);
    TankReactions(1).ElementName = "T1";
    QualitySources.ReDim(0, 1);
    // Lower case and a trailing blank must still match node T1, or the source would stay behind
    // for a node that is gone.
    QualitySources(1).NodeName = "t1 ";
    PressureSettings.ReDim(0, 1);
    PressureSettings(1).NodeName = "T1";
    // Node 2 is T1. Its tank record goes and T2's moves down to 1, while the J1 entry in
    // InitialQualities closes up from 2 to 1.
    RemoveNodeReferences(2);
    EXPECT_EQ(Tanks(1).NodeName.Trimmed(), "T2");
    EXPECT_EQ(InitialQualities.UBound(), 1);
    EXPECT_EQ(InitialQualities(1).NodeName.Trimmed(), "J1");
    EXPECT_EQ(TankReactions.UBound(), 0);
    EXPECT_EQ(QualitySources.UBound(), 0);
    // Real entries start at 1 and entry 0 is a spare, so an emptied table has bounds 0 to 0 and
    // loops from 1 to the upper bound do nothing.
    EXPECT_EQ(PressureSettings.LBound(), 0);  // only the spare entry is left
    EXPECT_EQ(PressureSettings.UBound(), 0);
}

TEST_F(NetworkEditTest, WithoutQualityAnalysisTheQualityTablesStay) {
    SetNetwork({"J1"}, {}, {{"P1", kLinkPipe, "J1", "J1"}});
    InitialQualities.ReDim(0, 1);
    InitialQualities(1).NodeName = "J1";
    BulkReactions.ReDim(0, 1);
    BulkReactions(1).ElementName = "P1";
    // No quality analysis is set yet, so both calls must leave the entries for J1 and P1 where
    // they are.
    RemoveNodeReferences(1);
    RemoveLinkReferences(1);
    EXPECT_EQ(InitialQualities.UBound(), 1);
    EXPECT_EQ(BulkReactions.UBound(), 1);
    AppObject().Settings().Qualflag = 2;
    WallReactions.ReDim(0, 2);
    WallReactions(1).ElementName = "X";
    WallReactions(2).ElementName = "p1";
    // The same call now cleans both reaction tables. "p1" matches P1 despite its case, and "X"
    // stays at position 1.
    RemoveLinkReferences(1);
    EXPECT_EQ(BulkReactions.UBound(), 0);
    ASSERT_EQ(WallReactions.UBound(), 1);
    EXPECT_EQ(WallReactions(1).ElementName.Trimmed(), "X");
}

void SetRules(std::initializer_list<const char*> rules) {
    // Entry 0 is the spare and rules fill from 1. ControlsLoaded is left to the test, since rules
    // are neither asked about nor removed without it.
    ControlRules.ReDim(0, int32_t(rules.size()));
    int32_t i = 0;
    for (const char* r : rules) {
        ++i;
        ControlRules(i).RuleText = r;
        // The comment records the rule's first position, which shows whether text and comment move
        // together when an earlier rule is removed.
        ControlRules(i).Comment = "rule " + std::to_string(i);
    }
}

std::vector<std::string> RuleTexts() {
    std::vector<std::string> t;
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) t.push_back(ControlRules(i).RuleText.Trimmed());
    return t;
}

TEST_F(NetworkEditTest, ControlRulesNamingALinkGoAfterTheQuestion) {
    PipesPumpValves();
    ControlsLoaded = true;
    AppObject().Name = "Title";
    // Names match as whole words and without regard to case: the first and third rules name P1,
    // while P10 in the second does not count.
    SetRules({"LINK P1 OPEN IF NODE A BELOW 10", "LINK P10 CLOSED AT TIME 2", "link p1 closed at time 5",
              "LINK V1 OPEN AT TIME 1"});
    {
        ScopedRecordingUi ui;
        ui.msgBoxAnswers = {vbNo};
        RemoveCtrlRow(1, kCtrlLink, true);
        ASSERT_EQ(ui.messages.size(), 1u);
        // The question names the rules it concerns.
        EXPECT_EQ(ui.messages[0].prompt, Str(1199) +
                                             "\n\nThe control rules concerned:\n"
                                             "LINK P1 OPEN IF NODE A BELOW 10\nlink p1 closed at time 5");
        EXPECT_EQ(ui.messages[0].style, vbYesNo + vbQuestion);
        EXPECT_EQ(ui.messages[0].title, "Title");
        EXPECT_EQ(RuleTexts().size(), 4u);
    }
    ScopedRecordingUi ui;
    ui.msgBoxAnswers = {vbYes};
    // Rules 1 and 3 go, so rule 2 moves to position 1 and has to bring its comment along.
    RemoveLinkReferences(1);
    EXPECT_EQ(RuleTexts(), (std::vector<std::string>{"LINK P10 CLOSED AT TIME 2", "LINK V1 OPEN AT TIME 1"}));
    EXPECT_EQ(ControlRules(1).Comment.Trimmed(), "rule 2");
    // No rule names P5: nothing is asked.
    RemoveLinkReferences(5);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(NetworkEditTest, AreaRemovalRemovesRulesWithoutAsking) {
    SetNetwork({"N1", "N2"}, {"T1"}, {});
    ControlsLoaded = true;
    SetRules({"LINK X OPEN IF NODE N1 BELOW 3", "LINK Y OPEN IF TANK T1 ABOVE 2",
              "LINK Z OPEN IF NODE N2 BELOW 3"});
    // While an area is being removed the question is skipped and the rules go directly, sparing
    // the user one question per element.
    RemoveAreaInside = true;
    ScopedRecordingUi ui;
    RemoveNodeReferences(1);
    // T1 is still node 3 after the first call: RemoveNodeReferences cleans up what refers to a
    // node but does not take it out of the node arrays.
    RemoveNodeReferences(3);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(RuleTexts(), (std::vector<std::string>{"LINK Z OPEN IF NODE N2 BELOW 3"}));
}

// Rules that name a node (after NODE or TANK) or a link (after LINK) the network does not
// hold, each with the names that are missing; a note after ";" names nothing, and under a
// decimal comma the rule's "1,5" is the node the file calls "1.5". Told once, only the rules
// an edit has added to the list.
TEST_F(NetworkEditTest, RulesNamingMissingElementsAreListedAndToldOnce) {
    SetNetwork({"A", "1.5"}, {"T"}, {{"P1", kLinkPipe, "A", "T"}});
    BuildNodeIndex();
    BuildLinkIndex();
    ControlsLoaded = true;
    test::ScopedRegional comma(test::CommaSymbols());
    SetRules({"LINK P1 OPEN IF NODE A BELOW 10", "LINK GONE OPEN IF NODE LOST BELOW 2 ; NODE X",
              "TANK T OPEN AT TIME 2", "LINK P1 OPEN IF NODE 1,5 BELOW 2", "link p1 open if tank t above 1"});
    // Only the second rule is listed, for GONE and LOST. This snapshot, taken before the edit, is
    // what the later call compares with.
    const std::vector<std::string> before = RulesNamingMissingElements();
    EXPECT_EQ(before,
              (std::vector<std::string>{"LINK GONE OPEN IF NODE LOST BELOW 2 ; NODE X   (GONE, LOST)"}));
    ScopedRecordingUi ui;
    // Nothing has changed since the snapshot, so no message may appear, even though one rule is
    // already at fault.
    TellRulesNamingMissingElements(before);
    EXPECT_TRUE(ui.messages.empty());
    // Tank T goes while P1 stays, now looped at A, so the only name newly missing is T. P1 keeps
    // number 1, and just the node index is rebuilt.
    SetNetwork({"A", "1.5"}, {}, {{"P1", kLinkPipe, "A", "A"}});
    BuildNodeIndex();
    TellRulesNamingMissingElements(before);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The rule with GONE and LOST is not repeated, and the missing name is given as the rule
    // spells it, "T" or "t".
    EXPECT_EQ(ui.messages[0].prompt,
              Str(2827) + "\n\nTANK T OPEN AT TIME 2   (T)\nlink p1 open if tank t above 1   (t)");
    ControlsLoaded = false;
    EXPECT_TRUE(RulesNamingMissingElements().empty());
}

TEST_F(NetworkEditTest, RulesStayWithoutALoadedControlsFile) {
    SetNetwork({"N1"}, {}, {});
    SetRules({"LINK X OPEN IF NODE N1 BELOW 3"});
    ScopedRecordingUi ui;
    // A Yes stands ready, so a question asked by mistake would remove the rule and fail the count
    // below.
    ui.msgBoxAnswers = {vbYes};
    RemoveNodeReferences(1);
    EXPECT_EQ(RuleTexts().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(NetworkEditTest, RuleOfTheFullWidthEndingInTheName) {
    SetNetwork({}, {}, {{"LONGPIPE", kLinkPipe, "", ""}});
    ControlsLoaded = true;
    std::string rule = "LINK LONGPIPE";
    // "LINK LONGPIPE" has 13 characters: 47 X, a blank and these make 61, and the cut below drops
    // one X to leave 60. The name then ends exactly at the field's end, with no blank after it to
    // mark where it stops.
    rule = std::string(60 - rule.size(), 'X') + " " + rule;
    rule = rule.substr(rule.size() - 60);
    SetRules({rule.c_str()});
    // This flag also removes rules without a question, so no answer needs to be queued.
    RemoveAreaOutside = true;
    RemoveLinkReferences(1);
    EXPECT_TRUE(RuleTexts().empty());
}

TEST_F(NetworkEditTest, CollectNodeLinks) {
    PipesPumpValves();
    // Node 0 yields no collection at all, which callers must tell apart from a collection that is
    // empty.
    EXPECT_FALSE(CollectNodeLinks(0, 0).has_value());
    // The second argument is a link to leave out, and 0 leaves out none. Numbers come back as text
    // in ascending order.
    auto links = CollectNodeLinks(1, 3);  // A: P1, P3, P5, PU1, V2 without P3
    ASSERT_TRUE(links.has_value());
    std::vector<std::string> got;
    links->ForEach([&](const std::string& s) { got.push_back(s); });
    EXPECT_EQ(got, (std::vector<std::string>{"1", "5", "6", "8"}));
    auto none = CollectNodeLinks(4, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->Count(), 3);
}

TEST_F(NetworkEditTest, NewNamesTakeTheFirstFreeNumber) {
    SetNetwork({"N001"}, {}, {{"L001", kLinkPipe, "", ""}, {"l002", kLinkPipe, "", ""}});
    BuildNodeIndex();
    BuildLinkIndex();
    AppObject().Settings().PrefixLink = "L";
    AppObject().Settings().PrefixNode = "N";
    // L001 is taken and so is l002, since case is ignored, which leaves L003. The counter is
    // padded to three digits and an empty prefix gives the bare number, as in "001" below.
    EXPECT_EQ(NewLinkName(), "L003");
    EXPECT_EQ(NewNodeName(), "N002");
    AppObject().Settings().PrefixNode = "";
    EXPECT_EQ(NewNodeName(), "001");
}

// After 999 the counter goes on: a "$" in front would hide the new element on the map.
TEST_F(NetworkEditTest, NewNamesCountOnPast999) {
    std::vector<LinkSpec> links;
    for (int i = 1; i <= 999; ++i) {
        char name[16];
        // Fills L001 to L999 without a gap, so the next name needs a fourth digit: three is the
        // least width, not a limit.
        std::snprintf(name, sizeof name, "L%03d", i);
        links.push_back({name, kLinkPipe, "", ""});
    }
    links.push_back({"$L001", kLinkPipe, "", ""});
    SetNetwork({}, {}, links);
    BuildLinkIndex();
    AppObject().Settings().PrefixLink = "L";
    EXPECT_EQ(NewLinkName(), "L1000");
}

// Random adds of every kind, checked after each step; the node index is rebuilt after
// nodes were added, as the callers do.
TEST_F(NetworkEditTest, RandomEditsKeepTheModelConsistent) {
    SetNetwork({"J0"}, {"T0"}, {});
    BuildNodeIndex();
    // A fixed seed repeats the same sequence of edits, so a failure at a given step can be
    // reproduced.
    std::mt19937 random(7);
    int added = 0;
    for (int step = 0; step < 300; ++step) {
        int what = int(random() % 4);
        std::string name = "E" + std::to_string(step);
        if (what == 0) {
            AddNodeRecord(name, step, step, 1);
            // A new junction shifts the tanks, so an index built earlier would give later links
            // the wrong end numbers.
            BuildNodeIndex();
        } else if (what == 1) {
            AddTankRecord(kTankFixedHead, name, step, step, 1, 2, 3, 1, 4, 0, 0, "tank " + name);
            BuildNodeIndex();
        } else {
            // Kinds 0 to 9 put links into the different blocks, and both ends may fall on the same
            // node, so self-loops are covered too.
            int16_t kind = int16_t(random() % 10);
            std::string n1 = NodeNames(int32_t(random() % uint32_t(NodeCount)) + 1);
            std::string n2 = NodeNames(int32_t(random() % uint32_t(NodeCount)) + 1);
            AddLinkRecord(kind, random() % 2 == 0, name, n1, n2, 100, 10, 0.1f, 0, 1, kStatusOpen, 0, name);
            ++added;
        }
        // Stopping at the first inconsistent step names the edit that caused it; later steps would
        // only build on damaged arrays.
        ASSERT_EQ(Problems(), "") << "after step " << step;
    }
    // Every tank kept its comment through the junction inserts.
    for (int32_t i = JunctionCount + 1; i <= NodeCount; ++i)
        EXPECT_EQ(NodeDemands(1, i).Comment.Trimmed(), "tank " + NodeNames(i));
    // The loop keeps only the node index current, so the link index has to be built before
    // Problems is told that both can be checked.
    BuildLinkIndex();
    EXPECT_EQ(Problems({.indexesBuilt = true}), "");
    // The network began without links, so the count must equal the number of link adds.
    EXPECT_EQ(LinkCount, added);
}

}  // namespace
}  // namespace pelmo
