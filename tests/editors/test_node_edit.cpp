// The node editor's commits without windows: block moves, renames with their questions, the
// checks of OK, new nodes and their kept defaults, the water-quality and threshold records,
// and a long random sequence of edits, each followed by the model's consistency check.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "editors/control_rules_check.h"
#include "editors/node_edit.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/ranges.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo::test {
namespace {

// Every invariant the node commits keep, beyond the model's own check: reservoir record t
// belongs to node JunctionCount + t by name, and the link and valve records name the nodes
// that the link ends are.
std::string Invariants() {
    // Violations gather here as text, one line each, so an empty string means that all of them
    // held. Tests compare the result with "", and a failure then prints what broke and at which
    // record.
    std::string p = Problems();
    for (int32_t t = 1; t <= TankCount; ++t)
        if (Tanks(t).NodeName.Trimmed() != NodeNames(JunctionCount + t))
            p += "Tanks(" + std::to_string(t) + ") is " + Tanks(t).NodeName.Trimmed() + ", node " +
                 NodeNames(JunctionCount + t) + "\n";
    for (int32_t l = 1; l <= LinkCount; ++l) {
        // A link end below 1 refers to no node, so there is no name to compare and the link is
        // passed over.
        if (LinkNode1(l) < 1 || LinkNode2(l) < 1) continue;
        if (LinkRecords(l).Node1Name.Trimmed() != NodeNames(LinkNode1(l)) ||
            LinkRecords(l).Node2Name.Trimmed() != NodeNames(LinkNode2(l)))
            p += "link record " + std::to_string(l) + " names other nodes\n";
    }
    for (int32_t v = 1; v <= ValveCount; ++v) {
        // The valves are the last ValveCount links, in record order, so valve v is link LinkCount
        // - ValveCount + v. In SixNodes() that is 8 - 1 + 1 = 8, the link V1. A link order that
        // mixes valves with pipes would break this lookup.
        const int32_t l = LinkCount - ValveCount + v;
        if (Valves(v).Node1Name.Trimmed() != NodeNames(LinkNode1(l)) ||
            Valves(v).Node2Name.Trimmed() != NodeNames(LinkNode2(l)))
            p += "valve record " + std::to_string(v) + " names other nodes\n";
    }
    return p;
}

// The end nodes of every link, by name, through the end numbers.
std::vector<std::string> EndsByNumber() {
    // Numbers are resolved to names here, so a correct renumbering leaves the list unchanged:
    // "P5:T3-J1" reads the same when J1 goes from node 1 to node 6. An end number that was not
    // adjusted shows up as another node's name.
    std::vector<std::string> ends;
    for (int32_t l = 1; l <= LinkCount; ++l)
        ends.push_back(LinkNames(l) + ":" + NodeNames(LinkNode1(l)) + "-" + NodeNames(LinkNode2(l)));
    return ends;
}

// What a refused OK must leave alone, as text.
std::string Snapshot() {
    // Two snapshots are compared for equality and never parsed, so values may run together without
    // a separator. ProjectModified is part of the text, so a refused OK that marked the project as
    // changed would be noticed. DialogCancelled is left out, because a refusal sets it.
    std::ostringstream s;
    s << NodeCount << ' ' << JunctionCount << ' ' << TankCount << ' ' << LinkCount << ' ' << GrowthPatternRows
      << ' ' << ProjectModified << '\n';
    for (int32_t i = 1; i <= NodeCount; ++i) {
        s << NodeNames(i) << ' ' << NodeX(i) << ' ' << NodeY(i) << ' ' << NodeZ(i) << ' ' << NodeKinds(i)
          << ' ' << NodeDemandCounts(i) << ' ' << NodeInfoFlags(i);
        // All five categories are written, not just the first NodeDemandCounts(i), because the
        // ones beyond the count keep values of their own that a refusal must not touch either.
        for (int32_t c = 1; c <= 5; ++c) {
            const NodeDemand& d = NodeDemands(c, i);
            s << '|' << d.AvgDemand << d.HourPattern.str() << d.GrowthPattern.str() << d.Comment.str();
        }
        s << '\n';
    }
    for (int32_t t = 0; t <= Tanks.UBound(); ++t)
        s << Tanks(t).NodeName.str() << Tanks(t).TankType << ' ' << Tanks(t).InitLevel << Tanks(t).CurveID
          << Tanks(t).Comment.str() << '\n';
    // The bound is the array's and not LinkCount, since records may exist beyond the last link;
    // RenameTest adds such a record.
    for (int32_t l = 1; l <= LinkRecords.UBound(); ++l)
        s << LinkRecords(l).Node1Name.str() << LinkRecords(l).Node2Name.str() << '\n';
    for (int32_t l = 1; l <= LinkCount; ++l)
        s << LinkNode1Names(l) << LinkNode2Names(l) << LinkNode1(l) << ' ' << LinkNode2(l) << '\n';
    for (int32_t v = 1; v <= ValveCount; ++v)
        s << Valves(v).Node1Name.str() << Valves(v).Node2Name.str() << '\n';
    // The record lists count from 1, so a list dimensioned (0, 0) has the upper bound 0 and the
    // loop runs no pass.
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) s << ControlRules(i).RuleText.str() << '\n';
    for (int32_t i = 1; i <= InitialQualities.UBound(); ++i)
        s << InitialQualities(i).NodeName.str() << InitialQualities(i).InitialQuality << '\n';
    for (int32_t i = 1; i <= TankReactions.UBound(); ++i) s << TankReactions(i).ElementName.str() << '\n';
    for (int32_t i = 1; i <= QualitySources.UBound(); ++i) s << QualitySources(i).NodeName.str() << '\n';
    for (int32_t i = 1; i <= PressureSettings.UBound(); ++i)
        s << PressureSettings(i).NodeName.str() << PressureSettings(i).Setting << '\n';
    s << TraceNodeName.str();
    return s.str();
}

// The model lives in global state, so each test builds its network first and then goes through the
// same steps as the dialog: take the fields of a node, change some of them as text, commit them,
// and look at the globals. Edit() and Add() wrap these steps for an existing and for a new node.
class NodeEditTest : public ModelTest {
protected:
    // The base class resets first, then the lists used by these tests are emptied. Without this,
    // records left in the globals by one test would count as records written by the next. An upper
    // bound of 0 stands for no records, as the first one has index 1.
    void SetUp() override {
        ModelTest::SetUp();
        LanguageOffset = 3000;
        TimeUnitHour = "hr";
        TimeUnitDay = "day";
        NewNodeDemands.ReDim(0, 0);
        InitialQualities.ReDim(0, 0);
        TankReactions.ReDim(0, 0);
        QualitySources.ReDim(0, 0);
        PressureSettings.ReDim(0, 0);
        ControlRules.ReDim(0, 0);
        TankCurves.ReDim(0, 0);
    }
    // Three junctions and three reservoirs, with links that the moves renumber: a self-loop,
    // links between reservoirs, a pump and a valve (its record naming its ends).
    static void SixNodes() {
        // The junctions get the numbers 1 to 3 and the reservoirs 4 to 6, so the tests can use
        // bare numbers: Edit(2, ...) changes J2, and Edit(5, ...) changes T2, whose record is
        // Tanks(5 - 3) = Tanks(2).
        SetNetwork({"J1", "J2", "J3"}, {"T1", "T2", "T3"},
                   {{"P1", kLinkPipe, "J1", "J2"},
                    {"P2", kLinkPipe, "J2", "T1"},
                    {"P3", kLinkPipe, "T1", "T2"},
                    {"P4", kLinkPipe, "J3", "J3"},
                    {"P5", kLinkPipe, "T3", "J1"},
                    {"P6", kLinkPipe, "T2", "T3"},
                    {"PU1", kLinkPump, "J1", "J3"},
                    {"V1", kLinkPRV, "J3", "T3"}});
        // The valve's end names are set by hand because Invariants() compares them with the ends
        // of link 8. The two indexes are built last, from the finished names.
        Valves(1).Node1Name = "J3";
        Valves(1).Node2Name = "T3";
        BuildNodeIndex();
        BuildLinkIndex();
    }
    // Plays the dialog for an existing node: the fields as shown, one change to them, then OK. The
    // callback stands for the message boxes; it appends each question's id to asked, in order,
    // when a list is given, and gives the same answer, yes, to each of them. Without a list the
    // questions go unrecorded but are still answered.
    static NodeCommit Edit(int32_t node, const std::function<void(NodeFields&)>& change,
                           std::vector<int32_t>* asked = nullptr, bool yes = true) {
        NodeFields f = NodeFieldsOf(node);
        change(f);
        return StoreModifiedNode(node, f, [asked, yes](int32_t id) {
            if (asked) asked->push_back(id);
            return yes;
        });
    }
    // The new node is placed at x 5, y 6 unless the change says otherwise. StoreNewNode() takes no
    // callback for questions, unlike the commit of an existing node.
    static NodeCommit Add(const std::function<void(NodeFields&)>& change) {
        NodeFields f = NewNodeFields(5, 6);
        change(f);
        return StoreNewNode(f);
    }
};

// ---------------------------------------------------------------------------------------
// Moving between the junction block and the reservoir block

TEST_F(NodeEditTest, KindChangesMoveTheNodeAndEveryLinkKeepsItsEnds) {
    // A junction that becomes a reservoir goes to the end of the node list, so the new index is 6
    // whichever junction it was. A reservoir that becomes a junction goes right behind the last
    // junction, to 3 + 1 = 4. For T3 that means T1 and T2 move up from 4 and 5 to 5 and 6.
    struct Case {
        const char* node;
        const char* kind;  // the kind chosen
        int32_t newIndex;
    } cases[] = {
        {"J1", "Reservoir", 6}, {"J2", "Reservoir", 6}, {"J3", "Reservoir", 6},
        {"T1", "Node", 4},      {"T2", "Node", 4},      {"T3", "Node", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // The network is rebuilt for each case, since the moves of the previous case leave the
        // nodes in another order and the expected indexes hold for the original one.
        SixNodes();
        const std::vector<std::string> ends = EndsByNumber();
        // The coordinates are remembered by name, because after a move the same index belongs to
        // another node. A shift that moved names but left coordinates behind would fail the
        // comparison further down.
        std::map<std::string, double> x;
        for (int32_t i = 1; i <= NodeCount; ++i) x[NodeNames(i)] = NodeX(i);
        const int32_t i = FindNodeIndex(c.node);
        const int32_t flags = NodeInfoFlags(i);
        const NodeCommit r = Edit(i, [&](NodeFields& f) { f.kind = c.kind; });
        // The message behind the assertion is evaluated just when the assertion fails, that is
        // when a refusal exists, so reading through r.refusal is valid here.
        ASSERT_FALSE(r.refusal) << r.refusal->message;
        EXPECT_EQ(r.node, c.newIndex);
        EXPECT_EQ(NodeNames(r.node), c.node);
        EXPECT_EQ(CurrentNodeIndex, r.node);
        EXPECT_EQ(FindNodeIndex(c.node), r.node);
        EXPECT_EQ(NodeInfoFlags(r.node), flags);
        EXPECT_EQ(EndsByNumber(), ends);
        for (int32_t n = 1; n <= NodeCount; ++n) EXPECT_EQ(NodeX(n), x[NodeNames(n)]) << NodeNames(n);
        EXPECT_EQ(Invariants(), "");
        EXPECT_TRUE(ProjectModified);
        EXPECT_FALSE(DialogCancelled);
        // And back: the round trip keeps every link's end names as well.
        const NodeCommit back = Edit(
            r.node, [&](NodeFields& f) { f.kind = NodeKindNames(std::string(c.kind) == "Node" ? 1 : 0); });
        ASSERT_FALSE(back.refusal);
        // The round trip restores the ends but not the order: J1 goes from 1 to 6 and comes back
        // at 3, behind J2 and J3. The comparison by name is unaffected by that.
        EXPECT_EQ(EndsByNumber(), ends);
        EXPECT_EQ(Invariants(), "");
    }
}

TEST_F(NodeEditTest, ReservoirTurnedJunctionAndBackWritesWhatTheKindTakes) {
    SixNodes();
    // Tanks(2) is the record of T2, node 5. It starts with diameter 12, so the 8 checked at the
    // end can come only from the fields typed on the way back.
    Tanks(2).TankType = kTankCylindrical;
    Tanks(2).Diameter = 12;
    NodeCommit r = Edit(5, [](NodeFields& f) {
        f.kind = "Node";
        f.demandCount = "2";
        // Of the six texts, the first is the demand, the second the hour pattern, the third the
        // day pattern and the last the growth pattern. The second row leaves its day pattern empty
        // to see how an empty text is stored.
        f.categories[0] = {"3,5", "1", "2", "0", "0", "7"};
        f.categories[1] = {"1", "2", "", "0", "0", "0"};
        f.comment = "was a tank";
    });
    ASSERT_FALSE(r.refusal);
    // Three junctions stand before the reservoirs, so T2 lands at 3 + 1 = 4.
    ASSERT_EQ(r.node, 4);
    EXPECT_EQ(JunctionCount, 4);
    EXPECT_EQ(TankCount, 2);
    EXPECT_EQ(NodeDemandCounts(4), 2);
    EXPECT_FLOAT_EQ(NodeDemands(1, 4).AvgDemand, 3.5f);  // "," read as the decimal symbol, as it is typed
    // An empty pattern is stored as blanks over the three characters of the field. str() shows
    // these, while Trimmed() would hide them.
    EXPECT_EQ(NodeDemands(2, 4).DayPattern.str(), "   ");
    EXPECT_EQ(NodeDemands(1, 4).Comment.Trimmed(), "was a tank");
    // The count of growth rows follows the highest growth number among the categories in use, here
    // 7 from the first row against 0 from the second.
    EXPECT_EQ(GrowthPatternRows, 7);
    // The junction becomes the last reservoir: a cylindrical one gets its levels and no curve.
    r = Edit(4, [](NodeFields& f) {
        f.kind = "Reservoir";
        f.tankType = kTankCylindrical;
        f.initLevel = "2";
        f.minLevel = "1";
        f.maxLevel = "5";
        f.diameter = "8";
        f.minVolume = "3";
        // A curve number is typed although the type is cylindrical. The library is empty, so this
        // curve would be refused for a volume-curve reservoir; here it is ignored and CurveID is
        // stored as 0.
        f.curve = " 7";
    });
    ASSERT_FALSE(r.refusal);
    ASSERT_EQ(r.node, 6);
    // The reference is taken after the commit, because the commit resizes and shifts the reservoir
    // records, and a reference taken earlier could be left pointing at the wrong one.
    const TankRecord& t = Tanks(3);
    EXPECT_EQ(t.TankType, kTankCylindrical);
    EXPECT_FLOAT_EQ(t.MaxLevel, 5);
    EXPECT_FLOAT_EQ(t.Diameter, 8);
    EXPECT_EQ(t.CurveID, 0);
    EXPECT_EQ(t.Comment.Trimmed(), "was a tank");
    // A reservoir has no demand categories: the count drops to 0 and the categories return to
    // their zero state, the third included, which was not in use before.
    EXPECT_EQ(NodeDemandCounts(6), 0);
    EXPECT_EQ(NodeDemands(3, 6).HourPattern.Trimmed(), "0");
    EXPECT_EQ(Invariants(), "");
}

TEST_F(NodeEditTest, TheOnlyReservoirLeavesAndComesBack) {
    // R is node 2 and the first end of the link. With one junction before it, R keeps number 2 in
    // both directions; what changes is the block it belongs to, and with it the counts and the
    // record array, which must shrink to the upper bound 0 and grow again.
    SetNetwork({"A"}, {"R"}, {{"L", kLinkPipe, "R", "A"}});
    BuildNodeIndex();
    ASSERT_FALSE(Edit(2, [](NodeFields& f) { f.kind = "Node"; }).refusal);
    EXPECT_EQ(TankCount, 0);
    EXPECT_EQ(Tanks.UBound(), 0);
    EXPECT_EQ(JunctionCount, 2);
    EXPECT_EQ(NodeNames(LinkNode1(1)), "R");
    ASSERT_FALSE(Edit(2, [](NodeFields& f) { f.kind = "Reservoir"; }).refusal);
    EXPECT_EQ(Tanks.UBound(), 1);
    EXPECT_EQ(Invariants(), "");
}

TEST_F(NodeEditTest, MovesRenumberLinkEndsDirectly) {
    // These calls skip the commit and see the bare move. Afterwards the order is J2, J3, T1, T2,
    // T3, J1, so J3 is node 2, T3 is node 5 and J1 is node 6. P4 has J3 at both ends, and each end
    // must come down by exactly one.
    SixNodes();
    // J1 to the end: the self-loop of J3 and the links of the reservoirs move down one.
    EXPECT_EQ(MoveNodeToReservoirBlock(1), 6);
    EXPECT_EQ(NodeNames(6), "J1");
    EXPECT_EQ(LinkNode1(4), 2);  // P4 J3-J3
    EXPECT_EQ(LinkNode2(4), 2);
    EXPECT_EQ(LinkNode2(5), 6);  // P5 T3-J1
    EXPECT_EQ(LinkNode1(5), 5);
    // The move adds an empty fourth reservoir record for the node. Name and values are not the
    // move's work: a caller that stops here leaves a record that names no node, which breaks the
    // rule that Invariants() checks.
    EXPECT_EQ(Tanks.UBound(), 4);
    EXPECT_EQ(Tanks(4).NodeName.Trimmed(), "");
    EXPECT_EQ(NodeDemands(1, 6).Comment.Trimmed(), "");
    // A node that is no junction (or no reservoir) is a programming error.
    EXPECT_THROW(MoveNodeToReservoirBlock(5), std::out_of_range);
    // After the first move two junctions remain, so node 5 is a reservoir and node 1 a junction,
    // each one the wrong kind for the move it is given.
    EXPECT_THROW(MoveNodeToJunctionBlock(1), std::out_of_range);
}

// ---------------------------------------------------------------------------------------
// Renames

class RenameTest : public NodeEditTest {
protected:
    // The names N1, N10 and N1A begin alike, so a replacement that matched the beginning of a word
    // instead of the whole word would damage rules and records of the other nodes. The tests call
    // SetUp() again to start from the same data, so it must set everything that a rename changes.
    void SetUp() override {
        NodeEditTest::SetUp();
        SetNetwork(
            {"N1", "N10", "N1A"}, {"TK"},
            {{"L1", kLinkPipe, "N1", "N10"}, {"L2", kLinkPipe, "TK", "N1"}, {"V1", kLinkTCV, "N1A", "N1"}});
        Valves(1).Node1Name = "N1A";
        Valves(1).Node2Name = "N1";
        // A record beyond the last link that still names the node.
        LinkRecords.ReDimPreserve(1, LinkCount + 1);
        LinkRecords(LinkCount + 1).Node1Name = "N1";
        BuildNodeIndex();
        // These two flags decide whether the rules and the water-quality records count at all;
        // with a flag off, the matching question is not asked even though the data is there.
        ControlsLoaded = WqiFileLoaded = true;
        ControlRules.ReDim(0, 3);
        ControlRules(1).RuleText = "LINK L1 CLOSED IF NODE N1 ABOVE 5";
        ControlRules(2).RuleText = "LINK L1 OPEN IF NODE N10 BELOW 2";
        ControlRules(3).RuleText = "LINK L2 OPEN IF NODE N1A BELOW 2";
        AppObject().Settings().Qualflag = 1;
        InitialQualities.ReDim(0, 2);
        // Lower case and a trailing blank: the record must still be recognised as belonging to N1.
        InitialQualities(1).NodeName = "n1 ";
        InitialQualities(2).NodeName = "N10";
        QualitySources.ReDim(0, 1);
        QualitySources(1).NodeName = "N1";
        PressureSettings.ReDim(0, 3);
        PressureSettings(1).NodeName = "N1";
        PressureSettings(2).NodeName = "N10";
        // A second threshold for N1, so a rename that stopped at the first match would leave this
        // one with the old name.
        PressureSettings(3).NodeName = "N1";
        TraceNodeName = "N1";
    }
};

TEST_F(RenameTest, ANewNameReachesLinksAlwaysAndRulesAndQualityDataOnYes) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        // The fixture has already run once before the test body. The second pass needs it again
        // because the first pass has renamed N1.
        SetUp();
        std::vector<int32_t> asked;
        const NodeCommit r = Edit(
            1, [](NodeFields& f) { f.name = " x9 "; }, &asked, yes);
        ASSERT_FALSE(r.refusal);
        // Each question comes once, the one for the rules (1199) before the one for the quality
        // data (1200), however many records match. Answering No to the first does not suppress the
        // second, since the list is the same in both passes.
        EXPECT_EQ(asked, (std::vector<int32_t>{1199, 1200}));
        // The typed " x9 " is stored without its blanks and in capitals.
        EXPECT_EQ(NodeNames(1), "X9");
        // The links, their records (also beyond the last link) and the valve record: always.
        EXPECT_EQ(LinkNode1Names(1), "X9");
        EXPECT_EQ(LinkNode2Names(2), "X9");
        EXPECT_EQ(LinkRecords(1).Node1Name.Trimmed(), "X9");
        EXPECT_EQ(LinkRecords(4).Node1Name.Trimmed(), "X9");
        EXPECT_EQ(Valves(1).Node2Name.Trimmed(), "X9");
        EXPECT_EQ(Valves(1).Node1Name.Trimmed(), "N1A");
        // The pressure thresholds belong to the node, whatever the answers.
        EXPECT_EQ(PressureSettings(1).NodeName.Trimmed(), "X9");
        EXPECT_EQ(PressureSettings(3).NodeName.Trimmed(), "X9");
        EXPECT_EQ(PressureSettings(2).NodeName.Trimmed(), "N10");
        const std::string named = yes ? "X9" : "N1";
        EXPECT_EQ(ControlRules(1).RuleText.Trimmed(), "LINK L1 CLOSED IF NODE " + named + " ABOVE 5");
        EXPECT_EQ(ControlRules(2).RuleText.Trimmed(), "LINK L1 OPEN IF NODE N10 BELOW 2");
        EXPECT_EQ(ControlRules(3).RuleText.Trimmed(), "LINK L2 OPEN IF NODE N1A BELOW 2");
        // After No the record keeps its own spelling, "n1", rather than being brought into the
        // form of the node's name.
        EXPECT_EQ(InitialQualities(1).NodeName.Trimmed(), yes ? "X9" : "n1");
        EXPECT_EQ(InitialQualities(2).NodeName.Trimmed(), "N10");
        EXPECT_EQ(QualitySources(1).NodeName.Trimmed(), named);
        EXPECT_EQ(TraceNodeName.Trimmed(), named);
        EXPECT_EQ(Invariants(), "");
    }
}

TEST_F(RenameTest, QuestionsAreAskedOnlyWhereTheNameIsUsed) {
    // Rule 3 names N1A, but no quality record does, so one question comes. N10 stands in rule 2
    // and in the second initial-quality record, so both come. TK is the end of a link, which is no
    // reason to ask, as links follow a rename without a question.
    struct Case {
        const char* node;
        const char* name;
        std::vector<int32_t> asked;
    } cases[] = {
        {"N1A", "N1B", {1199}},  // a rule names it, no quality record
        {"TK", "TANKB", {}},     // nothing names it
        {"N1", "n1", {}},        // the same name in another case is no rename
        {"N10", "N11", {1199, 1200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        SetUp();
        std::vector<int32_t> asked;
        ASSERT_FALSE(Edit(
                         FindNodeIndex(c.node), [&](NodeFields& f) { f.name = c.name; }, &asked)
                         .refusal);
        EXPECT_EQ(asked, c.asked);
        // The lookup ignores case, so "n1" still finds the node after a commit that changed
        // nothing about its name.
        EXPECT_GT(FindNodeIndex(c.name), 0);
    }
    // Without loaded files nothing is asked; the trace source alone is reason to ask.
    SetUp();
    // The rules still name N1 but count as not loaded, so 1199 is not asked. Both record lists are
    // emptied as well, which leaves TraceNodeName as the one use of the name.
    ControlsLoaded = false;
    InitialQualities.ReDim(0, 0);
    QualitySources.ReDim(0, 0);
    std::vector<int32_t> asked;
    ASSERT_FALSE(Edit(
                     1, [](NodeFields& f) { f.name = "SRC"; }, &asked)
                     .refusal);
    EXPECT_EQ(asked, std::vector<int32_t>{1200});
    EXPECT_EQ(TraceNodeName.Trimmed(), "SRC");
    WqiFileLoaded = false;
    asked.clear();
    ASSERT_FALSE(Edit(
                     1, [](NodeFields& f) { f.name = "SRC2"; }, &asked)
                     .refusal);
    EXPECT_TRUE(asked.empty());
    // With the quality file not loaded, the trace source is left alone: the node is now SRC2 while
    // the trace source still reads SRC.
    EXPECT_EQ(TraceNodeName.Trimmed(), "SRC");
}

TEST_F(RenameTest, ARuleThatWouldOutgrowItsFieldRefusesTheRename) {
    // Replacing the two characters of N1 by a name of 16 gives 51 - 2 + 16 = 65 characters, more
    // than the 60 that a rule holds.
    ControlRules(1).RuleText = "LINK L1 CLOSED IF NODE N1 ABOVE 123456789.123456789";  // 51 characters
    const std::string before = Snapshot();
    std::vector<int32_t> asked;
    const NodeCommit r = Edit(
        1, [](NodeFields& f) { f.name = "LONGERNAME16CHRS"; }, &asked);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->messageId, 2646);
    EXPECT_EQ(
        r.refusal->message,
        "The new name would make control rule 1 longer than 60 characters: LINK L1 CLOSED IF NODE N1 ABOVE "
        "123456789.123456789\r\nChoose a shorter name.");
    EXPECT_EQ(r.refusal->field, NodeField::kName);
    // The length is checked before the questions, so nobody is asked about a rename that is going
    // to be refused.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(DialogCancelled);
    // Exactly 60 characters fit.
    EXPECT_EQ(RuleOverflowingAfterRename("N1", "LONGERNAME1"), 0);
    EXPECT_EQ(RuleOverflowingAfterRename("N1", "LONGERNAME12"), 1);
    EXPECT_EQ(RuleOverflowingAfterRename("N10", "LONGERNAME16CHRS"), 0);
}

// ---------------------------------------------------------------------------------------
// The checks of OK

TEST_F(NodeEditTest, RefusedInputSaysWhyPointsAtTheFieldAndChangesNothing) {
    // Each case spoils the fields of J2 and gives the refusal expected. row is the demand category
    // counted from 0, or -1 where the field is not in the category table. An empty message means
    // that id, field and row are checked but not the wording.
    struct Case {
        const char* what;
        std::function<void(NodeFields&)> change;
        int32_t id;
        NodeField field;
        int32_t row;
        const char* message;  // checked when not empty
    } cases[] = {
        {"name of another node", [](NodeFields& f) { f.name = "J1"; }, 1465, NodeField::kName, -1,
         "Node name already exists."},
        {"another node in other case", [](NodeFields& f) { f.name = " j1 "; }, 1465, NodeField::kName, -1,
         ""},
        {"blank inside", [](NodeFields& f) { f.name = "A B"; }, 2645, NodeField::kName, -1, ""},
        {"empty name", [](NodeFields& f) { f.name = "  "; }, 2645, NodeField::kName, -1, ""},
        {"seventeen characters", [](NodeFields& f) { f.name = "ABCDEFGHIJKLMNOPQ"; }, 2645, NodeField::kName,
         -1, ""},
        {"section head", [](NodeFields& f) { f.name = "[PIPES]"; }, 2645, NodeField::kName, -1, ""},
        // The controls file's own words: its GLOBAL line, and the words of the rules.
        {"the global threshold's word", [](NodeFields& f) { f.name = "global"; }, 2645, NodeField::kName, -1,
         "Node name \"GLOBAL\" cannot be used: the controls file reads GLOBAL as a word of its own (GLOBAL, "
         "or a "
         "word of the control rules)."},
        {"a word of the rules", [](NodeFields& f) { f.name = "Time"; }, 2645, NodeField::kName, -1, ""},
        {"kind", [](NodeFields& f) { f.kind = "Pump"; }, 1466, NodeField::kKind, -1,
         "Use Node or Tank only."},
        {"curve not in the list",
         [](NodeFields& f) {
             // The loop below puts the curves 5 and 7 into the library, so 9 is a number the list
             // does not offer. This refusal also asks for the curve editor to be opened.
             f.kind = "Reservoir";
             f.tankType = kTankVolumeCurve;
             f.curve = " 9";
         },
         1467, NodeField::kCurve, -1, "Pattern number not known in tank file.\r\nGenerating tank curve."},
        {"curve with an empty list",
         [](NodeFields& f) {
             // The library still holds 5 and 7 here; only the list in the fields is emptied, and
             // no curve is chosen.
             f.kind = "Reservoir";
             f.tankType = kTankVolumeCurve;
             f.curve = "";
             f.curveItems.clear();
         },
         1467, NodeField::kCurve, -1, ""},
        // What the coordinates file holds: a ground level beyond it would not reopen.
        {"ground level beyond the file", [](NodeFields& f) { f.groundLevel = "-1000001"; }, 2647,
         NodeField::kGroundLevel, -1, "Ground level: Type a number from -100000 to 100000."},
        {"ground level grouped", [](NodeFields& f) { f.groundLevel = "1,000.5"; }, 2647,
         NodeField::kGroundLevel, -1,
         "Ground level: \"1,000.5\" is not read as a number: type it without digit grouping and with one "
         "decimal mark (\".\", or a point or comma). Type a number from -100000 to 100000."},
        {"a reservoir without diameter",
         [](NodeFields& f) {
             f.kind = "Reservoir";
             f.tankType = kTankCylindrical;
             f.maxLevel = "5";
             f.diameter = "0";
         },
         2647, NodeField::kDiameter, -1, "Diameter: Type a number above 0, up to 100000."},
        {"a reservoir whose maximum lies below its minimum",
         [](NodeFields& f) {
             // The diameter is valid, so the refusal comes from comparing the two levels, 2
             // against 3. It has an id of its own, because each number on its own lies within its
             // range.
             f.kind = "Reservoir";
             f.tankType = kTankCylindrical;
             f.diameter = "10";
             f.minLevel = "3";
             f.maxLevel = "2";
         },
         2068, NodeField::kMaxLevel, -1, "Max. level: the maximum level lies below the minimum level."},
        {"x not a number", [](NodeFields& f) { f.x = "east"; }, 2647, NodeField::kX, -1, ""},
        {"seven categories", [](NodeFields& f) { f.demandCount = "7"; }, 2647, NodeField::kDemandCount, -1,
         ""},
        {"demand of row 2",
         [](NodeFields& f) {
             // A count of 2 brings the second category into use, and its demand is empty. The
             // refusal names row 1, counted from 0, while the message counts from 1 and says
             // category 2.
             f.demandCount = "2";
             f.categories[1].demand = "";
         },
         2647, NodeField::kDemand, 1,
         "Consumption category 2, average demand: Type a number from -1000000 to 1000000."},
        {"pasted pattern number",
         [](NodeFields& f) {
             // Two digits with a blank between them are not a whole number. Pattern numbers have
             // their own message, 2648, apart from the range message 2647 of the other numbers.
             f.demandCount = "1";
             f.categories[0].leak = "1 2";
         },
         2648, NodeField::kLeak, 0, "Consumption category 1, leak: enter a whole number (digits only)."},
        {"initial quality below 0", [](NodeFields& f) { f.initQuality = "-1"; }, 2647,
         NodeField::kInitQuality, -1, ""},
    };
    // The water-quality mode must be on for the last case: in mode 0 no initial quality is stored
    // for a node, as the test of the records by mode shows.
    AppObject().Settings().Qualflag = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SixNodes();
        TankCurves.ReDim(0, 2);
        TankCurves(1).TankCurveNumber = 5;
        TankCurves(2).TankCurveNumber = 7;
        // The flag is cleared before the snapshot is taken, so a refused OK that set it would make
        // the two texts differ.
        ProjectModified = false;
        const std::string before = Snapshot();
        const NodeCommit r = Edit(2, c.change);
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->messageId, c.id);
        EXPECT_EQ(r.refusal->field, c.field);
        EXPECT_EQ(r.refusal->row, c.row);
        // An empty string begins with its terminating zero, so this condition is false for the
        // cases whose text is not compared.
        if (*c.message) {
            EXPECT_EQ(r.refusal->message, c.message);
        }
        EXPECT_EQ(r.refusal->openCurveEditor, c.id == 1467);
        EXPECT_TRUE(DialogCancelled);
        EXPECT_EQ(Snapshot(), before);
    }
    // What leaving the field accepts passes OK as well.
    SixNodes();
    // The lower limit itself is accepted, exponent notation is read as a number, and the node's
    // own name in another case is no clash with an existing node.
    const NodeCommit r = Edit(2, [](NodeFields& f) {
        f.groundLevel = "-100000";
        f.initQuality = "1e3";
        f.name = "j2";
    });
    ASSERT_FALSE(r.refusal) << r.refusal->message;
    EXPECT_EQ(NodeZ(2), -100000);
    EXPECT_EQ(InitialQualities(1).InitialQuality, 1000);
    EXPECT_EQ(NodeNames(2), "J2");
}

TEST_F(NodeEditTest, NewNodeChecksComeInTheirOrder) {
    SixNodes();
    const std::string before = Snapshot();
    // The kind is checked before the name.
    NodeCommit r = Add([](NodeFields& f) {
        f.kind = "";
        f.name = "J1";
    });
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->messageId, 1466);
    // The new node would be a junction and T1 is a reservoir, yet the name is refused: names are
    // unique over both blocks, without regard to case or blanks at the end.
    r = Add([](NodeFields& f) { f.name = "t1 "; });
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->messageId, 1465);
    r = Add([](NodeFields& f) { f.name = ""; });
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->messageId, 2645);
    EXPECT_EQ(
        r.refusal->message,
        "Node name \"\" cannot be used: 1 to 16 characters, no blank and none of \" ' < > / \\ + = | * , ; : "
        ". [ and not beginning with $$.");
    // The fixture leaves the curve library empty, so a volume-curve reservoir has no curve to
    // choose.
    r = Add([](NodeFields& f) {
        f.kind = "Reservoir";
        f.tankType = kTankVolumeCurve;
    });
    ASSERT_TRUE(r.refusal);
    EXPECT_TRUE(r.refusal->openCurveEditor);
    EXPECT_EQ(Snapshot(), before);
}

// ---------------------------------------------------------------------------------------
// Writing in place

TEST_F(NodeEditTest, AJunctionInPlaceKeepsItsUnusedCategoriesButNotTheirComments) {
    SixNodes();
    // All five categories get distinct values first, and the count is then reduced from 4 to 2.
    // That separates what the commit writes, the rows in use, from what it leaves alone.
    for (int32_t c = 1; c <= 5; ++c) {
        NodeDemands(c, 2).AvgDemand = float(c);
        NodeDemands(c, 2).HourPattern = std::to_string(c);
        NodeDemands(c, 2).Comment = "c" + std::to_string(c);
    }
    NodeDemandCounts(2) = 4;
    GrowthPatternRows = 99;
    const NodeCommit r = Edit(2, [](NodeFields& f) {
        f.demandCount = "2";
        f.categories[1].growth = "120";
        f.comment = "corner";
        f.x = "12.5";
    });
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(NodeDemandCounts(2), 2);
    EXPECT_EQ(NodeDemands(1, 2).Comment.Trimmed(), "corner");
    // The comment belongs to the node as a whole and is kept in category 1. The other four are
    // blanked even where the rest of the category stays, as category 3 with its demand and hour
    // pattern shows.
    for (int32_t c = 2; c <= 5; ++c) EXPECT_EQ(NodeDemands(c, 2).Comment.Trimmed(), "") << c;
    EXPECT_FLOAT_EQ(NodeDemands(3, 2).AvgDemand, 3);
    EXPECT_EQ(NodeDemands(3, 2).HourPattern.Trimmed(), "3");
    // The growth number 120 in the second category exceeds the 99 set above, so the row count
    // rises to it.
    EXPECT_EQ(GrowthPatternRows, 120);
    EXPECT_DOUBLE_EQ(NodeX(2), 12.5);
    EXPECT_EQ(NodeInfoFlags(2), 102);
}

TEST_F(NodeEditTest, AReservoirInPlaceGetsAllItsLevelsWhateverItsType) {
    SixNodes();
    TankCurves.ReDim(0, 1);
    TankCurves(1).TankCurveNumber = 4;
    // The type, the curve, the levels and the name change in one commit. Curve 4 has to be in the
    // library before the fields are taken, as the choice is checked against the list shown.
    const NodeCommit r = Edit(5, [](NodeFields& f) {
        f.tankType = kTankVolumeCurve;
        f.curve = " 4";
        f.initLevel = "1.5";
        f.minLevel = "0.5";
        f.maxLevel = "9";
        f.comment = "hill";
        f.name = "T2B";
    });
    ASSERT_FALSE(r.refusal);
    const TankRecord& t = Tanks(2);
    // The reservoir record carries the node's name too and has to follow the rename, or the record
    // would no longer match node 5.
    EXPECT_EQ(t.NodeName.Trimmed(), "T2B");
    EXPECT_EQ(t.TankType, kTankVolumeCurve);
    EXPECT_EQ(t.CurveID, 4);
    EXPECT_FLOAT_EQ(t.InitLevel, 1.5f);
    EXPECT_FLOAT_EQ(t.MaxLevel, 9);
    EXPECT_EQ(t.Comment.Trimmed(), "hill");
    EXPECT_EQ(Invariants(), "");
}

// A field the reservoir's type leaves out is not checked; whatever it holds (39 nines, a
// word, 1E-46 in either notation), OK stores the node without an exception and reads it as
// the number it is, or 0.
TEST_F(NodeEditTest, AFieldNotInUseHoldingNoSingleEndsNothing) {
    // The same texts are read under a point and under a comma as the decimal symbol. The regional
    // setting lasts for one pass and ends with its scope.
    for (const auto& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        SixNodes();
        const NodeCommit r = Edit(5, [](NodeFields& f) {
            f.tankType = kTankFixedHead;
            // Thirty-nine nines are about 1E39, above the largest single of about 3.4E38, and
            // 1E-46 lies below the smallest one of about 1.4E-45. The first two odd texts and the
            // small number must all end as 0, while "2.5" is read as 2.5 under either symbol.
            f.minVolume = std::string(39, '9');
            f.diameter = "wide";
            f.minLevel = "1E-46";
            f.maxLevel = "2.5";
            // A reservoir has no demand categories, so this count is not in use and must neither
            // be refused nor overflow.
            f.demandCount = std::string(39, '9');
        });
        ASSERT_FALSE(r.refusal);
        const TankRecord& t = Tanks(2);
        EXPECT_EQ(t.MinVolume, 0);
        EXPECT_EQ(t.Diameter, 0);
        EXPECT_EQ(t.MinLevel, 0);
        EXPECT_FLOAT_EQ(t.MaxLevel, 2.5f);
        EXPECT_EQ(Invariants(), "");
    }
}

// ---------------------------------------------------------------------------------------
// The fields shown

TEST_F(NodeEditTest, FieldsOfAnExistingNode) {
    SixNodes();
    // Two categories count as in use, but the fields show the third one as well, with "0" as its
    // demand. The comment is shown without its trailing blank.
    NodeDemandCounts(1) = 2;
    NodeDemands(1, 1).AvgDemand = 1.25f;
    NodeDemands(1, 1).HourPattern = "1";
    NodeDemands(2, 1).AvgDemand = 3;
    NodeDemands(1, 1).Comment = "first ";
    NodeZ(1) = 1.5;
    NodeFields f = NodeFieldsOf(1);
    EXPECT_EQ(f.name, "J1");
    EXPECT_EQ(f.kind, "Node");
    EXPECT_EQ(f.demandCount, "2");
    EXPECT_EQ(f.categories[0].demand, "1.25");
    EXPECT_EQ(f.categories[0].hour, "1");
    EXPECT_EQ(f.categories[1].demand, "3");
    EXPECT_EQ(f.categories[2].demand, "0");
    EXPECT_EQ(f.comment, "first");
    EXPECT_EQ(f.groundLevel, "1.5");
    EXPECT_EQ(f.pressure, "0");
    EXPECT_FALSE(f.pressureInUse);
    {
        ScopedRegional comma(CommaSymbols());
        // Numbers are shown with the decimal symbol of the region, so the texts in the fields are
        // valid only under the regional setting in which they were made.
        EXPECT_EQ(NodeFieldsOf(1).groundLevel, "1,5");
    }
    // The pressure threshold: the node's own, else the default, once a controls file is there.
    ControlsLoaded = true;
    DefaultPressureThreshold = 2.5f;
    PressureSettings.ReDim(0, 1);
    // The record is written in lower case and must still be found for J2. J1 has no record and
    // shows the default of 2.5, and node 4 is a reservoir, for which a threshold is not in use.
    PressureSettings(1).NodeName = "j2";
    PressureSettings(1).Setting = 4;
    EXPECT_EQ(NodeFieldsOf(1).pressure, "2.5");
    EXPECT_EQ(NodeFieldsOf(2).pressure, "4");
    EXPECT_TRUE(NodeFieldsOf(2).pressureInUse);
    EXPECT_FALSE(NodeFieldsOf(4).pressureInUse);
    // A volume-curve reservoir: its curve among the library's, the first for none, nothing
    // for a number the library lacks.
    TankCurves.ReDim(0, 3);
    TankCurves(1).TankCurveNumber = 5;
    TankCurves(2).TankCurveNumber = 7;
    TankCurves(3).TankCurveNumber = 12;
    Tanks(1).TankType = kTankVolumeCurve;
    // A curve number is shown with one blank before it, whatever its length, as " 5" and " 12"
    // show. The chosen text has to match a list entry exactly; 9 is not in the library and gives
    // an empty text, not the first entry.
    for (auto [curve, shown] : std::vector<std::pair<int32_t, const char*>>{{7, " 7"}, {0, " 5"}, {9, ""}}) {
        Tanks(1).CurveID = curve;
        f = NodeFieldsOf(4);
        EXPECT_EQ(f.curve, shown) << curve;
        EXPECT_EQ(f.curveItems, (std::vector<std::string>{" 5", " 7", " 12"}));
        EXPECT_EQ(f.tankType, kTankVolumeCurve);
        // For a reservoir the comment comes from its own record and not from the first demand
        // category.
        EXPECT_EQ(f.comment, "tank T1");
    }
}

// ---------------------------------------------------------------------------------------
// New nodes

TEST_F(NodeEditTest, ANewJunctionGoesBeforeTheReservoirsAndTheirLinksFollow) {
    SetNetwork({"N1", "N2"}, {"R3", "R4", "R5"},
               {{"P", kLinkPipe, "N2", "R3"}, {"PU", kLinkPump, "N1", "N2"}});
    // The record is written in lower case on purpose of the check below: after the commit it has
    // to equal the node's name, R4.
    Tanks(2).NodeName = "r4";
    // Node 4 is R4 here. The value has to travel with it to node 5 when the new junction is put in
    // before it.
    NodeDemands(2, 4).AvgDemand = 7;
    BuildNodeIndex();
    const NodeCommit r = Add([](NodeFields& f) {
        f.name = "new";
        f.demandCount = "3";
        f.comment = "added";
        f.categories[1].demand = "2";
    });
    ASSERT_FALSE(r.refusal);
    // The new junction takes number 2 + 1 = 3, and the three reservoirs move up from 3, 4 and 5 to
    // 4, 5 and 6.
    EXPECT_EQ(r.node, 3);
    EXPECT_EQ(NodeNames(3), "NEW");
    EXPECT_EQ(NodeNames(4), "R3");
    EXPECT_EQ(NodeNames(6), "R5");
    EXPECT_DOUBLE_EQ(NodeX(4), 30);
    EXPECT_EQ(NodeKinds(5), kNodeTank);
    EXPECT_FLOAT_EQ(NodeDemands(2, 5).AvgDemand, 7);
    // The pipe joined nodes 2 and 3 and now joins 2 and 4, as R3 has moved up. The pump lies
    // between junctions below the insertion point, so its numbers stay.
    EXPECT_EQ(LinkNode1(1), 2);
    EXPECT_EQ(LinkNode2(1), 4);
    EXPECT_EQ(LinkNode1(2), 1);
    EXPECT_EQ(LinkNode2(2), 2);
    for (int32_t t = 1; t <= 3; ++t) EXPECT_EQ(Tanks(t).NodeName.Trimmed(), NodeNames(3 + t));
    EXPECT_EQ(NodeDemands(1, 3).Comment.Trimmed(), "added");
    EXPECT_EQ(NodeDemands(2, 3).Comment.Trimmed(), "");
    EXPECT_EQ(NodeDemandCounts(3), 3);
    EXPECT_EQ(CurrentNodeIndex, 3);
    EXPECT_EQ(FindNodeIndex("NEW"), 3);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(Invariants(), "");
}

TEST_F(NodeEditTest, NewNodesInEmptyAndReservoirOnlyNetworks) {
    // A new junction goes to JunctionCount + 1 and a new reservoir to NodeCount + 1. In the third
    // case the junction becomes node 1 and the link moves from 1-2 to 2-3; in the last the
    // reservoir follows 1 + 2 nodes and becomes node 4.
    struct Case {
        std::vector<std::string> junctions, tanks;
        std::vector<LinkSpec> links;
        const char* kind;
        int32_t node;
    } cases[] = {
        {{}, {}, {}, "Node", 1},
        {{}, {}, {}, "Reservoir", 1},
        {{}, {"A", "B"}, {{"L", kLinkPipe, "A", "B"}}, "Node", 1},
        {{"J"}, {"A", "B"}, {{"L", kLinkPipe, "A", "J"}}, "Reservoir", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.junctions.size()) + c.kind);
        SetNetwork(c.junctions, c.tanks, c.links);
        BuildNodeIndex();
        const std::vector<std::string> ends = EndsByNumber();
        const NodeCommit r = Add([&](NodeFields& f) {
            f.kind = c.kind;
            // The level is typed for both kinds but matters just for a reservoir, where it must
            // reach the last record.
            f.initLevel = "3";
        });
        ASSERT_FALSE(r.refusal) << r.refusal->message;
        EXPECT_EQ(r.node, c.node);
        // The only node can be found at once.
        EXPECT_EQ(FindNodeIndex("001"), r.node);
        EXPECT_EQ(EndsByNumber(), ends);
        EXPECT_EQ(Invariants(), "");
        if (std::string(c.kind) == "Reservoir") {
            EXPECT_FLOAT_EQ(Tanks(TankCount).InitLevel, 3);
        }
    }
}

TEST_F(NodeEditTest, ANewNodeLeavesItsValuesForTheNext) {
    SixNodes();
    // The defaults start with no categories and a ground level of 4, so the first new node shows
    // "0" and "4". Storing a node replaces these defaults with what was typed for it.
    DefaultNumConsumers = 0;
    DefaultElevation = 4;
    NodeFields f = NewNodeFields(1, 2);
    EXPECT_EQ(f.name, "001");
    EXPECT_EQ(f.demandCount, "0");
    EXPECT_EQ(f.groundLevel, "4");
    EXPECT_EQ(f.kind, "Node");
    f.demandCount = "2";
    f.categories[0] = {"3", "2", "0", "0", "0", "0"};
    f.categories[1] = {"1.6", "4", "0", "0", "0", "3"};
    f.groundLevel = "7.5";
    ASSERT_FALSE(StoreNewNode(f).refusal);
    f = NewNodeFields(1, 2);
    // The offered name is the next free number: 001 was taken by the node just stored.
    EXPECT_EQ(f.name, "002");
    EXPECT_EQ(f.demandCount, "2");
    EXPECT_EQ(f.categories[0].demand, "3");
    EXPECT_EQ(f.categories[0].hour, "2");
    // The demand is offered as it was typed.
    EXPECT_EQ(f.categories[1].demand, "1.6");
    EXPECT_EQ(f.categories[1].hour, "4");
    EXPECT_EQ(f.categories[1].growth, "3");
    EXPECT_EQ(f.categories[2].demand, "0");
    EXPECT_EQ(f.groundLevel, "7.5");
    // A reservoir keeps its ground level for the next node too.
    f.kind = "Reservoir";
    f.demandCount = "0";
    f.groundLevel = "9";
    ASSERT_FALSE(StoreNewNode(f).refusal);
    // The reservoir was stored with a count of 0, so the count offered next falls back from 2 to
    // 0.
    EXPECT_EQ(NewNodeFields(0, 0).demandCount, "0");
    EXPECT_EQ(NewNodeFields(0, 0).groundLevel, "9");
    EXPECT_EQ(Invariants(), "");
}

TEST_F(NodeEditTest, TheDefaultThresholdOfANewNodeSurvivesACommaLocale) {
    SixNodes();
    ControlsLoaded = true;
    DefaultPressureThreshold = 2.5f;
    {
        ScopedRegional comma(CommaSymbols());
        NodeFields f = NewNodeFields(1, 2);
        // The field offers the default as "2,5" under the comma region. On storing, this text has
        // to be read back as 2.5 to be recognised as the default; read any other way, it would add
        // a threshold record for a node whose value nobody changed.
        EXPECT_EQ(f.pressure, "2,5");
        EXPECT_EQ(f.x, "1");
        ASSERT_FALSE(StoreNewNode(f).refusal);
        // The default adds no record; another value does.
        EXPECT_EQ(PressureSettings.UBound(), 0);
        f = NewNodeFields(1, 2);
        f.pressure = "3,25";
        f.groundLevel = "0,5";
        ASSERT_FALSE(StoreNewNode(f).refusal);
        ASSERT_EQ(PressureSettings.UBound(), 1);
        EXPECT_FLOAT_EQ(PressureSettings(1).Setting, 3.25f);
        // This is the second new node of the test, hence the name 002, and it is the first to get
        // a record.
        EXPECT_EQ(PressureSettings(1).NodeName.Trimmed(), "002");
        EXPECT_DOUBLE_EQ(NodeZ(CurrentNodeIndex), 0.5);
    }
    DefaultPressureThreshold = 0;
    EXPECT_EQ(NewNodeFields(1, 2).pressure, "0");
}

// ---------------------------------------------------------------------------------------
// Water-quality and threshold records

TEST_F(NodeEditTest, RecordsWrittenByWaterQualityModeAndKind) {
    // The modes differ in what they store: 0 nothing, 1 the initial quality and the source and,
    // for a reservoir, the reaction, 2 and 3 the initial quality alone.
    struct Case {
        int32_t qualflag;
        bool reservoir;
        bool initial, source, reaction;  // records expected
    } cases[] = {
        {0, false, false, false, false}, {0, true, false, false, false}, {1, false, true, true, false},
        {1, true, true, true, true},     {2, false, true, false, false}, {2, true, true, false, false},
        {3, true, true, false, false},
    };
    for (bool newNode : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.qualflag) + (c.reservoir ? " reservoir" : " junction") +
                         (newNode ? " new" : " edited"));
            SixNodes();
            // The lists are emptied for each pass, so an upper bound of 1 afterwards means that
            // this one commit wrote the record.
            InitialQualities.ReDim(0, 0);
            TankReactions.ReDim(0, 0);
            QualitySources.ReDim(0, 0);
            PressureSettings.ReDim(0, 0);
            ControlsLoaded = true;
            DefaultPressureThreshold = 1;
            AppObject().Settings().Qualflag = c.qualflag;
            // All the values are filled in whatever the mode and kind, so a missing record means
            // that the commit passed over a value it was given. The threshold 2 differs from the
            // default 1, which is what earns it a record.
            auto fill = [&c](NodeFields& f) {
                f.initQuality = "5";
                f.initQualityComment = "start";
                f.sourceConc = "2";
                f.sourcePattern = "3";
                f.tankReaction = "-0.5";
                f.pressure = "2";
                if (c.reservoir) f.kind = "Reservoir";
            };
            // Node 4 is T1 and node 1 is J1, so an edited node already has the kind that fill asks
            // for, and no move takes place.
            const NodeCommit r = newNode ? Add(fill) : Edit(c.reservoir ? 4 : 1, fill);
            ASSERT_FALSE(r.refusal) << r.refusal->message;
            const std::string name = NodeNames(r.node);
            EXPECT_EQ(InitialQualities.UBound(), c.initial ? 1 : 0);
            EXPECT_EQ(QualitySources.UBound(), c.source ? 1 : 0);
            EXPECT_EQ(TankReactions.UBound(), c.reaction ? 1 : 0);
            // A threshold belongs to a junction, and only with a controls file.
            EXPECT_EQ(PressureSettings.UBound(), c.reservoir ? 0 : 1);
            if (c.initial) {
                EXPECT_EQ(InitialQualities(1).NodeName.Trimmed(), name);
                EXPECT_FLOAT_EQ(InitialQualities(1).InitialQuality, 5);
                EXPECT_EQ(InitialQualities(1).Comment, "start");
            }
            if (c.source) {
                EXPECT_FLOAT_EQ(QualitySources(1).Concentration, 2);
                EXPECT_EQ(QualitySources(1).PatternNumber, 3);
            }
            if (c.reaction) {
                EXPECT_FLOAT_EQ(TankReactions(1).Coefficient, -0.5f);
            }
            // Zero, or the default threshold, adds nothing; a record there takes any value.
            PressureSettings.ReDim(0, 0);
            InitialQualities.ReDim(0, 0);
            ASSERT_FALSE(Edit(r.node, [](NodeFields& f) {
                             f.initQuality = "0";
                             f.pressure = "1";
                         }).refusal);
            EXPECT_EQ(InitialQualities.UBound(), 0);
            EXPECT_EQ(PressureSettings.UBound(), 0);
            if (c.source) {
                ASSERT_FALSE(Edit(r.node, [](NodeFields& f) { f.sourceConc = "0"; }).refusal);
                // The source list was not emptied, so the record from the first commit is still
                // there. A typed 0 is written into it and does not remove it.
                EXPECT_EQ(QualitySources.UBound(), 1);
                EXPECT_FLOAT_EQ(QualitySources(1).Concentration, 0);
            }
        }
}

TEST_F(NodeEditTest, OkOnAnUnchangedNodeChangesNoRecordAndAReservoirTurnedJunctionLosesItsReaction) {
    SixNodes();
    ControlsLoaded = true;
    for (int32_t qualflag : {1, 2}) {
        // Mode 1 shows the reaction among the values of T2, while mode 2 stores none; in either
        // one an OK without a change must leave the record as it is.
        AppObject().Settings().Qualflag = qualflag;
        TankReactions.ReDim(0, 1);
        TankReactions(1).ElementName = "T2";
        TankReactions(1).Coefficient = -0.25f;
        PressureSettings.ReDim(0, 0);
        const std::string before = Snapshot();
        ASSERT_FALSE(Edit(5, [](NodeFields&) {}).refusal);
        ASSERT_FALSE(Edit(2, [](NodeFields&) {}).refusal);
        // OK may mark the project as changed even when no value differs. The snapshot includes
        // that flag, so it is put back before the texts are compared.
        ProjectModified = false;
        EXPECT_EQ(Snapshot(), before) << qualflag;
    }
    ASSERT_FALSE(Edit(5, [](NodeFields& f) { f.kind = "Node"; }).refusal);
    // The loop ends in mode 2, in which no reaction is written, yet the record of T2 goes when it
    // becomes a junction. A record left behind would name a node that is no reservoir.
    EXPECT_EQ(TankReactions.UBound(), 0);
}

// ---------------------------------------------------------------------------------------
// Extents

TEST_F(NodeEditTest, TheMapExtentsFollowTheCommittedNode) {
    SixNodes();
    UpdateNodeExtents();
    // The nodes stand at x 10, 20 and so on up to 60, so T3 marks the right border.
    ASSERT_DOUBLE_EQ(MapXMax, 60);
    // Outside: widened.
    ASSERT_FALSE(Edit(2, [](NodeFields& f) { f.x = "100"; }).refusal);
    EXPECT_DOUBLE_EQ(MapXMax, 100);
    // Off the border it defined: recomputed when it lands on a border, else left.
    ASSERT_FALSE(Edit(2, [](NodeFields& f) { f.x = "10"; }).refusal);
    EXPECT_DOUBLE_EQ(MapXMax, 60);
    ASSERT_FALSE(Add([](NodeFields& f) { f.y = "-50"; }).refusal);
    EXPECT_DOUBLE_EQ(MapYMin, -50);
}

// ---------------------------------------------------------------------------------------
// A long random sequence

TEST_F(NodeEditTest, RandomAddsKindChangesAndRenamesKeepTheModelConsistent) {
    // The seed is fixed, and the numbers come from the engine through a remainder instead of a
    // standard distribution, whose results may differ between libraries. A failing step can
    // therefore be reached again. The order of the draws is part of this: an added or removed
    // pick() changes every later step.
    std::mt19937 random(20240611);
    auto pick = [&random](int32_t n) { return int32_t(random() % uint32_t(n)); };
    std::vector<std::string> junctions, tanks;
    for (int32_t i = 1; i <= 30; ++i) junctions.push_back("J" + std::to_string(i));
    for (int32_t i = 1; i <= 6; ++i) tanks.push_back("T" + std::to_string(i));
    std::vector<LinkSpec> pipes, pumps, valves;
    // Numbers 0 to 29 stand for the junctions and 30 to 35 for the reservoirs, so pick(36) reaches
    // any node. The two ends are drawn independently, so a link may begin and end at the same
    // node.
    auto node = [&](int32_t k) { return k < 30 ? junctions[std::size_t(k)] : tanks[std::size_t(k - 30)]; };
    for (int32_t l = 1; l <= 60; ++l)
        pipes.push_back(
            {"P" + std::to_string(l), l % 7 ? kLinkPipe : kLinkClosablePipe, node(pick(36)), node(pick(36))});
    for (int32_t l = 1; l <= 3; ++l)
        pumps.push_back({"PU" + std::to_string(l), kLinkPump, node(pick(36)), node(pick(36))});
    for (int32_t l = 1; l <= 4; ++l)
        valves.push_back({"V" + std::to_string(l), kLinkPRV + l % 5, node(pick(36)), node(pick(36))});
    // Pipes, then pumps, then valves: the valve records are tied to the last links, so valve 1 of
    // 4 has to be link 67 - 4 + 1 = 64.
    std::vector<LinkSpec> links = pipes;
    links.insert(links.end(), pumps.begin(), pumps.end());
    links.insert(links.end(), valves.begin(), valves.end());
    SetNetwork(junctions, tanks, links);
    for (int32_t v = 1; v <= ValveCount; ++v) {
        Valves(v).Node1Name = LinkNode1Names(LinkCount - ValveCount + v);
        Valves(v).Node2Name = LinkNode2Names(LinkCount - ValveCount + v);
    }
    BuildNodeIndex();
    BuildLinkIndex();
    // The expected end names of every link, by link name.
    std::map<std::string, std::pair<std::string, std::string>> ends;
    // This table is kept apart from the model and changes only with a rename. Adding a node or
    // changing a kind may alter end numbers but must never alter these names.
    for (int32_t l = 1; l <= LinkCount; ++l) ends[LinkNames(l)] = {LinkNode1Names(l), LinkNode2Names(l)};
    int32_t renames = 0;
    for (int32_t step = 0; step < 400; ++step) {
        // Of the five values, 1 and 2 both change the kind, so moves between the blocks come up
        // about twice as often as each of the other operations.
        const int32_t op = pick(5);
        const int32_t n = 1 + pick(NodeCount);
        NodeCommit r;
        std::string what;
        if (op == 0) {
            what = "add";
            r = Add([&](NodeFields& f) { f.kind = NodeKindNames(pick(2)); });
        } else if (op == 1 || op == 2) {
            // The name is read before the commit, because after a move number n may belong to
            // another node.
            what = "kind of " + NodeNames(n);
            r = Edit(n, [&](NodeFields& f) { f.kind = NodeKindNames(NodeKinds(n) == 0 ? 1 : 0); });
        } else if (op == 3) {
            // The counter only rises, so no name is used twice, and neither the starting names nor
            // the numbers offered for new nodes begin with R.
            const std::string oldName = NodeNames(n), newName = "R" + std::to_string(++renames);
            what = "rename " + oldName;
            r = Edit(n, [&](NodeFields& f) { f.name = newName; });
            for (auto& [link, e] : ends) {
                // The two ends are tested separately, since a link from a node to itself has to
                // change both.
                if (e.first == oldName) e.first = newName;
                if (e.second == oldName) e.second = newName;
            }
        } else {
            what = "edit " + NodeNames(n);
            r = Edit(n, [&](NodeFields& f) {
                f.x = std::to_string(pick(1000));
                // The count stays within the 0 to 5 categories that a node has. For a reservoir it
                // is not in use, so the same edit suits either kind.
                f.demandCount = std::to_string(pick(6));
            });
        }
        ASSERT_FALSE(r.refusal) << what << ": " << r.refusal->message;
        const std::string problems = Invariants() + Problems({true});
        // The check runs after each step and stops at the first that fails, so the message names
        // the edit that did the damage and not a later one that tripped over it.
        ASSERT_EQ(problems, "") << "step " << step << ": " << what;
        for (int32_t l = 1; l <= LinkCount; ++l) {
            // Looking up an unknown link name in the map would add an empty pair, which matches no
            // node's name, so a damaged link name fails here too.
            ASSERT_EQ(NodeNames(LinkNode1(l)), ends[LinkNames(l)].first) << "step " << step << ": " << what;
            ASSERT_EQ(NodeNames(LinkNode2(l)), ends[LinkNames(l)].second) << "step " << step << ": " << what;
        }
    }
    // These two guard the test itself: reservoirs must be left at the end, and renames must have
    // come up often enough, about 80 being expected in 400 steps.
    EXPECT_GT(TankCount, 0);
    EXPECT_GT(renames, 20);
}

}  // namespace
}  // namespace pelmo::test
