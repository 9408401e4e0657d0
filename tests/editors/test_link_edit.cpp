// The link editors' commits without windows: the sixteen moves between type groups, new
// links at the end of their group with the values they are offered, the checks of OK, and a
// long random sequence of adds and type changes, each followed by the model's consistency
// check.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "editors/link_edit.h"
#include "editors/link_edit_test.h"
#include "editors/node_edit.h"
#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"

namespace pelmo::test {
namespace {

// ---------------------------------------------------------------------------------------
// Moves between the type groups

TEST_F(LinkEditTest, EverySixteenGroupMovesFromTheFirstMiddleAndLastOfItsGroup) {
    // New type and final index by old group and new group (pipes 1-3, pumps 4-6, hydrants
    // 7-9, valves 10-12); 0 keeps the link at its place.
    const int32_t types[4] = {kLinkPipe, kLinkPump, kLinkHydrant, kLinkFCV};
    // Each final index is the end of the new group once the link has left its old one. Pipe to
    // pump leaves pipes 1-2 and pumps 3-5, so the link lands at 6; pump to pipe finds pipes 1-3
    // and lands at 4; valve to hydrant passes three pipes, three pumps and three hydrants and
    // lands at 10.
    const int32_t finals[4][4] = {{0, 6, 9, 12}, {4, 0, 9, 12}, {4, 7, 0, 12}, {4, 7, 10, 0}};
    const char* groups[4] = {"pipe", "pump", "hydrant", "valve"};
    // Four old groups, four new ones and three members give 48 edits. The first, middle and last
    // member shift different neighbours, so a wrong bound in a move shows up in at least one of
    // them.
    for (int32_t from = 0; from < 4; ++from)
        for (int32_t to = 0; to < 4; ++to)
            for (int32_t member = 0; member < 3; ++member) {
                // The network is rebuilt for each case, because the expected indexes hold only for
                // a start with three links in each group.
                TwelveLinks();
                // Link numbers start at 1: from 2 and member 1 give 3 * 2 + 1 + 1 = 8, the middle
                // hydrant.
                const int32_t i = 3 * from + member + 1;
                const std::string name = LinkNames(i);
                SCOPED_TRACE(name + " " + groups[from] + " -> " + groups[to]);
                // The entries are keyed by name and not by index, so links that shift by one place
                // still compare equal. A valve has a second key, "valve " and its name, for its
                // record; erasing a key that is not there does nothing.
                std::map<std::string, std::string> others = EntriesByName();
                others.erase(name);
                others.erase("valve " + name);
                // Read before the edit, since afterwards index i may belong to a neighbour.
                const int32_t flags = LinkInfoFlags(i);
                LinkFields f = Typed(i, types[to]);
                f.comment = "moved";
                const LinkCommit c = Edit(i, f);
                ASSERT_FALSE(c.refusal) << c.refusal->message;
                // A 0 in the table means that old and new group are the same, so the link must
                // stay at i.
                const int32_t expected = finals[from][to] ? finals[from][to] : i;
                EXPECT_EQ(c.link, expected);
                EXPECT_EQ(LinkNames(expected), name);
                EXPECT_EQ(AddedLinkIndex, expected);
                EXPECT_EQ(CurrentLinkIndex, expected);
                EXPECT_EQ(FindLinkIndex(name), expected);
                EXPECT_EQ(LinkCount, 12);
                // For a move within one group the decrement and the increment cancel out and the
                // counts stay at 3. Pipes have no counter to compare here; their number follows
                // from the total of 12.
                int32_t counts[4] = {3, 3, 3, 3};
                --counts[from];
                ++counts[to];
                EXPECT_EQ(PumpCount, counts[1]);
                EXPECT_EQ(HydrantCount, counts[2]);
                EXPECT_EQ(ValveCount, counts[3]);
                EXPECT_EQ(Invariants(), "");
                // Every other link and valve record keeps its own values.
                std::map<std::string, std::string> after = EntriesByName();
                // The moved link is taken out of this side too. It may have gained or lost a valve
                // record on the way, so both keys go, whatever the direction of the move.
                after.erase(name);
                after.erase("valve " + name);
                EXPECT_EQ(after, others);
                // The moved link: its type's values, the others 0; its own map flags.
                EXPECT_EQ(LinkInfoFlags(expected), flags);
                EXPECT_EQ(LinkRecords(expected).Comment.Trimmed(), "moved");
                // The record holds the position in the type list, while LinkKinds can hold the
                // closable kind. For P3 with the type Pipe chosen the two therefore differ.
                EXPECT_EQ(LinkRecords(expected).KindCode, float(types[to]));
                const LinkGroup g = GroupOfLink(expected);
                EXPECT_EQ(int32_t(g), to);
                if (to == 0) {
                    // The type Pipe chosen; a closable pipe keeps its ticked box.
                    EXPECT_EQ(LinkKinds(expected), from == 0 && member == 2 ? kLinkClosablePipe : kLinkPipe);
                    EXPECT_EQ(LinkCurveNumbers(expected), 0);
                    EXPECT_GT(LinkLengths(expected), 0);
                } else if (to == 3) {
                    // Valves are the last links, so a valve's record number is counted back from
                    // the end. With four valves and the link at 12 it is 4 - (12 - 12) = 4; for
                    // V1, edited in place at 10 among three valves, it is 3 - (12 - 10) = 1.
                    const ValveRecord& v = Valves(ValveCount - (LinkCount - expected));
                    EXPECT_EQ(v.ValveName.Trimmed(), name);
                    EXPECT_EQ(v.KindCode, float(kLinkFCV));
                    EXPECT_EQ(v.Setting, from == 3 ? 33.0f : 33.0f);
                    EXPECT_FLOAT_EQ(v.LocalLoss, 0.75f);
                    // The loss is held twice, in the valve's record and in the link array, and the
                    // commit has to write both.
                    EXPECT_FLOAT_EQ(LinkLocalLosses(expected), 0.75f);
                    EXPECT_FLOAT_EQ(LinkDiameters(expected), 160);
                    EXPECT_EQ(LinkLengths(expected), 0);
                    EXPECT_EQ(LinkCurveNumbers(expected), 0);
                    EXPECT_EQ(v.Comment.Trimmed(), "moved");
                } else {
                    // A pump or hydrant is described by its curve number alone. Diameter and loss
                    // must be cleared, or the values of the former pipe or valve would stay behind
                    // in the link.
                    EXPECT_EQ(LinkCurveNumbers(expected), 7);
                    EXPECT_EQ(LinkDiameters(expected), 0);
                    EXPECT_EQ(LinkLocalLosses(expected), 0);
                    EXPECT_EQ(LinkRecords(expected).LocalLoss, 0);
                }
                EXPECT_TRUE(ProjectModified);
                EXPECT_FALSE(DialogCancelled);
            }
}

// One link goes through several groups without a rebuild in between, so each move starts from the
// arrays the last one left. P1 lands at 12 as a PRV, 6 as a pump, 9 as a hydrant, 3 as a pipe and
// 12 again as a TCV.
TEST_F(LinkEditTest, AChainOfTypeChangesAndAValveChangingItsType) {
    TwelveLinks();
    const std::map<std::string, std::string> start = EntriesByName();
    // P1 through every group and back into the valves.
    int32_t at = 1;
    for (int32_t t : {kLinkPRV, kLinkPump, kLinkHydrant, kLinkPipe, kLinkTCV}) {
        const LinkCommit c = Edit(at, Typed(at, t));
        ASSERT_FALSE(c.refusal) << c.refusal->message;
        // The commit returns the link's new number. The next edit has to use it, because the old
        // number now belongs to another link.
        at = c.link;
        EXPECT_EQ(LinkKinds(at), t);
        // Asserted after each move, so that the chain stops at the first type that leaves the
        // model inconsistent.
        ASSERT_EQ(Invariants(), "") << t;
    }
    EXPECT_EQ(at, 12);
    EXPECT_EQ(ValveCount, 4);
    EXPECT_EQ(PipeBlockCount(), 2);
    // The other links went through the moves unchanged.
    for (const auto& [key, entries] : EntriesByName()) {
        // Only P1 may differ from the start. Any other key must have been there already, as at()
        // throws for one that was not.
        if (key != "P1" && key != "valve P1") {
            EXPECT_EQ(entries, start.at(key)) << key;
        }
    }
    // A PRV made an FCV keeps its number and its record's number; its kinds follow.
    const int32_t v1 = FindLinkIndex("V1");
    // V1 began at 10 and moved down one place when P1 left the pipes for the end of the valves.
    ASSERT_EQ(v1, 9);
    // A change from one valve type to another stays within the group, so nothing moves. Both
    // places that hold the kind, the link array and the valve's record, have to be rewritten.
    const LinkCommit c = Edit(v1, Typed(v1, kLinkFCV));
    ASSERT_FALSE(c.refusal);
    EXPECT_EQ(c.link, v1);
    EXPECT_EQ(LinkKinds(v1), kLinkFCV);
    EXPECT_EQ(LinkRecords(v1).KindCode, float(kLinkFCV));
    EXPECT_EQ(Valves(1).ValveName.Trimmed(), "V1");
    EXPECT_EQ(Valves(1).KindCode, float(kLinkFCV));
    EXPECT_FLOAT_EQ(Valves(1).Setting, 33);
    EXPECT_EQ(Invariants(), "");
}

// Removing the first valve is the case in which the remaining records must all move down. If they
// did not, V2 and V3 would read the settings of their neighbours.
TEST_F(LinkEditTest, TheFirstOfThreeValvesLeavesWithItsRecord) {
    TwelveLinks();
    const LinkCommit c = Edit(10, Typed(10, kLinkPipe));
    ASSERT_FALSE(c.refusal);
    // The first place after the three pipes; pumps, hydrants and the two remaining valves all
    // follow it.
    EXPECT_EQ(c.link, 4);
    EXPECT_EQ(ValveCount, 2);
    // The array shrinks along with the counter. This is an assertion because the records 1 and 2
    // are read next.
    ASSERT_EQ(Valves.UBound(), 2);
    EXPECT_EQ(Valves(1).ValveName.Trimmed(), "V2");
    EXPECT_FLOAT_EQ(Valves(1).Setting, 22);
    EXPECT_EQ(Valves(2).ValveName.Trimmed(), "V3");
    // The pipe takes its length 25 and the defaults it had none of; the pipe kind is the list's.
    EXPECT_EQ(LinkKinds(4), kLinkPipe);
    EXPECT_FLOAT_EQ(LinkLengths(4), 25);
    EXPECT_FLOAT_EQ(LinkDiameters(4), 110);  // its own diameter
    EXPECT_EQ(Invariants(), "");
}

// The box makes a closable pipe out of the type Pipe only: a check valve keeps its kind with the
// box ticked, and the closable P3 becomes a plain pipe with it cleared. Pump 5 and valve 11 show
// that the box counts by the type the link ends with, not the one it had.
TEST_F(LinkEditTest, AShutOffValveTickCountsForEveryLinkThatEndsAsAPipe) {
    struct Case {
        int32_t link, type;
        bool tick;
        int32_t kind;
    } cases[] = {
        {1, kLinkPipe, true, kLinkClosablePipe},  {1, kLinkCheckValvePipe, true, kLinkCheckValvePipe},
        {3, kLinkPipe, false, kLinkPipe},         {5, kLinkPipe, true, kLinkClosablePipe},
        {11, kLinkPipe, true, kLinkClosablePipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        TwelveLinks();
        LinkFields f = Typed(c.link, c.type);
        // Set after the type is chosen, so that the case decides the box and not the link's
        // earlier kind.
        f.closable = c.tick;
        const LinkCommit r = Edit(c.link, f);
        ASSERT_FALSE(r.refusal);
        EXPECT_EQ(LinkKinds(r.link), c.kind);
        EXPECT_EQ(LinkRecords(r.link).KindCode, float(c.type));  // the list position
    }
}

// ---------------------------------------------------------------------------------------
// New links

TEST_F(LinkEditTest, NewLinksGoToTheEndOfTheirGroupWithNothingOfAnother) {
    // The network has three pipes, a pump, a hydrant and a valve, so the ends of the groups are 4,
    // 5, 6 and 7. A new pipe pushes three links up by one; a new valve moves none.
    struct Case {
        int32_t type;
        int32_t position;
    } cases[] = {{kLinkPipe, 4}, {kLinkCheckValvePipe, 4}, {kLinkPump, 5}, {kLinkHydrant, 6}, {kLinkTCV, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SetNetwork({"A", "B", "C"}, {},
                   {{"P1", kLinkPipe, "A", "B"},
                    {"P2", kLinkPipe, "B", "C"},
                    {"P3", kLinkPipe, "A", "C"},
                    {"U1", kLinkPump, "A", "B"},
                    {"H1", kLinkHydrant, "B", "C"},
                    {"V1", kLinkPRV, "C", "A"}});
        Valves(1).Node1Name = "C";
        Valves(1).Node2Name = "A";
        // These values are set before the entries are saved below. U1 must therefore carry them
        // along when it shifts, while a new link must not pick them up.
        LinkRecords(4).LocalLoss = 9;  // what a stale slot would carry into a new link
        LinkLocalLosses(4) = 9;
        LinkRecords(4).KindCode = 2;
        // The two libraries hold different numbers, so the curve a new link gets, 1 or 2, tells
        // which library it was taken from.
        Curves(PumpCurves, {1});
        Curves(HydrantCurves, {2});
        // Both indexes are built after the names are set and before the add, which gives its end
        // nodes by name.
        BuildNodeIndex();
        BuildLinkIndex();
        std::map<std::string, std::string> before = EntriesByName();
        const LinkCommit r = AddTyped("NEW", c.type, "A", "C");
        ASSERT_FALSE(r.refusal) << r.refusal->message;
        EXPECT_EQ(r.link, c.position);
        EXPECT_EQ(LinkNames(c.position), "NEW");
        EXPECT_EQ(LinkCount, 7);
        EXPECT_EQ(AddedLinkIndex, c.position);
        // The link was stored as "NEW"; finding it by "new" shows that the index was updated by
        // the add and ignores case.
        EXPECT_EQ(FindLinkIndex("new"), c.position);
        EXPECT_EQ(Invariants(), "");
        std::map<std::string, std::string> after = EntriesByName();
        after.erase("NEW");
        after.erase("valve NEW");
        // With the new link's keys erased, the rest must match exactly: the shift may change
        // numbers but no values.
        EXPECT_EQ(after, before);
        // Only what its type uses.
        const LinkRecord& rec = LinkRecords(c.position);
        EXPECT_EQ(rec.KindCode, float(c.type));
        EXPECT_EQ(rec.Node1Name.Trimmed(), "A");
        if (c.type == kLinkPump || c.type == kLinkHydrant) {
            EXPECT_EQ(LinkLocalLosses(c.position), 0);
            EXPECT_EQ(rec.LocalLoss, 0);
            EXPECT_EQ(LinkDiameters(c.position), 0);
            EXPECT_EQ(LinkCurveNumbers(c.position), c.type == kLinkPump ? 1 : 2);
            EXPECT_EQ(LinkStatus(c.position), kStatusOpen);
        } else if (c.type == kLinkTCV) {
            // The new record goes behind that of V1, in the same order as the links themselves.
            ASSERT_EQ(ValveCount, 2);
            EXPECT_EQ(Valves(2).ValveName.Trimmed(), "NEW");
            EXPECT_EQ(Valves(2).KindCode, float(kLinkTCV));
            EXPECT_EQ(Valves(1).ValveName.Trimmed(), "V1");
        } else {
            // The nodes are 20 and 40 apart, and the root of 400 + 1600 is 44.72, offered as 44.7.
            EXPECT_FLOAT_EQ(LinkLengths(c.position), 44.7f);  // the node distance to one decimal
            EXPECT_FLOAT_EQ(LinkDiameters(c.position), 100);
            EXPECT_EQ(LinkKinds(c.position), c.type);
        }
        // The map length is half the distance between the nodes, about 22.36 here, and is not
        // rounded as the pipe length is. It is set for links of all types.
        EXPECT_FLOAT_EQ(LinkMapLengths(c.position), float(std::hypot(20.0, 40.0) / 2));
    }
    // Without pumps, hydrants or valves a new pump is the last link and nothing moves.
    SetNetwork({"A", "B"}, {}, {{"P1", kLinkPipe, "A", "B"}});
    Curves(PumpCurves, {4});
    BuildNodeIndex();
    BuildLinkIndex();
    // With one pipe and no later groups, the end of the pumps is also the end of the list, so the
    // new link gets number 2.
    const LinkCommit r = AddTyped("U9", kLinkPump, "B", "A");
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(r.link, 2);
    EXPECT_EQ(LinkNames(1), "P1");
    EXPECT_EQ(PumpCount, 1);
    EXPECT_EQ(Invariants(), "");
}

// The slot for a new link is taken before the fields are filled, and then either stored or
// dropped. The test goes through both endings and checks what the first add leaves for the second.
TEST_F(LinkEditTest, TheAddDialogOffersANameTheNodesTheDistanceAndTheLastValues) {
    TwelveLinks();
    AppObject().Settings().PrefixLink = "L";
    GlobalBulkCoeff = -0.5f;
    GlobalBulkComment = "decay";
    GlobalWallCoeff = 0;
    PrepareSlot("J1", "J8");  // (10, 20) to (80, 160)
    // The prepared slot is the last link, so LinkCount is its number until OK moves it to its
    // group.
    LinkStatus(LinkCount) = 0;
    LinkFields f = NewLinkFields();
    EXPECT_EQ(f.name, "L001");
    EXPECT_EQ(f.type, "Pipe");
    EXPECT_EQ(f.node1, "J1");
    EXPECT_EQ(f.node2, "J8");
    // The nodes are 70 and 140 apart: the root of 4900 + 19600 is 156.52, shown with one decimal.
    EXPECT_EQ(f.length, "156.5");
    EXPECT_EQ(f.diameter, "100");
    EXPECT_EQ(f.roughness, "0.1");
    EXPECT_EQ(f.pipeLoss, "0");
    EXPECT_EQ(f.bulk, "-0.5");
    EXPECT_EQ(f.bulkComment, "decay");
    // A global wall coefficient of 0 is offered as an empty box, not as "0", unlike the pipe loss
    // above.
    EXPECT_EQ(f.wall, "");
    EXPECT_FALSE(f.closed);
    // OK keeps the values typed for the next new link, a valve's as well.
    f.type = "PRV";
    f.diameter = "80";
    f.roughness = "0.2";
    f.pipeLoss = "1.5";
    f.setting = "30";
    // The link is stored as a PRV, yet the roughness and pipe loss in its fields are remembered as
    // well and offered for the next link.
    ASSERT_FALSE(StoreNewLink(f).refusal);
    EXPECT_TRUE(FullRedrawNeeded);
    PrepareSlot("J2", "J3");
    f = NewLinkFields();
    EXPECT_EQ(f.name, "L002");
    EXPECT_EQ(f.diameter, "80");
    EXPECT_EQ(f.roughness, "0.2");
    EXPECT_EQ(f.pipeLoss, "1.5");
    // Cancel gives the slot back.
    DropNewLinkSlot();
    // Twelve links and the stored L001 make 13; the slot taken for L002 no longer counts.
    EXPECT_EQ(LinkCount, 13);
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(Invariants(), "");
}

TEST_F(LinkEditTest, TheRoughnessOfferedSuitsTheHeadLossFormula) {
    // A kept roughness is offered again only if it suits the unit of the present formula. A value
    // of 0.1 kept under formula 1 is also offered under 2, as both use mm, but gives way to 120
    // under 0 and to 0.012 under 3. A value of 130 kept under 0 is not offered under 1.
    struct Case {
        int32_t formula;
        float kept;
        int32_t keptUnder;
        const char* offered;
        const char* unit;
    } cases[] = {
        {1, 0.1f, 1, "0.1", "mm"},
        {2, 0.1f, 1, "0.1", "mm"},
        {0, 0.1f, 1, "120", "C (Hazen-Williams)"},
        {3, 0.1f, 1, "0.012", "n (Manning)"},
        {0, 130, 0, "130", "C (Hazen-Williams)"},
        {1, 130, 0, "0.1", "mm"},
    };
    AppObject().Settings().DefRoughness = 0.1f;
    SetNetwork({"A", "B"}, {}, {});
    BuildNodeIndex();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // The formula and the kept value with its own formula are set before the fields are asked
        // for, since the offer is worked out from all three.
        HeadLossFormula = c.formula;
        DefaultRoughness = c.kept;
        DefaultRoughnessFormula = c.keptUnder;
        PrepareSlot("A", "B");
        EXPECT_EQ(NewLinkFields().roughness, c.offered);
        EXPECT_EQ(RoughnessUnit(), c.unit);
        DropNewLinkSlot();
    }
    // A roughness entered under Hazen-Williams is kept for the next pipe under it.
    HeadLossFormula = 0;
    // Marks the kept value as belonging to another formula, so the check below can pass only if
    // storing the pipe records the formula along with the 140.
    DefaultRoughnessFormula = 1;
    PrepareSlot("A", "B");
    LinkFields f = NewLinkFields();
    f.roughness = "140";
    ASSERT_FALSE(StoreNewLink(f).refusal);
    EXPECT_EQ(DefaultRoughnessFormula, 0);
    PrepareSlot("B", "A");
    EXPECT_EQ(NewLinkFields().roughness, "140");
}

// ---------------------------------------------------------------------------------------
// Checks

TEST_F(LinkEditTest, RefusedNewLinksSayWhyPointAtTheFieldAndChangeNothing) {
    // Each case starts from fields that would pass as a pipe and spoils them in one place, or in
    // two where the order of the checks matters. The id and the field say which check must answer.
    struct Case {
        const char* what;
        std::function<void(LinkFields&)> change;
        int32_t id;
        LinkField field;
    } cases[] = {
        {"no name", [](LinkFields& f) { f.name = ""; }, 1183, LinkField::kName},
        {"a name in use in other letters", [](LinkFields& f) { f.name = "p1"; }, 1184, LinkField::kName},
        {"a name the files cannot hold", [](LinkFields& f) { f.name = "P.1"; }, 2685, LinkField::kName},
        {"a word of the control rules", [](LinkFields& f) { f.name = "above"; }, 2685, LinkField::kName},
        {"no start node", [](LinkFields& f) { f.node1 = "X9"; }, 1185, LinkField::kNode1},
        {"no end node", [](LinkFields& f) { f.node2 = "X9"; }, 1186, LinkField::kNode2},
        {"one node twice", [](LinkFields& f) { f.node2 = " j1 "; }, 1187, LinkField::kNode1},
        {"no type", [](LinkFields& f) { f.type = "Pipe "; }, 1188, LinkField::kType},
        {"a valve of diameter 0",
         [](LinkFields& f) {
             f.type = "PRV";
             f.diameter = "0";
         },
         kValueRefused, LinkField::kDiameter},
        {"a setting that is no number",
         [](LinkFields& f) {
             f.type = "FCV";
             f.setting = "x";
             f.length = "-1";  // the setting is checked before the pipe values here
         },
         kValueRefused, LinkField::kSetting},
        {"a negative length", [](LinkFields& f) { f.length = "-1"; }, kValueRefused, LinkField::kLength},
        {"an empty length", [](LinkFields& f) { f.length = ""; }, kValueRefused, LinkField::kLength},
        {"a check valve's empty length",
         [](LinkFields& f) {
             f.type = "Checkvalve";
             f.length = "";
         },
         kValueRefused, LinkField::kLength},
        {"a negative roughness", [](LinkFields& f) { f.roughness = "-0.1"; }, kValueRefused,
         LinkField::kRoughness},
        {"a local loss that is no number", [](LinkFields& f) { f.pipeLoss = ","; }, kValueRefused,
         LinkField::kPipeLoss},
        {"a pipe diameter that is no number", [](LinkFields& f) { f.diameter = ""; }, kValueRefused,
         LinkField::kDiameter},
        {"a length beyond a single", [](LinkFields& f) { f.length = "1E+39"; }, kValueRefused,
         LinkField::kLength},
        {"a valve loss below 0",
         [](LinkFields& f) {
             f.type = "TCV";
             f.valveLoss = "-1";
         },
         kValueRefused, LinkField::kValveLoss},
        {"no pump number", [](LinkFields& f) { f.type = "Pump"; }, 1194, LinkField::kCurve},
        {"no hydrant number", [](LinkFields& f) { f.type = "Hydrant"; }, 1195, LinkField::kCurve},
        {"a pump number not in the list",
         [](LinkFields& f) {
             // The list is given by the case itself. The number is compared as text: "07" has the
             // value of " 7" but is not an entry of the list.
             f.type = "Pump";
             f.curveItems = {" 3", " 7"};
             f.curve = "07";
         },
         1196, LinkField::kCurve},
        {"a bulk coefficient that is no number", [](LinkFields& f) { f.bulk = "-"; }, kValueRefused,
         LinkField::kBulk},
    };
    // The network is built once for all cases. That works because a refusal changes nothing and
    // the slot is dropped at the end of each round.
    TwelveLinks();
    AppObject().Settings().Qualflag = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrepareSlot("J1", "J2");
        // An accepted commit ends with this flag false, so its still being true afterwards shows
        // that the refused one did not touch it.
        DialogCancelled = true;
        // Taken with the slot already in place and before the fields are filled, so neither
        // filling them nor the refusal may change the model.
        const std::string before = Snapshot();
        LinkFields f = NewLinkFields();
        c.change(f);
        const LinkCommit r = StoreNewLink(f);
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->messageId, c.id) << r.refusal->message;
        EXPECT_EQ(r.refusal->field, c.field);
        // Only a refused setting sounds the beep, and only a number missing from the list, 1196,
        // offers to open the curve editor.
        EXPECT_EQ(r.refusal->beep, c.field == LinkField::kSetting);
        EXPECT_EQ(r.refusal->openCurveEditor, c.id == 1196);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(DialogCancelled);
        DropNewLinkSlot();
    }
    // The messages as they read.
    PrepareSlot("J1", "J2");
    // One slot serves all the tries below, as a refusal leaves it in place. The fields are
    // corrected step by step until the last try is accepted.
    LinkFields f = NewLinkFields();
    f.type = "Hydrant";
    f.curve = "9";
    f.curveItems = {" 5"};
    EXPECT_EQ(StoreNewLink(f).refusal->message,
              "Hydrant number not known in hydrant curve file\r\nFirst prepare the pump curve.");
    f.type = "Pipe";
    f.length = "1E+39";
    // 1E+39 is above the largest single, about 3.4E+38, and gets the same message as a length of
    // 0.
    EXPECT_EQ(StoreNewLink(f).refusal->message, "Length: Type a number above 0, up to 1000000.");
    // A length or diameter of 0 is refused with the reason: the engine takes no such pipe.
    f.length = "0";
    EXPECT_EQ(StoreNewLink(f).refusal->message, "Length: Type a number above 0, up to 1000000.");
    f.length = "10";
    f.diameter = "0";
    EXPECT_EQ(StoreNewLink(f).refusal->message, "Diameter: Type a number above 0, up to 100000.");
    // A pipe of diameter 1 or less passes, closed.
    f.diameter = "0.5";
    // This accepted try uses up the slot, which is why no drop follows.
    const LinkCommit r = StoreNewLink(f);
    ASSERT_FALSE(r.refusal) << r.refusal->message;
    EXPECT_EQ(LinkStatus(r.link), kStatusClosed);
}

// The edits use links of known kinds: 1 is a pipe, 2 a check valve, 4 a pump, 7 a hydrant and 10 a
// valve. Names are compared without regard to case, so "u2" is taken and "j2" is the end node P1
// already has.
TEST_F(LinkEditTest, RefusedEditsSayWhyPutBackANodeNameAndChangeNothing) {
    struct Case {
        const char* what;
        int32_t link;
        std::function<void(LinkFields&)> change;
        int32_t id;
        LinkField field;
    } cases[] = {
        {"a name of blanks", 1, [](LinkFields& f) { f.name = "   "; }, 1183, LinkField::kName},
        {"another link's name", 1, [](LinkFields& f) { f.name = "u2"; }, 1184, LinkField::kName},
        {"a start node that is none", 1, [](LinkFields& f) { f.node1 = "Q"; }, 1185, LinkField::kNode1},
        {"an end node that is none", 4, [](LinkFields& f) { f.node2 = "Q"; }, 1186, LinkField::kNode2},
        {"one node twice", 1, [](LinkFields& f) { f.node1 = "j2"; }, 1187, LinkField::kNode1},
        {"a check valve of diameter 0", 2, [](LinkFields& f) { f.diameter = "0"; }, kValueRefused,
         LinkField::kDiameter},
        {"a check valve with an empty length", 2, [](LinkFields& f) { f.length = ""; }, kValueRefused,
         LinkField::kLength},
        {"a pipe with a negative length", 1, [](LinkFields& f) { f.length = "-1"; }, kValueRefused,
         LinkField::kLength},
        {"a valve loss below 0", 10,
         [](LinkFields& f) {
             // Both valve values are wrong here, and the loss must be the one reported. For a new
             // link the setting comes before the pipe values, so the two commits do not share one
             // order of checks.
             f.valveLoss = "-1";
             f.setting = "";  // the loss is checked before the setting here
         },
         kValueRefused, LinkField::kValveLoss},
        {"an empty setting", 10, [](LinkFields& f) { f.setting = ""; }, kValueRefused, LinkField::kSetting},
        {"an empty pump number", 4, [](LinkFields& f) { f.curve = " "; }, 1194, LinkField::kCurve},
        {"an empty hydrant number", 7, [](LinkFields& f) { f.curve = ""; }, 1195, LinkField::kCurve},
        {"07 is not  7", 4, [](LinkFields& f) { f.curve = "07"; }, 1196, LinkField::kCurve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwelveLinks();
        DialogCancelled = true;
        const std::string before = Snapshot();
        // The fields begin as the link's own values, so the change made by the case is what brings
        // about the refusal.
        LinkFields f = LinkFieldsOf(c.link);
        c.change(f);
        const LinkCommit r = Edit(c.link, f);
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->messageId, c.id) << r.refusal->message;
        EXPECT_EQ(r.refusal->field, c.field);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(DialogCancelled);
        if (c.id == 1185) {
            // The refusal carries the node name to put back in the box. If it carried none, "none"
            // would stand in and fail the comparison.
            EXPECT_EQ(r.refusal->node1Shown.value_or("none"), LinkNode1Names(c.link));
        }
        if (c.id == 1186) {
            EXPECT_EQ(r.refusal->node2Shown.value_or("none"), LinkNode2Names(c.link));
        }
    }
    // Without a library named in the project an unknown number opens no curve editor.
    TwelveLinks();
    // The pump numbers stay loaded and only the library's file name is cleared. That alone changes
    // the message and keeps the curve editor closed.
    AppObject().Files().PHFfile.clear();
    LinkFields f = LinkFieldsOf(4);
    f.curve = "8";
    const LinkCommit r = Edit(4, f);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->message,
              "Pumplibrary is missing. Open this project again\r\nwith a library and create a curve.");
    EXPECT_FALSE(r.refusal->openCurveEditor);
    // A pump of diameter 0, a name kept in other letters, a negative setting: all pass.
    f.curve = " 9";
    f.name = " u1 ";
    // The file name is still cleared, but 9 is in the list, so the edit passes. The name is
    // trimmed and matches only the link itself, so it does not count as in use.
    ASSERT_FALSE(Edit(4, f).refusal);
    f = LinkFieldsOf(10);
    f.setting = "-5";
    ASSERT_FALSE(Edit(10, f).refusal);
    EXPECT_FLOAT_EQ(Valves(1).Setting, -5);
}

// Reads each link into text fields and writes them straight back. Any value that the text form or
// the commit altered would show up in the entries.
TEST_F(LinkEditTest, OkWithoutAChangeRewritesTheLinkAsItWas) {
    TwelveLinks();
    for (int32_t l = 1; l <= LinkCount; ++l) {
        SCOPED_TRACE(l);
        // Open is the status the commit gives these links, so the entries can be compared before
        // and after.
        LinkStatus(l) = kStatusOpen;
        // The map values and lengths are derived: as the commit makes them.
        LinkMapLengths(l) = float(
            std::hypot(NodeX(LinkNode2(l)) - NodeX(LinkNode1(l)), NodeY(LinkNode2(l)) - NodeY(LinkNode1(l))) /
            2);
        LinkMapValues(l) = LinkDiameters(l);
        // The record's kind is the type list's position: Pipe for a closable pipe.
        if (l == 3) LinkRecords(l).KindCode = kLinkPipe;
        // Saved only after the derived values above are set, as the commit works them out again
        // and would otherwise seem to have changed the link.
        const std::string before = LinkEntries(l);
        const std::string valve = l > 9 ? ValveEntries(Valves(l - 9)) : "";
        // Cleared for each link, so the check below shows that OK marks the project as modified
        // even when no value differs.
        ProjectModified = false;
        const LinkCommit r = Edit(l, LinkFieldsOf(l));
        ASSERT_FALSE(r.refusal) << r.refusal->message;
        EXPECT_EQ(r.link, l);
        EXPECT_EQ(LinkEntries(l), before);
        if (l > 9) {
            EXPECT_EQ(ValveEntries(Valves(l - 9)), valve);
        }
        EXPECT_TRUE(ProjectModified);
    }
    EXPECT_EQ(Invariants(), "");
}

// ---------------------------------------------------------------------------------------
// A long random sequence

TEST_F(LinkEditTest, RandomAddsAndTypeChangesKeepTheModelConsistent) {
    // The seed is fixed and the standard defines the numbers of mt19937. Taking a remainder avoids
    // the library's distributions, whose results may differ between implementations, so a step
    // that fails can be repeated.
    std::mt19937 random(20240612);
    auto pick = [&random](int32_t n) { return int32_t(random() % uint32_t(n)); };
    std::vector<std::string> junctions;
    for (int32_t i = 1; i <= 25; ++i) junctions.push_back("J" + std::to_string(i));
    std::vector<LinkSpec> links;
    // Start nodes come from the first 12 junctions and end nodes from the last 13, so no pipe has
    // the same node twice. The adds below draw their ends in the same way, which rules out a
    // refusal for that reason.
    for (int32_t l = 1; l <= 30; ++l)
        links.push_back({"P" + std::to_string(l), l % 5 ? kLinkPipe : kLinkClosablePipe,
                         junctions[std::size_t(pick(12))], junctions[std::size_t(12 + pick(13))]});
    links.push_back({"U1", kLinkPump, "J1", "J2"});
    links.push_back({"V1", kLinkPRV, "J3", "J4"});
    SetNetwork(junctions, {}, links);
    Valves(1).Node1Name = "J3";
    Valves(1).Node2Name = "J4";
    Curves(PumpCurves, {1, 7});
    Curves(HydrantCurves, {3, 7});
    BuildNodeIndex();
    BuildLinkIndex();
    // Every link's expected kind, ends and comment by name.
    std::map<std::string, std::string> expected;
    // Describes a link by its kind, the names of its nodes and its comment. It leaves out the
    // link's number, which changes as groups grow and shrink.
    auto describe = [](int32_t l) {
        return std::to_string(LinkKinds(l)) + " " + NodeNames(LinkNode1(l)) + "-" + NodeNames(LinkNode2(l)) +
               " " + LinkRecords(l).Comment.Trimmed();
    };
    for (int32_t l = 1; l <= LinkCount; ++l) expected[LinkNames(l)] = describe(l);
    int32_t added = 0;
    for (int32_t step = 0; step < 400; ++step) {
        // Of the six values, 0 and 1 add a link and 2 to 5 change a type. A third of the 1s are
        // cancelled, so 5 steps in 18 add a link, about 111 of the 400.
        const int32_t op = pick(6);
        const int32_t t = pick(9);
        std::string what;
        if (op <= 1) {
            const int32_t a = pick(12), b = 12 + pick(13);
            PrepareSlot(junctions[std::size_t(a)], junctions[std::size_t(b)]);
            if (op == 1 && pick(3) == 0) {
                what = "cancelled add";
                // The expected map stays as it is, so the checks at the end of the step require
                // the cancelled slot to leave no trace.
                DropNewLinkSlot();
            } else {
                // The counter keeps the names unique, and the letter N sets them apart from the P,
                // U and V of the first links.
                const std::string name = "N" + std::to_string(++added);
                what = "add " + name + " of type " + std::to_string(t);
                LinkFields f = NewLinkFields();
                f.name = name;
                f.type = LinkKindNames(t);
                f.comment = name;
                f.curveItems = CurveItemsOf(t);
                if (!f.curveItems.empty()) f.curve = f.curveItems.back();
                const LinkCommit r = StoreNewLink(f);
                ASSERT_FALSE(r.refusal) << what << ": " << r.refusal->message;
                expected[name] = describe(r.link);
                // The description just read from the model is compared with one put together from
                // the drawn type, nodes and name, so the expected entry does not merely confirm
                // itself.
                ASSERT_EQ(std::to_string(t) + " " + junctions[std::size_t(a)] + "-" +
                              junctions[std::size_t(b)] + " " + name,
                          expected[name]);
            }
        } else {
            // The links are numbered from 1, so the draw is shifted by one. The count is never 0,
            // as the network starts with 32 links and none is deleted.
            const int32_t l = 1 + pick(LinkCount);
            const std::string name = LinkNames(l);
            what = "type of " + name + " to " + std::to_string(t);
            LinkFields f = Typed(l, t);
            // The step number makes the comment unique, so a comment left behind or moved to a
            // neighbour shows up in the comparison below.
            f.comment = "t" + std::to_string(step);
            const LinkCommit r = Edit(l, f);
            ASSERT_FALSE(r.refusal) << what << ": " << r.refusal->message;
            ASSERT_EQ(LinkNames(r.link), name);
            expected[name] = describe(r.link);
            ASSERT_EQ(LinkKinds(r.link), t) << what;
        }
        ASSERT_EQ(Invariants(), "") << "step " << step << ": " << what;
        // Comes before the loop, because looking up an unknown name there would add an empty entry
        // to the map. Equal sizes and matching descriptions together show that no link was lost.
        ASSERT_EQ(int32_t(expected.size()), LinkCount);
        for (int32_t l = 1; l <= LinkCount; ++l)
            ASSERT_EQ(describe(l), expected[LinkNames(l)]) << "step " << step;
    }
    // Lower bounds that make sure the sequence did real work: many adds went through, and the
    // valve and hydrant groups, which began with one link and none, have grown.
    EXPECT_GT(added, 50);
    EXPECT_GT(ValveCount, 5);
    EXPECT_GT(HydrantCount, 5);
}

}  // namespace
}  // namespace pelmo::test
