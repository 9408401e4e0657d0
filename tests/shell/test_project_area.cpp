// Area removal by rectangle and by selection: nodes inside or outside go with the links that
// lose an end, the arrays close up in order, and the model stays consistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "platform/recording_ui.h"
#include "shell/project_area.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

class AreaRemovalTest : public test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // J1..J4 at x 10..40, y 20..80; T1 at (50, 100).
        test::SetNetwork({"J1", "J2", "J3", "J4"}, {"T1"},
                         {{"P1", 1, "J1", "J2"},
                          {"P2", 9, "J2", "J3"},
                          {"P3", 0, "J3", "J4"},
                          {"PU", kLinkPump, "J4", "T1"},
                          {"V1", 4, "J1", "J3"},
                          {"V2", 5, "J1", "J4"}});
        PipeCount = 3;
        ProjectModified = false;
    }
    std::vector<std::string> Names(const VArray<std::string>& names, int32_t count) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= count; ++i) out.push_back(names(i));
        return out;
    }
};

TEST_F(AreaRemovalTest, RectangleInsideAndOutside) {
    struct Case {
        bool inside;
        double x1, x2, y1, y2;
        std::vector<std::string> nodes, links;
        int32_t pipes, pumps, valves;
        const char* refusal;  // the start of the reason told; nullptr when the removal is made
    };
    const std::vector<std::string> allNodes{"J1", "J2", "J3", "J4", "T1"};
    const std::vector<std::string> allLinks{"P1", "P2", "P3", "PU", "V1", "V2"};
    const Case cases[] = {
        // J2 and J3 strictly inside: every link touching them goes, V2 stays.
        {true, 35, 15, 100, 0, {"J1", "J4", "T1"}, {"PU", "V2"}, 0, 1, 1, nullptr},
        // J2 on the border stays with Inside ...
        {true, 20, 35, 0, 100, {"J1", "J2", "J4", "T1"}, {"P1", "PU", "V2"}, 1, 1, 1, nullptr},
        // ... and with Outside (T1 too); J1, X inside but Y outside, counts as outside.
        {false, 5, 55, 30, 100, {"J2", "J3", "J4", "T1"}, {"P2", "P3", "PU"}, 2, 1, 0, nullptr},
        // Outside of a rectangle holding one node: fewer than two would stay.
        {false, 25, 35, 50, 70, allNodes, allLinks, 3, 1, 2, "Remove Area would leave fewer than two nodes"},
        // J2 and J3 with their pipe would stay, but not the network's only tank.
        {false, 20, 45, 0, 70, allNodes, allLinks, 3, 1, 2, "Remove Area would leave no reservoir or tank"},
    };
    for (const Case& c : cases) {
        SetUp();
        RemoveAreaInside = c.inside;
        RemoveAreaOutside = !c.inside;
        SCOPED_TRACE(testing::Message() << c.x1 << " " << c.y1);
        std::string refusal;
        try {
            mnuRemoveAreaIn2(c.x1, c.x2, c.y1, c.y2);
        } catch (const AreaRemovalError& e) {
            refusal = e.what();
        }
        if (c.refusal)
            EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
        else
            EXPECT_EQ(refusal, "");
        EXPECT_EQ(Names(NodeNames, NodeCount), c.nodes);
        EXPECT_EQ(Names(LinkNames, LinkCount), c.links);
        EXPECT_EQ(PipeCount, c.pipes);
        EXPECT_EQ(PumpCount, c.pumps);
        EXPECT_EQ(ValveCount, c.valves);
        EXPECT_FALSE(RemoveAreaInside || RemoveAreaOutside);
        // The indexes are rebuilt only when something went.
        const bool removed = c.refusal == nullptr;
        EXPECT_EQ(ProjectModified, removed);
        EXPECT_EQ(test::Problems({removed}), "");
    }
}

// A network that has no reservoir or tank to begin with loses nothing by a removal: it is
// made, as any other.
TEST_F(AreaRemovalTest, ANetworkWithoutSourceCanStillLoseAnArea) {
    test::SetNetwork({"J1", "J2", "J3"}, {}, {{"P1", 1, "J1", "J2"}, {"P2", 1, "J2", "J3"}});
    PipeCount = 2;
    SelectedNodes.Add("J3", "J3");
    RemoveAreaInside = true;
    RemoveArea();
    EXPECT_EQ(Names(NodeNames, NodeCount), (std::vector<std::string>{"J1", "J2"}));
    EXPECT_EQ(Names(LinkNames, LinkCount), (std::vector<std::string>{"P1"}));
}

// Asked first: the question counts and names what goes and the rules that go with it; No
// keeps everything; an area without a node to remove is told and changes nothing.
TEST_F(AreaRemovalTest, AskedFirstNamingWhatGoes) {
    ControlsLoaded = true;
    ControlRules.ReDim(0, 2);
    ControlRules(1).RuleText = "LINK P2 CLOSED AT TIME 2 HOURS";
    ControlRules(2).RuleText = "LINK P3 OPEN IF NODE J4 BELOW 10";
    ScopedRecordingUi ui;
    // J2 and J3 strictly inside: J2, J3 with P1, P2, P3, V1 (and the two rules).
    for (int32_t answer : {vbNo, vbYes}) {
        ui.msgBoxAnswers = {answer};
        RemoveAreaInside = true;
        RemoveAreaOutside = false;
        EXPECT_EQ(mnuRemoveAreaIn2(35, 15, 100, 0, true), answer == vbYes);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].prompt,
                  "Remove Area: remove 2 node(s) and 4 link(s)?\nJ2, J3, P1, P2, P3, V1\n"
                  "The 2 control rule(s) naming them are removed with them.");
        EXPECT_EQ(ui.messages[0].style, vbYesNo + vbExclamation);
        EXPECT_FALSE(RemoveAreaInside || RemoveAreaOutside);
        EXPECT_EQ(NodeCount, answer == vbYes ? 3 : 5);
        EXPECT_EQ(ProjectModified, answer == vbYes);
        EXPECT_EQ(ControlRules.UBound(), answer == vbYes ? 0 : 2);
        ui.Clear();
    }
    // Nothing strictly inside: told, nothing asked or changed.
    ProjectModified = false;
    RemoveAreaInside = true;
    EXPECT_FALSE(mnuRemoveAreaIn2(0, 1, 0, 1, true));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, "Remove Area finds no node to remove: the network is left as it was.");
    EXPECT_FALSE(ProjectModified);
    EXPECT_FALSE(RemoveAreaInside);
    // Unasked (as the network tests call it), an empty area changes nothing either.
    ui.Clear();
    RemoveAreaOutside = true;
    EXPECT_FALSE(mnuRemoveAreaIn2(-1000, 1000, -1000, 1000));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(ProjectModified);
}

// More names than the question lists: the first ones, then how many more.
TEST_F(AreaRemovalTest, AQuestionOfManyNamesListsTheFirstOnes) {
    std::vector<std::string> junctions;
    std::vector<test::LinkSpec> pipes;
    for (int32_t i = 1; i <= 20; ++i) junctions.push_back("J" + std::to_string(i));
    for (int32_t i = 1; i < 20; ++i)
        pipes.push_back({"P" + std::to_string(i), 1, "J" + std::to_string(i), "J" + std::to_string(i + 1)});
    test::SetNetwork(junctions, {}, pipes);
    std::vector<int32_t> nodes, links;
    for (int32_t i = 1; i <= 10; ++i) nodes.push_back(i);
    for (int32_t i = 1; i <= 10; ++i) links.push_back(i);
    EXPECT_EQ(
        AreaRemovalQuestion(nodes, links),
        "Remove Area: remove 10 node(s) and 10 link(s)?\nJ1, J2, J3, J4, J5, J6, J7, J8, J9, J10, P1, P2 "
        "and 8 more");
}

TEST_F(AreaRemovalTest, SelectionKeepsRecordsWithTheirElements) {
    SelectedNodes.Add("J1", "J1");
    RemoveAreaInside = true;
    RemoveArea();
    EXPECT_EQ(Names(NodeNames, NodeCount), (std::vector<std::string>{"J2", "J3", "J4", "T1"}));
    EXPECT_EQ(Names(LinkNames, LinkCount), (std::vector<std::string>{"P2", "P3", "PU"}));
    // End numbers follow the renumbered nodes; records move with their nodes.
    EXPECT_EQ(LinkNode1(3), 3);
    EXPECT_EQ(LinkNode2(3), 4);
    EXPECT_EQ(NodeDemands(1, 1).Comment, "junction J2");
    EXPECT_EQ(NodeX(1), 20.0);
    EXPECT_EQ(JunctionCount, 3);
    EXPECT_EQ(TankCount, 1);
    EXPECT_EQ(ValveCount, 0);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(test::Problems({true}), "");

    // Through the menu command: the network's only reservoir is not taken, the reason told
    // and the selection kept; a junction is, the selection emptied and the map redrawn.
    SelectedNodes.Clear();
    SelectedNodes.Add("T1", "T1");
    AppObject().Status = 1;  // a project's network, not results
    int draws = 0;
    Shell().drawMap = [&] { ++draws; };
    ProjectModified = false;
    ScopedRecordingUi ui;
    RemoveAreaCommand(true);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt.rfind("Remove Area would leave no reservoir or tank", 0), 0u);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(TankCount, 1);
    EXPECT_EQ(PumpCount, 1);
    EXPECT_FALSE(ProjectModified);
    SelectedNodes.Clear();
    SelectedNodes.Add("J2", "J2");
    ui.msgBoxAnswers = {vbNo};
    RemoveAreaCommand(true);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].prompt.rfind("Remove Area: remove 1 node(s) and 1 link(s)?\nJ2, P2", 0), 0u);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(SelectedNodes.Count(), 1);  // a No keeps the selection
    ui.msgBoxAnswers = {vbYes};
    RemoveAreaCommand(true);
    Shell() = ShellHooks();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(SelectedNodes.Count(), 0);
    EXPECT_EQ(Names(NodeNames, NodeCount), (std::vector<std::string>{"J3", "J4", "T1"}));
    EXPECT_EQ(test::Problems({true}), "");
}

}  // namespace
}  // namespace pelmo
