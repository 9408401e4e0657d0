// Taking nodes and links out of the network arrays: counts by kind, valve and tank records,
// renumbered link ends, the cascades of the map's remove commands, and the control rules of
// what goes. Elements are named after their role so that a wrong one gone shows by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/control_rules.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model_test_util.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

using test::LinkSpec;
using test::Problems;
using test::SetNetwork;

class NetworkDeleteTest : public test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LanguageOffset = 3000;
    }
    // Consistent, indexes current, every name found as its own element.
    static std::string Checked() { return Problems({true, true}); }
    void Build(const std::vector<std::string>& junctions, const std::vector<std::string>& tanks,
               const std::vector<LinkSpec>& links) {
        SetNetwork(junctions, tanks, links);
        BuildNodeIndex();
        BuildLinkIndex();
        ASSERT_EQ(Checked(), "");
    }
    ScopedRecordingUi ui_;
};

std::vector<std::string> NodeList() {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= NodeCount; ++i) names.push_back(NodeNames(i));
    return names;
}

std::vector<std::string> LinkList() {
    std::vector<std::string> names;
    for (int32_t l = 1; l <= LinkCount; ++l) names.push_back(LinkNames(l));
    return names;
}

// Each link as "name:end1-end2", the ends read through their numbers.
std::vector<std::string> LinkEnds() {
    std::vector<std::string> ends;
    for (int32_t l = 1; l <= LinkCount; ++l)
        ends.push_back(LinkNames(l) + ":" + NodeNames(LinkNode1(l)) + "-" + NodeNames(LinkNode2(l)));
    return ends;
}

using Names = std::vector<std::string>;

TEST_F(NetworkDeleteTest, DeletingAJunctionKeepsEveryLinkAtItsReservoir) {
    // Each junction in turn; the links to the reservoirs must end at the same reservoirs.
    for (int32_t gone = 1; gone <= 3; ++gone) {
        Build({"J1", "J2", "J3"}, {"T1", "T2"},
              {{"P1", kLinkPipe, "J2", "T2"},
               {"P2", kLinkPipe, "T1", "J3"},
               {"P3", kLinkPipe, "J1", "J3"},
               {"PU", kLinkPump, "T1", "J1"}});
        const std::string name = NodeNames(gone);
        DeleteNetworkElements({}, {gone});
        EXPECT_EQ(JunctionCount, 2) << name;
        EXPECT_EQ(TankCount, 2) << name;
        EXPECT_EQ(NodeNames(3), "T1") << name;
        for (int32_t l = 1; l <= LinkCount; ++l) {
            for (int end = 1; end <= 2; ++end) {
                const int32_t n = end == 1 ? LinkNode1(l) : LinkNode2(l);
                const std::string& endName = end == 1 ? LinkNode1Names(l) : LinkNode2Names(l);
                if (endName == name)
                    EXPECT_EQ(n, 0) << LinkNames(l) << " ended at " << name;
                else
                    EXPECT_EQ(NodeNames(n), endName) << LinkNames(l) << " after " << name;
            }
        }
        EXPECT_EQ(FindNodeIndex(name), 0);
        EXPECT_EQ(FindNodeIndex("T2"), 4);
        EXPECT_EQ(Tanks(2).NodeName.Trimmed(), "T2");
    }
    // A reservoir: its record goes, the other keeps its own.
    Build({"J1"}, {"T1", "T2"}, {{"P1", kLinkPipe, "J1", "T2"}});
    DeleteNetworkElements({}, {2});
    EXPECT_EQ(TankCount, 1);
    EXPECT_EQ(Tanks(1).NodeName.Trimmed(), "T2");
    EXPECT_EQ(LinkEnds(), Names{"P1:J1-T2"});
    EXPECT_EQ(Checked(), "");
}

TEST_F(NetworkDeleteTest, EachKindOfLinkLowersOnlyItsOwnCount) {
    struct Case {
        std::string link;
        int32_t pumps, hydrants, valves;
        Names valveRecords;
    };
    const Case cases[] = {
        {"P1", 1, 1, 2, {"V1", "V2"}},  // pipe
        {"CV", 1, 1, 2, {"V1", "V2"}},  // pipe with a check valve
        {"CL", 1, 1, 2, {"V1", "V2"}},  // closable pipe
        {"PU", 0, 1, 2, {"V1", "V2"}}, {"HY", 1, 0, 2, {"V1", "V2"}},
        {"V1", 1, 1, 1, {"V2"}},       {"V2", 1, 1, 1, {"V1"}},
    };
    for (const Case& c : cases) {
        Build({"A", "B", "C"}, {"R"},
              {{"P1", kLinkPipe, "A", "B"},
               {"CV", kLinkCheckValvePipe, "B", "C"},
               {"CL", kLinkClosablePipe, "A", "C"},
               {"PU", kLinkPump, "R", "A"},
               {"HY", kLinkHydrant, "C", "R"},
               {"V1", kLinkPRV, "B", "C"},
               {"V2", kLinkTCV, "C", "A"}});
        DeleteNetworkElements({FindLinkIndex(c.link)}, {});
        EXPECT_EQ(LinkCount, 6) << c.link;
        EXPECT_EQ(PumpCount, c.pumps) << c.link;
        EXPECT_EQ(HydrantCount, c.hydrants) << c.link;
        EXPECT_EQ(ValveCount, c.valves) << c.link;
        Names records;
        for (int32_t v = 1; v <= ValveCount; ++v) records.push_back(Valves(v).ValveName.Trimmed());
        EXPECT_EQ(records, c.valveRecords) << c.link;
        EXPECT_EQ(NodeCount, 4) << c.link;  // nodes stay, with or without links
        EXPECT_EQ(Checked(), "") << c.link;
        EXPECT_EQ(FindLinkIndex(c.link), 0) << c.link;
    }
}

TEST_F(NetworkDeleteTest, TheOnlyValveAndTheOnlyLink) {
    Build({"A", "B"}, {}, {{"P1", kLinkPipe, "A", "B"}, {"V1", kLinkFCV, "A", "B"}});
    DeleteNetworkElements({2}, {});
    EXPECT_EQ(ValveCount, 0);
    EXPECT_TRUE(Valves.Empty());
    EXPECT_EQ(Checked(), "");
    DeleteNetworkElements({1}, {});
    EXPECT_EQ(LinkCount, 0);
    EXPECT_EQ(LinkNames(1), "");
    EXPECT_EQ(FindLinkIndex("P1"), 0);
    EXPECT_EQ(Checked(), "");
}

TEST_F(NetworkDeleteTest, RemovingALinkTakesTheEndsItLeavesWithoutLinks) {
    struct Case {
        const char* what;
        std::string link;
        Names nodes, links;
    };
    // A - B - C, C = D (two links), E alone.
    const Case cases[] = {
        {"both ends keep links", "BC", {"A", "B", "C", "D", "E"}, {"AB", "CD1", "CD2"}},
        {"a leaf end goes", "AB", {"B", "C", "D", "E"}, {"BC", "CD1", "CD2"}},
        {"a parallel link leaves its ends", "CD1", {"A", "B", "C", "D", "E"}, {"AB", "BC", "CD2"}},
    };
    for (const Case& c : cases) {
        Build({"A", "B", "C", "D", "E"}, {},
              {{"AB", kLinkPipe, "A", "B"},
               {"BC", kLinkPipe, "B", "C"},
               {"CD1", kLinkPipe, "C", "D"},
               {"CD2", kLinkPipe, "D", "C"}});
        RemoveLinkAdherents(FindLinkIndex(c.link));
        EXPECT_EQ(NodeList(), c.nodes) << c.what;
        EXPECT_EQ(LinkList(), c.links) << c.what;
        EXPECT_EQ(Checked(), "") << c.what;
        EXPECT_EQ(ui_.statusText, "Ready") << c.what;
    }
    // The last link of a two-node network takes both nodes, whichever end is numbered first.
    for (bool reversed : {false, true}) {
        Build({"X", "Y"}, {}, {{"XY", kLinkPipe, reversed ? "Y" : "X", reversed ? "X" : "Y"}});
        RemoveLinkAdherents(1);
        EXPECT_EQ(NodeCount, 0);
        EXPECT_EQ(LinkCount, 0);
        EXPECT_EQ(Checked(), "");
    }
    // A pump from a reservoir to a leaf junction: both go, the other reservoir stays.
    Build({"J", "K"}, {"R1", "R2"}, {{"JK", kLinkPipe, "K", "R2"}, {"PU", kLinkPump, "R1", "J"}});
    RemoveLinkAdherents(2);
    EXPECT_EQ(NodeList(), (Names{"K", "R2"}));
    EXPECT_EQ(TankCount, 1);
    EXPECT_EQ(PumpCount, 0);
    EXPECT_EQ(LinkEnds(), Names{"JK:K-R2"});
    EXPECT_EQ(Checked(), "");
}

TEST_F(NetworkDeleteTest, ANodeWithTwoLeafNeighboursGoesWithThemWhateverTheNumbering) {
    // Centre C with leaves L1 and L2, and a pair S1 - S2 that must stay, in every order of
    // the first three numbers (leaves numbered below and above the centre).
    std::vector<std::string> order = {"C", "L1", "L2"};
    std::sort(order.begin(), order.end());
    int cases = 0;
    do {
        std::vector<std::string> junctions = order;
        junctions.insert(junctions.begin() + 1, "S1");
        junctions.push_back("S2");
        Build(junctions, {},
              {{"CL1", kLinkPipe, "L1", "C"}, {"CL2", kLinkPipe, "C", "L2"}, {"SS", kLinkPipe, "S1", "S2"}});
        RemoveNodeAdherents(FindNodeIndex("C"));
        EXPECT_EQ(NodeList(), (Names{"S1", "S2"})) << order[0] << order[1] << order[2];
        EXPECT_EQ(LinkEnds(), Names{"SS:S1-S2"});
        EXPECT_EQ(Checked(), "");
        ++cases;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(cases, 6);
}

TEST_F(NetworkDeleteTest, ParallelLinksToALeafTakeOnlyThatLeafNotAnIsolatedNode) {
    // C joined to leaf L by two pipes and a valve, to M (which keeps a link to N), and an
    // isolated node I; every order of the numbers of C, L and I.
    std::vector<std::string> order = {"C", "I", "L"};
    do {
        std::vector<std::string> junctions = order;
        junctions.push_back("M");
        junctions.push_back("N");
        Build(junctions, {},
              {{"CL1", kLinkPipe, "C", "L"},
               {"CL2", kLinkPipe, "L", "C"},
               {"CM", kLinkPipe, "C", "M"},
               {"MN", kLinkPipe, "M", "N"},
               {"CLV", kLinkPRV, "C", "L"}});
        RemoveNodeAdherents(FindNodeIndex("C"));
        Names left = NodeList();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (Names{"I", "M", "N"})) << order[0] << order[1] << order[2];
        EXPECT_EQ(LinkEnds(), Names{"MN:M-N"});
        EXPECT_EQ(ValveCount, 0);
        EXPECT_EQ(Checked(), "");
    } while (std::next_permutation(order.begin(), order.end()));
    // A link from the node to itself is one of its links, not a neighbour.
    Build({"A", "B"}, {}, {{"AA", kLinkPipe, "A", "A"}, {"AB", kLinkPipe, "A", "B"}});
    RemoveNodeAdherents(1);
    EXPECT_EQ(NodeCount, 0);
    EXPECT_EQ(LinkCount, 0);
    Build({"A", "B", "C"}, {}, {{"BB", kLinkPipe, "B", "B"}, {"AB", kLinkPipe, "A", "B"}});
    RemoveNodeAdherents(1);
    EXPECT_EQ(NodeList(), (Names{"B", "C"}));  // B keeps its own loop
    EXPECT_EQ(Checked(), "");
}

void SetRules(std::initializer_list<const char*> rules) {
    ControlsLoaded = true;
    ControlRules.ReDim(0, int32_t(rules.size()));
    int32_t i = 0;
    for (const char* r : rules) ControlRules(++i).RuleText = r;
}

Names RuleTexts() {
    Names t;
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) t.push_back(ControlRules(i).RuleText.Trimmed());
    return t;
}

TEST_F(NetworkDeleteTest, TheRulesOfEverythingACascadeRemovesGoAfterTheirQuestions) {
    // A rule whose last name ends its 60-character field.
    const std::string full = "LINK Q PERCENTAGE 50.0000000000000000000000000000000 LINK P1";
    ASSERT_EQ(full.size(), 60u);
    struct Case {
        const char* what;
        std::vector<int32_t> answers;
        Names rules;
    };
    // Questions for the links P1 and P2, then the reservoir LEAF, then the node C.
    const Case cases[] = {
        {"every question answered Yes",
         {vbYes, vbYes, vbYes, vbYes},
         {"LINK P10 OPEN AT TIME 2", "LINK Q OPEN IF NODE KEEP BELOW 3"}},
        {"No keeps the rules of that element only",
         {vbNo, vbYes, vbYes, vbYes},
         {full, "LINK P10 OPEN AT TIME 2", "link p1 open at time 3", "LINK Q OPEN IF NODE KEEP BELOW 3"}},
    };
    for (const Case& c : cases) {
        Build({"C", "KEEP"}, {"LEAF"},
              {{"P1", kLinkPipe, "C", "LEAF"},
               {"P2", kLinkPipe, "C", "KEEP"},
               {"Q", kLinkPipe, "KEEP", "KEEP"}});
        SetRules({full.c_str(), "LINK P10 OPEN AT TIME 2", "link p1 open at time 3",
                  "LINK P2 OPEN IF TANK LEAF ABOVE 2", "TANK LEAF OPEN AT TIME 4",
                  "LINK Q OPEN IF NODE C BELOW 3", "LINK Q OPEN IF NODE KEEP BELOW 3"});
        ui_.Clear();
        ui_.msgBoxAnswers.assign(c.answers.begin(), c.answers.end());
        RemoveNodeAdherents(1);
        EXPECT_EQ(ui_.messages.size(), 4u) << c.what << "\n" << ui_.AllPrompts();
        for (const auto& m : ui_.messages) EXPECT_EQ(m.prompt.rfind(Str(1199) + "\n\n", 0), 0u) << c.what;
        EXPECT_EQ(RuleTexts(), c.rules) << c.what;
        EXPECT_EQ(NodeList(), (Names{"KEEP"})) << c.what;
        EXPECT_EQ(Checked(), "") << c.what;
    }
    // An area removal asks nothing.
    Build({"C", "KEEP"}, {}, {{"P1", kLinkPipe, "C", "KEEP"}});
    SetRules({"LINK P1 OPEN AT TIME 2", "LINK X OPEN IF NODE C BELOW 1"});
    ui_.Clear();
    RemoveAreaInside = true;
    DeleteNetworkElements({1}, {1});
    RemoveAreaInside = false;
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(RuleTexts().empty());
}

TEST_F(NetworkDeleteTest, ElementsKeepTheirOwnDataInEveryArray) {
    Build({"A", "B", "C", "D"}, {"T"},
          {{"AB", kLinkPipe, "A", "B"},
           {"BC", kLinkPipe, "B", "C"},
           {"CD", kLinkPipe, "C", "D"},
           {"DT", kLinkPipe, "D", "T"},
           {"VA", kLinkPSV, "T", "A"}});
    // What SetNetwork gave each element, by name.
    auto nodeData = [](int32_t i) {
        return NodeNames(i) + " " + std::to_string(NodeX(i)) + " " + std::to_string(NodeInfoFlags(i)) + " " +
               NodeDemands(1, i).Comment.Trimmed();
    };
    auto linkData = [](int32_t l) {
        return LinkNames(l) + " " + std::to_string(LinkDiameters(l)) + " " +
               std::to_string(LinkFlowDirections(l)) + " " + std::to_string(LinkInfoFlags(l)) + " " +
               LinkRecords(l).Comment.Trimmed();
    };
    Names nodesBefore, linksBefore;
    for (int32_t i = 1; i <= NodeCount; ++i)
        if (NodeNames(i) != "B") nodesBefore.push_back(nodeData(i));
    for (int32_t l = 1; l <= LinkCount; ++l)
        if (LinkNames(l) != "AB" && LinkNames(l) != "BC") linksBefore.push_back(linkData(l));
    DeleteNetworkElements({1, 2, 1}, {2, 2});
    Names nodesAfter, linksAfter;
    for (int32_t i = 1; i <= NodeCount; ++i) nodesAfter.push_back(nodeData(i));
    for (int32_t l = 1; l <= LinkCount; ++l) linksAfter.push_back(linkData(l));
    EXPECT_EQ(nodesAfter, nodesBefore);
    EXPECT_EQ(linksAfter, linksBefore);
    EXPECT_EQ(Checked(), "");
    EXPECT_THROW(DeleteNetworkElements({}, {NodeCount + 1}), std::out_of_range);
    EXPECT_THROW(RemoveLinkAdherents(0), std::out_of_range);
}

}  // namespace
}  // namespace pelmo
