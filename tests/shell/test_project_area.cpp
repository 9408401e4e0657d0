// Area removal by rectangle and by selection: nodes inside or outside go with the links that
// lose an end, the arrays close up in order, and the model stays consistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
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
    };
    const Case cases[] = {
        // J2 and J3 strictly inside: every link touching them goes, V2 stays.
        {true, 35, 15, 100, 0, {"J1", "J4", "T1"}, {"PU", "V2"}, 0, 1, 1},
        // J2 on the border stays with Inside ...
        {true, 20, 35, 0, 100, {"J1", "J2", "J4", "T1"}, {"P1", "PU", "V2"}, 1, 1, 1},
        // ... and with Outside; X inside but Y outside counts as outside.
        {false, 20, 45, 0, 70, {"J2", "J3"}, {"P2"}, 1, 0, 0},
        // Outside of a rectangle holding one node: fewer than two would stay, nothing goes
        // and the refusal says why.
        {false,
         25,
         35,
         50,
         70,
         {"J1", "J2", "J3", "J4", "T1"},
         {"P1", "P2", "P3", "PU", "V1", "V2"},
         3,
         1,
         2},
    };
    for (const Case& c : cases) {
        SetUp();
        RemoveAreaInside = c.inside;
        RemoveAreaOutside = !c.inside;
        SCOPED_TRACE(c.x1);
        std::string refusal;
        try {
            mnuRemoveAreaIn2(c.x1, c.x2, c.y1, c.y2);
        } catch (const AreaRemovalError& e) {
            refusal = e.what();
        }
        EXPECT_EQ(refusal.empty(), c.nodes.size() < 5) << refusal;
        EXPECT_EQ(Names(NodeNames, NodeCount), c.nodes);
        EXPECT_EQ(Names(LinkNames, LinkCount), c.links);
        EXPECT_EQ(PipeCount, c.pipes);
        EXPECT_EQ(PumpCount, c.pumps);
        EXPECT_EQ(ValveCount, c.valves);
        EXPECT_FALSE(RemoveAreaInside || RemoveAreaOutside);
        // The indexes are rebuilt only when something went.
        const bool removed = c.nodes.size() < 5;
        EXPECT_EQ(ProjectModified, removed);
        EXPECT_EQ(test::Problems({removed}), "");
    }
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

    // Through the menu command: a reservoir removed lowers TankCount and takes its record;
    // the selection is emptied and the map redrawn.
    SelectedNodes.Clear();
    SelectedNodes.Add("T1", "T1");
    AppObject().Status = 1;  // a project's network, not results
    int draws = 0;
    Shell().drawMap = [&] { ++draws; };
    RemoveAreaCommand(true);
    Shell() = ShellHooks();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(SelectedNodes.Count(), 0);
    EXPECT_EQ(TankCount, 0);
    EXPECT_EQ(PumpCount, 0);
    EXPECT_EQ(test::Problems({true}), "");
}

}  // namespace
}  // namespace pelmo
