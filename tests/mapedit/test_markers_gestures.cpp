// Highlight markers and selection sets, the zoom gesture, the pan, the rubber figures, and
// adding nodes and links on the map (through the commits of the node editor and of the
// add-link dialog).
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "editors/link_edit.h"
#include "editors/node_edit.h"
#include "map/map_state.h"
#include "mapedit/mapedit_test_util.h"
#include "model/name_index.h"
#include "model/run_errors.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

class MarkerTest : public test::MapEditTest {
protected:
    void SetUp() override {
        MapEditTest::SetUp();
        for (int32_t l = 1; l <= LinkCount; ++l)
            LinkMapLengths(l) = float(std::hypot(NodeX(LinkNode2(l)) - NodeX(LinkNode1(l)),
                                                 NodeY(LinkNode2(l)) - NodeY(LinkNode1(l))) /
                                      2);
        HighlightStyle = 1;
    }
    const std::vector<OverlayFigure>& Figures() { return edit_.Overlay().Figures(); }
};

TEST_F(MarkerTest, CtrlClicksToggleMembersAndTheirMarkers) {
    edit_.Map_MouseDown(1, 2, 11, 11);  // J1
    edit_.Map_MouseDown(1, 2, 89, 11);  // J2
    EXPECT_EQ(SelectedNodes.Count(), 2);
    EXPECT_EQ(RightClickFinish, 2);
    ASSERT_EQ(Figures().size(), 2u);
    EXPECT_EQ(Figures()[0].kind, OverlayFigure::MarkerSquare);
    edit_.Map_MouseDown(1, 2, 11, 11);  // J1 again: out, its marker erased, J2's stays
    EXPECT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), "J2");
    ASSERT_EQ(Figures().size(), 1u);
    EXPECT_DOUBLE_EQ(Figures()[0].x1, 90);
    // A Ctrl+left while a link set is built empties both sets first.
    edit_.Map_MouseDown(2, 2, 50, 9);  // P1
    EXPECT_EQ(RightClickFinish, 3);
    EXPECT_TRUE(SelectedNodes.Empty());
    EXPECT_EQ(SelectedLinks.Count(), 1);
    ASSERT_EQ(Figures().size(), 1u);
    EXPECT_DOUBLE_EQ(Figures()[0].x1, 50);  // the middle of P1
    edit_.Map_MouseDown(1, 2, 11, 11);
    EXPECT_TRUE(SelectedLinks.Empty());
    EXPECT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(Figures().size(), 1u);
}

TEST_F(MarkerTest, WhatGetsAMarkerAndWhere) {
    // No node quantity shown: nothing is drawn, the set still changes.
    NodeMapParameter = 0;
    edit_.Map_MouseDown(1, 2, 11, 11);
    EXPECT_EQ(SelectedNodes.Count(), 1);
    EXPECT_TRUE(Figures().empty());
    // Resetting draws no marker where none was drawn.
    edit_.ResetSelectedNodes();
    EXPECT_TRUE(Figures().empty());
    NodeMapParameter = 10;
    RightClickFinish = 0;
    // A circle of the symbol radius with any other style.
    HighlightStyle = 0;
    HighlightNodeIndex = 1;
    edit_.HiliteNode();
    ASSERT_EQ(Figures().size(), 1u);
    EXPECT_EQ(Figures()[0].kind, OverlayFigure::MarkerCircle);
    EXPECT_EQ(Figures()[0].size, 3);
    // The next highlight erases it; a node outside the view gets none.
    view_.view.view = {0, 50, 0, 100};
    HighlightNodeIndex = 2;  // J2 at x 90
    edit_.HiliteNode();
    EXPECT_TRUE(Figures().empty());
    EXPECT_FALSE(HighlightMarker.Shown);
    // A partly visible link is marked in the middle of its visible part.
    HighlightLinkIndex = 1;  // P1 from x 10 to 90
    edit_.Hilitelink();
    ASSERT_EQ(Figures().size(), 1u);
    EXPECT_DOUBLE_EQ(Figures()[0].x1, 30);
    EXPECT_DOUBLE_EQ(Figures()[0].y1, 10);
    // A link of no length gets none.
    LinkMapLengths(2) = 0;
    HighlightLinkIndex = 2;
    edit_.Hilitelink();
    EXPECT_TRUE(Figures().empty());
}

TEST_F(MarkerTest, AfterAZoomOnlyTheLastMemberIsMarkedAndResettingLeavesNoStrayMarker) {
    SelectedNodes.Add("GONE", "GONE");  // no longer in the network
    SelectedNodes.Add("J1", "J1");
    SelectedNodes.Add("J2", "J2");
    edit_.RestoreHighlights();
    ASSERT_EQ(Figures().size(), 1u);
    EXPECT_DOUBLE_EQ(Figures()[0].x1, 90);
    edit_.ResetSelectedNodes();
    EXPECT_TRUE(Figures().empty());
    EXPECT_TRUE(SelectedNodes.Empty());
    // While the set is being built every member keeps its marker.
    SelectedNodes.Add("J1", "J1");
    SelectedNodes.Add("J2", "J2");
    RightClickFinish = 2;
    edit_.RestoreHighlights();
    EXPECT_EQ(Figures().size(), 2u);
}

struct GestureCase {
    const char* what;
    float x, y;  // release point; the press is at (50, 50)
    const char* hint;
    const char* log;
};

TEST_F(MarkerTest, ShiftDragDirectionChoosesTheZoom) {
    const GestureCase cases[] = {
        {"right and down: into the rectangle", 60, 40, "Zoom in...", "ZoomToWindow 50 50 60 40"},
        {"left and up: one step out", 40, 60, "Zoom out...", "ZoomOut"},
        {"right and up: the whole network", 60, 60, "Zoom all...", "ZoomAll"},
        {"left and down: nothing", 40, 40, "Cancel zoom", ""},
        {"equal x: nothing", 50, 40, "Cancel zoom", ""},
    };
    for (const GestureCase& c : cases) {
        Clear();
        edit_.Map_MouseDown(1, 1, 50, 50);
        EXPECT_EQ(view_.view.zoomState, 2) << c.what;
        EXPECT_EQ(view_.pointer, 5) << c.what;
        edit_.Map_MouseMove(1, 1, c.x, c.y);
        EXPECT_EQ(ui_.statusText, c.hint) << c.what;
        ASSERT_EQ(Figures().size(), 1u) << c.what;
        EXPECT_EQ(Figures()[0].kind, OverlayFigure::Box);
        edit_.Map_MouseUp(1, 0, c.x, c.y);
        EXPECT_EQ(Log(), c.log) << c.what;
        EXPECT_EQ(view_.view.zoomState, 0);
        EXPECT_TRUE(Figures().empty()) << c.what;
        EXPECT_EQ(ui_.statusText, "Ready");
    }
    // Armed from the menu the box always zooms in, whatever the direction.
    Clear();
    view_.view.zoomState = 1;
    edit_.Map_MouseDown(1, 0, 50, 50);
    edit_.Map_MouseMove(0, 0, 40, 60);
    EXPECT_EQ(ui_.statusText, "Zoom in...");
    edit_.Map_MouseUp(2, 0, 40, 60);
    EXPECT_EQ(Log(), "ZoomToWindow 50 50 40 60");
    // With a mode armed the pointer goes back to the up arrow and the status stays.
    MapModes().AddNodeMode = true;
    edit_.Map_MouseDown(1, 1, 50, 50);
    ui_.statusText = "Add node...";
    edit_.Map_MouseUp(1, 0, 60, 40);
    EXPECT_EQ(view_.pointer, 10);
    EXPECT_EQ(ui_.statusText, "Add node...");
}

TEST_F(MarkerTest, LosingTheFocusAbandonsTheBoxAndErasesTheRubberFigures) {
    edit_.Map_MouseDown(1, 1, 50, 50);
    edit_.Map_MouseMove(0, 1, 60, 40);
    edit_.Map_LostFocus();
    EXPECT_EQ(view_.view.zoomState, 0);
    EXPECT_TRUE(Figures().empty());
    Clear();
    edit_.Map_MouseUp(1, 0, 60, 40);
    EXPECT_EQ(Log(), "");
    // The rubber line goes, the add-link mode stays armed and follows the mouse again.
    edit_.StartAddLink();
    edit_.Map_MouseDown(1, 0, 11, 11);
    edit_.Map_MouseMove(0, 0, 40, 40);
    ASSERT_EQ(Figures().size(), 2u);  // J1's marker and the line
    edit_.Map_LostFocus();
    EXPECT_EQ(Figures().size(), 1u);
    EXPECT_TRUE(MapModes().AddLinkMode);
    edit_.Map_MouseMove(0, 0, 45, 45);
    EXPECT_EQ(Figures().size(), 2u);
    edit_.RightButton();
    EXPECT_TRUE(Figures().empty());
}

TEST_F(MarkerTest, PanMovesTheViewByStartMinusEndAndEmptiesOnlyTheLinkSet) {
    SelectedNodes.Add("J1", "J1");
    SelectedLinks.Add("P1", "P1");
    RightClickFinish = 3;
    edit_.Map_MouseDown(1, 4, 10, 10);
    EXPECT_TRUE(MapModes().PanActive);
    EXPECT_EQ(view_.pointer, 99);
    edit_.Map_MouseUp(1, 0, 4, 7);
    EXPECT_EQ(Log(), "PanTo 6 106 3 103");
    EXPECT_FALSE(MapModes().PanActive);
    EXPECT_EQ(view_.pointer, 0);
    EXPECT_EQ(RightClickFinish, 0);
    EXPECT_TRUE(SelectedLinks.Empty());
    EXPECT_EQ(SelectedNodes.Count(), 1);
}

TEST_F(MarkerTest, MouseMovesShowTheCoordinates) {
    edit_.Map_MouseMove(0, 0, 12.5f, -3);
    EXPECT_EQ(view_.coordinates, "X : 12.5     Y : -3");
    test::ScopedRegional comma(test::CommaSymbols());
    edit_.Map_MouseMove(0, 0, 1234567.8f, 0.25f);
    EXPECT_EQ(view_.coordinates, "X : 1234568     Y : 0,25");
}

// Adding: a node or a link as the editors' OK commits it with the name the user typed
// ("\x01" stands for Cancel; a link without a typed name keeps the name offered). A refused
// link is told and its slot given back, as the dialog's Cancel after the message does.
class AddTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        MapEditHooksOf().nodeForm = [this] { CommitTypedNode(); };
        MapEditHooksOf().addLinkForm = [this] { CommitTypedLink(); };
    }
    void CommitTypedLink() {
        LinkFields fields = NewLinkFields();
        if (!typedNames_.empty()) {
            fields.name = typedNames_.front();
            typedNames_.pop_front();
        }
        if (fields.name == "\x01") return DropNewLinkSlot();
        const LinkCommit commit = StoreNewLink(fields);
        if (!commit.refusal) return;
        MsgBox(commit.refusal->message, vbExclamation, DisplayName());
        DropNewLinkSlot();
    }
    void CommitTypedNode() {
        if (!MapModes().AddNodeMode || typedNames_.empty()) return;
        NodeFields fields = NewNodeFields(NewNodeX, NewNodeY);
        fields.name = typedNames_.front();
        typedNames_.pop_front();
        if (fields.name != "\x01") StoreNewNode(fields);
    }
    std::deque<std::string> typedNames_;
};

TEST_F(AddTest, AddingANodeAndCancellingIt) {
    const int32_t nodes = NodeCount;
    const double xmax = MapXMax;
    // While the editor is open the click point carries a marker, in the background colour
    // of the white scheme under the XOR pen.
    std::vector<OverlayFigure> open;
    MapEditHooksOf().nodeForm = [&] {
        open = Figures();
        CommitTypedNode();
    };
    edit_.StartAddNode();
    typedNames_.push_back("\x01");
    edit_.Map_MouseDown(1, 0, 50, 30);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].kind, OverlayFigure::ClickMarker);
    EXPECT_EQ(open[0].color, 0xFFFFFF);
    EXPECT_DOUBLE_EQ(NewNodeX, 50);
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_TRUE(Figures().empty());  // the click marker is gone
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(MapModes().AddNodeMode);
    EXPECT_EQ(ui_.statusText, "Ready");
    EXPECT_EQ(MapXMax, xmax);
    // Added outside the extents: the node, its name label only, the extents widened.
    edit_.StartAddNode();
    typedNames_.push_back("NEW1");
    edit_.Map_MouseDown(1, 0, 120, 30);
    ASSERT_EQ(NodeCount, nodes + 1);
    const int32_t node = FindNodeIndex("NEW1");
    ASSERT_GE(node, 1);
    EXPECT_EQ(CurrentNodeIndex, node);
    EXPECT_DOUBLE_EQ(NodeX(node), 120);
    EXPECT_EQ(NodeInfoFlags(node), 1);
    EXPECT_EQ(NodeInfoMask, 1);
    EXPECT_EQ(Log(), "DrawAddedNode " + std::to_string(node) + " 1,Blit");
    EXPECT_DOUBLE_EQ(MapXMax, 120);
    EXPECT_TRUE(ProjectModified);
    EXPECT_FALSE(MapModes().AddNodeMode);
    // A name in use, with a blank or too long for the files is refused and nothing is added.
    for (const char* bad : {"NEW1", "A B", "SEVENTEEN_CHARS_X"}) {
        edit_.StartAddNode();
        typedNames_.push_back(bad);
        edit_.Map_MouseDown(1, 0, 40, 30);
        EXPECT_EQ(NodeCount, nodes + 1) << bad;
    }
}

TEST_F(AddTest, AddingALinkAndTheCancelCases) {
    const int32_t links = LinkCount;
    // The same node twice: the dialog refuses, the slot goes back, full redraw.
    edit_.StartAddLink();
    edit_.Map_MouseDown(1, 0, 11, 11);
    EXPECT_TRUE(MapModes().LinkStartPicked);
    EXPECT_EQ(ui_.statusText, "Indicate second node...");
    EXPECT_EQ(SelectedNodes.Count(), 1);
    Clear();
    edit_.Map_MouseDown(1, 0, 12, 9);
    EXPECT_EQ(LinkCount, links);
    EXPECT_EQ(ui_.messages.back().prompt, "Start node name = End node name.");
    EXPECT_EQ(Log(), "DrawMap full");
    EXPECT_FALSE(MapModes().AddLinkMode);
    EXPECT_EQ(ui_.statusText, "Ready");
    EXPECT_TRUE(SelectedNodes.Empty());
    // A right click between the two clicks: no slot, line and marker erased.
    edit_.StartAddLink();
    edit_.Map_MouseDown(1, 0, 11, 11);
    edit_.Map_MouseMove(0, 0, 50, 50);
    edit_.Map_MouseDown(2, 0, 50, 50);
    EXPECT_EQ(LinkCount, links);
    EXPECT_FALSE(MapModes().AddLinkMode);
    EXPECT_FALSE(MapModes().LinkStartPicked);
    EXPECT_TRUE(Figures().empty());
    // Committed: J1 to T2, half its map length stored, drawn on its own.
    edit_.StartAddLink();
    edit_.Map_MouseDown(1, 0, 11, 11);
    typedNames_.push_back("NEWP");
    Clear();
    edit_.Map_MouseDown(1, 0, 69, 49);
    ASSERT_EQ(LinkCount, links + 1);
    const int32_t link = FindLinkIndex("NEWP");
    ASSERT_GE(link, 1);
    EXPECT_EQ(AddedLinkIndex, link);
    EXPECT_EQ(NodeNames(LinkNode1(link)), "J1");
    EXPECT_EQ(NodeNames(LinkNode2(link)), "T2");
    EXPECT_FLOAT_EQ(LinkMapLengths(link), float(std::hypot(60.0, 40.0) / 2));
    EXPECT_EQ(Log(), "DrawAddedLink " + std::to_string(link) + ",Blit");
    EXPECT_EQ(ui_.statusText, "Ready");
    // A later add cancelled in the dialog does not draw the earlier link again.
    edit_.StartAddLink();
    edit_.Map_MouseDown(1, 0, 11, 11);
    typedNames_.push_back("\x01");
    Clear();
    FullRedrawNeeded = true;
    edit_.Map_MouseDown(1, 0, 89, 89);
    EXPECT_EQ(LinkCount, links + 1);
    EXPECT_EQ(Log(), "DrawMap full");
    // No node to pick at all: the mode ends with a full redraw.
    test::SetNetwork({}, {}, {});
    edit_.StartAddLink();
    Clear();
    edit_.Map_MouseDown(1, 0, 11, 11);
    EXPECT_EQ(Log(), "DrawMap full");
    EXPECT_FALSE(MapModes().AddLinkMode);
}

TEST_F(AddTest, ChangeClicksOpenTheNearestElementWhateverTheDistance) {
    int32_t opened = 0;
    MapEditHooksOf().nodeForm = [&] { opened = CurrentNodeIndex; };
    MapEditHooksOf().linkForm = [&] { opened = -CurrentLinkIndex; };
    edit_.ChangeNode();
    edit_.Map_MouseDown(1, 0, 500, 500);
    EXPECT_EQ(opened, 3);  // J3 at (90, 90)
    EXPECT_FALSE(ChangeNodeMode);
    EXPECT_EQ(Log(), "DrawMap full");
    edit_.ChangeLink();
    edit_.Map_MouseDown(1, 0, 50, 8);
    EXPECT_EQ(opened, -1);
    EXPECT_FALSE(ChangeLinkMode);
    EXPECT_EQ(ui_.statusText, "Ready");
    // A click that finds nothing leaves the mode armed.
    test::SetNetwork({}, {}, {});
    edit_.ChangeNode();
    edit_.Map_MouseDown(1, 0, 50, 8);
    EXPECT_TRUE(ChangeNodeMode);
}

}  // namespace
}  // namespace pelmo
