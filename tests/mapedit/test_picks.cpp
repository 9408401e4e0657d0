// The map's picks for other windows on the map fixture: the element popups and the
// information pick (halfway between a node and a link, two nodes at one place), annotation
// by mouse, set and popup, the demand picks toggled twice, and the supply sections.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calc/reliability_demand.h"
#include "map/map_state.h"
#include "mapedit/map_picks.h"
#include "mapedit/mapedit_test_util.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/sections.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

using test::MapEditTest;

class PicksTest : public MapEditTest {
protected:
    void SetUp() override {
        MapEditTest::SetUp();
        MapPicks() = MapPickHooks();
        MapPicks().popup = [this](const std::string& b) { popups_.push_back(b); };
        MapPicks().showInfo = [this](int32_t index, bool isLink) {
            info_.push_back((isLink ? "link " : "node ") + std::to_string(index));
        };
        MapPicks().renewMenus = [this] { ++renewals_; };
        MapEditHooksOf().chooseElement = [this](const std::vector<std::string>& names, int32_t) {
            offered_ = names;
            return choice_;
        };
        SimulationDuration = 0;
    }
    void TearDown() override {
        MapPicks() = MapPickHooks();
        Model.reset();
        SelectedSections = std::make_shared<ColSection>();
        SectionSelected = false;
        SelectedSectionName.clear();
        MapEditTest::TearDown();
    }
    int32_t Markers() const { return int32_t(edit_.Overlay().Figures().size()); }

    std::vector<std::string> popups_, info_, offered_;
    std::string choice_;
    int renewals_ = 0;
    // The menus were told to follow the state since the last look: the check marks of the
    // reliability menu are its rule's (tests/shell/test_menu_state.cpp).
    bool Renewed() { return std::exchange(renewals_, 0) > 0; }
};

// ---------------------------------------------------------------------------------------
// Popups and the information window

TEST_F(PicksTest, HalfwayBetweenANodeAndALinkThePopupTakesTheNodeAndTheInformationWindowTheLink) {
    // (30, 10) is 20 from J1 and 20 from the middle of P1 (50, 10).
    for (int32_t status : {1, 2}) {
        AppObject().Status = status;
        popups_.clear();
        edit_.Map_MouseDown(kRightButton, 0, 30, 10);
        ASSERT_EQ(popups_.size(), 1u) << status;
        EXPECT_EQ(popups_[0], status == 1 ? "NodePopup" : "NodePopupOut");
        EXPECT_EQ(PopupNodeName, "Node J1");
        EXPECT_EQ(CurrentNodeIndex, 1);
        EXPECT_EQ(Markers(), 1);  // the node is marked while its menu is open
    }
    // Quick view: the same point shows the link; a point nearer J1 shows the node.
    RightClickFinish = 1;
    edit_.Map_MouseDown(kLeftButton, 0, 30, 10);
    edit_.Map_MouseDown(kLeftButton, 0, 29, 10);
    EXPECT_EQ(info_, (std::vector<std::string>{"link 1", "node 1"}));
    EXPECT_EQ(CurrentLinkIndex, 1);
    // Without quick view the click shows nothing (and the window is closed).
    RightClickFinish = 0;
    info_.clear();
    edit_.UpdateInfoSelection(30, 10);
    EXPECT_TRUE(info_.empty());
}

TEST_F(PicksTest, TwoNodesAtOnePlaceAreOfferedByTheInputPopupAndTheResultPopupTakesTheLower) {
    NodeX(2) = NodeX(1);
    NodeY(2) = NodeY(1);
    choice_ = "J2";
    AppObject().Status = 1;
    edit_.Map_MouseDown(kRightButton, 0, 12, 11);
    EXPECT_EQ(offered_, (std::vector<std::string>{"J1", "J2"}));
    ASSERT_EQ(popups_, (std::vector<std::string>{"NodePopup"}));
    EXPECT_EQ(PopupNodeName, "Node J2");
    EXPECT_EQ(CurrentNodeIndex, 2);
    // The choice list closed without a choice: no popup.
    choice_.clear();
    popups_.clear();
    edit_.Map_MouseDown(kRightButton, 0, 12, 11);
    EXPECT_TRUE(popups_.empty());
    // With results nothing is offered.
    offered_.clear();
    AppObject().Status = 2;
    edit_.Map_MouseDown(kRightButton, 0, 12, 11);
    EXPECT_TRUE(offered_.empty());
    EXPECT_EQ(popups_, (std::vector<std::string>{"NodePopupOut"}));
    EXPECT_EQ(CurrentNodeIndex, 1);
}

TEST_F(PicksTest, PopupTitlesPeriodItemsAndAMapWithoutElements) {
    struct Case {
        int32_t status;
        float x, y;
        const char* button;
        const char* title;
    };
    const Case cases[] = {
        {1, 31, 49, "NodePopup", "Reservoir R1"}, {2, 69, 51, "NodePopupOut", "Reservoir T2"},
        {1, 11, 88, "NodePopup", "Node J4"},      {1, 20, 70, "LinkPopup", "Pump PU"},
        {2, 50, 12, "LinkPopupOut", "Pipe P1"},   {1, 10, 50, "LinkPopup", "Checkvalve CV"},
    };
    for (const Case& c : cases) {
        AppObject().Status = c.status;
        popups_.clear();
        edit_.Map_MouseDown(kRightButton, 0, c.x, c.y);
        ASSERT_EQ(popups_.size(), 1u) << c.title;
        EXPECT_EQ(popups_[0], c.button) << c.title;
        EXPECT_EQ(std::string(c.button).find("Node") == 0 ? PopupNodeName : PopupLinkName, c.title);
    }
    // Opening a popup ends what was being collected.
    SelectedNodes.Add("J3", "J3");
    RightClickFinish = 2;
    edit_.Map_MouseDown(kRightButton, 0, 11, 11);
    EXPECT_TRUE(SelectedNodes.Empty());
    // Nothing to offer on an empty map, with or without results.
    test::SetNetwork({}, {}, {});
    BuildNodeIndex();
    BuildLinkIndex();
    for (int32_t status : {1, 2}) {
        AppObject().Status = status;
        popups_.clear();
        edit_.Map_MouseDown(kRightButton, 0, 11, 11);
        EXPECT_TRUE(popups_.empty()) << status;
    }
}

// ---------------------------------------------------------------------------------------
// Annotation

TEST_F(PicksTest, AnnotationByMouseReplacesByTheSetAddsForNodesAndReplacesForPipes) {
    int32_t mode = 1;
    bool cancel = false;
    int closed = 0;
    auto& handlers = MapEditHooksOf().handlers;
    handlers["MapOptions3"] = [&](const ClickArgs&) {
        NodeInfoMask = 0x11;
        NodeInfoSelectMode = mode;
        DialogCancelled = cancel;
    };
    handlers["MapOptions4"] = [&](const ClickArgs&) {
        LinkInfoMask = 0x4;
        LinkInfoSelectMode = mode;
        DialogCancelled = cancel;
    };
    handlers["CloseMapOptions3"] = handlers["CloseMapOptions4"] = [&](const ClickArgs&) { ++closed; };
    NodeInfoFlags(1) = 0x100;
    // By mouse: the mode is armed, every click replaces the clicked node's items.
    edit_.SelectNode();
    EXPECT_EQ(MapModes().NodeInfoPick, 1);
    EXPECT_EQ(ui_.statusText, "Select node with mouse and close by right clicking...");
    EXPECT_EQ(view_.pointer, kPointerUpArrow);
    Clear();
    edit_.Map_MouseDown(kLeftButton, 0, 11, 11);
    edit_.Map_MouseDown(kLeftButton, 0, 89, 89);
    EXPECT_EQ(NodeInfoFlags(1), 0x11);
    EXPECT_EQ(NodeInfoFlags(3), 0x11);
    EXPECT_EQ(Log(), "DrawMap full,DrawMap");  // J1 carried items: its redraw is a full one
    EXPECT_EQ(Trace(), "MapClickNodeInfo,MapClickNodeInfo");
    edit_.Map_MouseDown(kRightButton, 0, 50, 50);
    EXPECT_EQ(MapModes().NodeInfoPick, 0);
    EXPECT_EQ(closed, 1);
    // From the set: nodes gain the items, pipes get exactly them; the sets are emptied.
    mode = 2;
    NodeInfoFlags(1) = 0x100;
    SelectedNodes.Add("J1", "J1");
    SelectedNodes.Add("J2", "J2");
    edit_.SelectNode();
    EXPECT_EQ(NodeInfoFlags(1), 0x111);
    EXPECT_EQ(NodeInfoFlags(2), 0x11);
    EXPECT_TRUE(SelectedNodes.Empty());
    LinkInfoFlags(1) = 0x100;
    SelectedLinks.Add("P1", "P1");
    edit_.SelectLink();
    EXPECT_EQ(LinkInfoFlags(1), 0x4);
    EXPECT_TRUE(SelectedLinks.Empty());
    EXPECT_EQ(closed, 3);
    // From a popup, whatever the mode: that element only.
    mode = 1;
    InfoFromPopup = true;
    CurrentNodeIndex = 4;
    NodeInfoFlags(4) = 0x2;
    edit_.SelectNode();
    EXPECT_EQ(NodeInfoFlags(4), 0x13);
    EXPECT_FALSE(InfoFromPopup);
    EXPECT_EQ(MapModes().NodeInfoPick, 0);
    // Cancelled: nothing changes, nothing is drawn.
    cancel = true;
    Clear();
    SelectedNodes.Add("J2", "J2");
    NodeInfoFlags(2) = 0;
    edit_.SelectNode();
    EXPECT_EQ(NodeInfoFlags(2), 0);
    EXPECT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(Log(), "");
}

// ---------------------------------------------------------------------------------------
// Demand picks

TEST_F(PicksTest, ANodeClickedTwiceLeavesTheDemandSetAndLeavesNoMarker) {
    int forms = 0;
    MapEditHooksOf().handlers["DemandForm"] = [&](const ClickArgs&) { ++forms; };
    MapEditHooksOf().handlers["DemandLZform"] = [&](const ClickArgs&) { ++forms; };
    for (bool reliability : {false, true}) {
        (reliability ? ReliabilityDemandPick : SumDemandPick) = true;
        edit_.CalcTotalDemand();
        EXPECT_EQ(ui_.statusText, "Click nodes to be summed; right click to finish");
        EXPECT_EQ(view_.pointer, kPointerUpArrow);
        edit_.Map_MouseDown(kLeftButton, 0, 11, 11);
        ASSERT_EQ(SelectedNodes.Count(), 1) << reliability;
        EXPECT_EQ(CurrentNodeIndex, 1);
        EXPECT_EQ(Markers(), 1);
        edit_.Map_MouseDown(kLeftButton, 0, 11, 11);
        EXPECT_TRUE(SelectedNodes.Empty()) << reliability;
        EXPECT_EQ(Markers(), 0) << reliability;
        // Each marked node keeps its marker while the set grows.
        edit_.Map_MouseDown(kLeftButton, 0, 11, 11);
        edit_.Map_MouseDown(kLeftButton, 0, 89, 89);
        EXPECT_EQ(SelectedNodes.Count(), 2);
        EXPECT_EQ(Markers(), 2);
        edit_.Map_MouseDown(kRightButton, 0, 50, 50);
        EXPECT_TRUE(SelectedNodes.Empty());
        EXPECT_EQ(Markers(), 0);
        EXPECT_FALSE(SumDemandPick || ReliabilityDemandPick);
    }
    EXPECT_EQ(forms, 2);
    EXPECT_EQ(SelectionDemandRowCount, 0);  // the reliability window reads the set itself
}

// ---------------------------------------------------------------------------------------
// Supply sections

class SectionPicksTest : public PicksTest {
protected:
    void SetUp() override {
        PicksTest::SetUp();
        // A - B =C1= C - D =C2= E - F: three sections joined by two closable pipes.
        test::SetNetwork({"A", "B", "C", "D", "E", "F"}, {},
                         {{"P1", kLinkPipe, "A", "B"},
                          {"C1", kLinkClosablePipe, "B", "C"},
                          {"P2", kLinkPipe, "C", "D"},
                          {"C2", kLinkClosablePipe, "D", "E"},
                          {"P3", kLinkPipe, "E", "F"}});
        for (int32_t l = 1; l <= LinkCount; ++l) LinkStatus(l) = kStatusOpen;
        BuildNodeIndex();
        BuildLinkIndex();
        view_.view.view = {0, 100, 0, 150};
        DetermineSections();
        ProjectModified = false;
    }
    // The middle of a link, where a click picks it.
    void ClickLink(const char* name) {
        const int32_t l = FindLinkIndex(name);
        edit_.Map_MouseDown(kLeftButton, 0, float((NodeX(LinkNode1(l)) + NodeX(LinkNode2(l))) / 2),
                            float((NodeY(LinkNode1(l)) + NodeY(LinkNode2(l))) / 2));
    }
    int32_t Status(const char* link) const { return LinkStatus(FindLinkIndex(link)); }
};

TEST_F(SectionPicksTest, CloseAndReopenSectionsKeepsASharedConnectionClosed) {
    ASSERT_EQ(Model->Sections().Count(), 3);
    edit_.RLSelectSection(false);
    EXPECT_TRUE(SectionSelectMode && SectionSelected);
    EXPECT_TRUE(Renewed());
    EXPECT_EQ(ui_.statusText, "Select pipe within the section...");
    EXPECT_EQ(view_.pointer, kPointerUpArrow);
    ClickLink("P1");
    EXPECT_EQ(SelectedSectionName, "A");
    edit_.RLCloseSection();
    EXPECT_TRUE(Renewed());
    EXPECT_TRUE(SectionClosed("A"));
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(Status("C1"), kStatusClosed);
    EXPECT_EQ(Status("C2"), kStatusOpen);
    // The closable pipe C2 (D to E) belongs to its start node's section.
    ClickLink("C2");
    EXPECT_EQ(SelectedSectionName, "C");
    EXPECT_EQ(CurrentNodeIndex, FindNodeIndex("D"));
    edit_.RLCloseSection();
    EXPECT_EQ(Status("C1"), kStatusClosed);
    EXPECT_EQ(Status("C2"), kStatusClosed);
    EXPECT_EQ(SelectedSections->Count(), 2);
    // Reopening A leaves C1 closed: section C still closes it.
    ClickLink("P1");
    edit_.RLCloseSection();
    EXPECT_TRUE(Renewed());
    EXPECT_FALSE(SectionClosed("A"));
    EXPECT_EQ(Status("C1"), kStatusClosed);
    EXPECT_EQ(SelectedSections->Count(), 1);
    // A right click stops the mode like the command; the closed section and its statuses stay.
    edit_.Map_MouseDown(kRightButton, 0, 50, 50);
    EXPECT_FALSE(SectionSelectMode || SectionSelected);
    EXPECT_EQ(SelectedSectionName, "");
    EXPECT_TRUE(Renewed());
    EXPECT_EQ(Status("C2"), kStatusClosed);
    // Started again, the first closed section is selected; closing it again reopens it
    // instead of adding it twice.
    edit_.RLSelectSection(false);
    EXPECT_EQ(SelectedSectionName, "C");
    EXPECT_TRUE(SectionClosed("C"));
    ui_.Clear();
    edit_.RLCloseSection();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_EQ(Status("C1"), kStatusOpen);
    EXPECT_EQ(Status("C2"), kStatusOpen);
    EXPECT_EQ(SelectedSections->Count(), 0);
}

TEST_F(SectionPicksTest, FewerThanTwoSectionsNoSelectionAndARemovedPipeChangeNothing) {
    // Nothing selected yet: Close Section only redraws.
    edit_.RLSelectSection(false);
    Clear();
    ProjectModified = false;
    edit_.RLCloseSection();
    EXPECT_EQ(Log(), "DrawMap full");
    EXPECT_FALSE(ProjectModified);
    // A connection whose pipe has gone since the sections were made is passed over.
    ClickLink("P2");
    LinkNames(FindLinkIndex("C2")) = "GONE";
    BuildLinkIndex();
    edit_.RLCloseSection();
    EXPECT_EQ(Status("C1"), kStatusClosed);
    EXPECT_EQ(LinkStatus(4), kStatusOpen);
    edit_.RightButton();
    // One section: the command does nothing.
    Model->Sections().Remove("C");
    Model->Sections().Remove("E");
    renewals_ = 0;
    edit_.RLSelectSection(false);
    EXPECT_FALSE(SectionSelectMode || SectionSelected);
    EXPECT_TRUE(Renewed());  // the click's check mark is turned back
}

TEST_F(SectionPicksTest, APipePickForTheFailureListTakesOnePipeAndShowsTheWindow) {
    int shown = 0;
    MapEditHooksOf().handlers["frmReliability"] = [&](const ClickArgs&) { ++shown; };
    ReliabilityPipePick = true;
    ClickLink("P2");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(CurrentLinkIndex, FindLinkIndex("P2"));
    EXPECT_EQ(CurrentNodeIndex, 0);
    EXPECT_FALSE(SectionSelected);
}

}  // namespace
}  // namespace pelmo
