// The press on the map: which handler the armed flags, the button and the keys choose,
// what each right-button branch ends, the mode starters and the default click.
#include <gtest/gtest.h>

#include <functional>

#include "calc/reliability_demand.h"
#include "map/map_state.h"
#include "mapedit/mapedit_test_util.h"
#include "model/app_objects.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

using test::MapEditTest;

// One row of the press table: `arm` sets the flags after a reset, `button` and `shift` are handed
// to Map_MouseDown, and `trace` is the exact comma-joined list of calls expected, in order.
// Buttons are 1 left, 2 right, 4 middle. `shift` adds up bits, 1 Shift, 2 Ctrl and 4 Alt, so the
// Shift+Ctrl+right case passes 3. An empty trace means the press must reach no traced handler.
struct DispatchCase {
    const char* what;
    std::function<void()> arm;
    int32_t button, shift;
    const char* trace;
};

TEST_F(MapEditTest, DispatchTableOfArmedFlagsButtonsAndKeys) {
    MapInteraction& m = MapModes();
    MapView& v = view_.view;
    bool quick = false;
    // Two cases reach this handler's name or its neighbours through Ctrl, so the flag is gathered
    // with OR and stays set once seen; it is checked after the loop, since the trace holds names
    // and not arguments.
    MapEditHooksOf().handlers["MapClickToolkitPipe"] = [&](const ClickArgs& a) { quick = quick || a.flag; };
    MapEditHooksOf().handlers["MapClickSplitPipe"] = [](const ClickArgs&) {};
    // The `arm` lambdas hold references and run only inside the loop, one per case. Keep the
    // coordinate pick last: the checks after the loop read what it left, and a case added behind
    // it would run the reset again before them.
    const DispatchCase cases[] = {
        {"plain left, nothing armed", [] {}, 1, 0, "MapClickDefault"},
        {"middle button, nothing armed", [] {}, 4, 0, "MapClickDefault"},
        {"two edit modes: the earlier one in the order wins",
         [&] {
             m.AddNodeMode = true;
             RemoveNodeMode = true;
         },
         1, 0, "MapClickAddNode"},
        {"change node before add node", [&] { ChangeNodeMode = m.AddNodeMode = true; }, 1, 0,
         "MapClickChangeNode"},
        {"a pick field before the edit modes",
         [&] {
             m.NodeInfoPick = 1;
             ChangeNodeMode = true;
         },
         1, 0, "MapClickNodeInfo"},
        {"demand graph", [&] { GraphKind = 8; }, 1, 0, "MapClickDemandGraph"},
        {"demand graph already picked, series pick",
         [&] {
             // With GraphKind 8 alone the press goes to MapClickDemandGraph, as the case above
             // shows; a series pick armed beside it takes the press instead.
             GraphKind = 8;
             m.NodeSeriesPick = 1;
         },
         1, 0, "MapClickSeries"},
        {"move without a node picked", [&] { MoveNodeMode = true; }, 1, 0, "MapClickNodeMove"},
        {"move with the node picked",
         [&] {
             // MoveNodePicked splits the move into two presses: without it the press picks the
             // node (MapClickNodeMove), with it the press drops the node (MapClickNodeDrop).
             MoveNodeMode = true;
             m.MoveNodePicked = true;
         },
         1, 0, "MapClickNodeDrop"},
        {"table pick", [&] { TablePickMode = 4; }, 1, 0, "MapClickTable"},
        {"split pipe", [&] { ToolkitStep = 7; }, 1, 0, "MapClickSplitPipe"},
        {"toolkit first pick with Ctrl is the quick mode", [&] { ToolkitStep = 1; }, 1, 2,
         "MapClickToolkitPipe"},
        {"a toolkit step nobody handles leaves Ctrl+left its node toggle", [&] { ToolkitStep = 5; }, 1, 2,
         "MapClickToggleNode"},
        {"and the plain left its default", [&] { ToolkitStep = 5; }, 1, 0, "MapClickDefault"},
        {"Alt+left pans", [] {}, 1, 4, "StartPan"},
        {"Ctrl+left toggles a node", [] {}, 1, 2, "MapClickToggleNode"},
        {"Ctrl+right toggles a link and never runs RightButton", [] {}, 2, 2, "MapClickToggleLink"},
        {"Ctrl+right closes a polygon", [&] { PolygonDrawing = true; }, 2, 2, "FinishPolygon"},
        {"Shift+Ctrl+right runs RightButton first", [] {}, 2, 3, "RightButton,MapClickDefault"},
        {"Alt+right: RightButton, then the annotation dialog", [] {}, 2, 4, "RightButton,AnnotationNodeLink"},
        {"plain right with a project: the input popup", [] {}, 2, 0, "RightButton,ShowNodeLinkPopupInput"},
        {"plain right with results: the output popup", [] { AppObject().Status = 2; }, 2, 0,
         "RightButton,ShowNodeLinkPopupOutput"},
        {"right in add-node mode cancels and opens the popup", [&] { m.AddNodeMode = true; }, 2, 0,
         "RightButton,ShowNodeLinkPopupInput"},
        {"right in add-link mode only cancels", [&] { m.AddLinkMode = true; }, 2, 0, "RightButton"},
        {"right with a sum-demand collection hands it over", [&] { SumDemandPick = true; }, 2, 0,
         "RightButton,DemandForm"},
        {"plain left while a node set is open closes it first", [&] { RightClickFinish = 2; }, 1, 0,
         "RightButton,MapClickDefault"},
        {"a set made while a mode waits (Ctrl+F) is closed and the click goes to the mode",
         [&] {
             // RightButton must be missing from this trace, unlike in the case above. Its first
             // matching branch would cancel the add-node mode, and the click would then no longer
             // reach MapClickAddNode.
             RightClickFinish = 2;
             m.AddNodeMode = true;
         },
         1, 0, "MapClickAddNode"},
        {"left with a collection open updates the information window", [&] { RightClickFinish = 1; }, 1, 0,
         "UpdateInfoSelection,MapClickDefault"},
        {"an armed zoom box takes the next press of any button",
         [&] {
             v.zoomState = 1;
             m.AddNodeMode = true;
         },
         4, 0, ""},
        {"a right click cancels an armed zoom box", [&] { v.zoomState = 1; }, 2, 0, "RightButton"},
        {"coordinate pick", [&] { CoordinatePickMode = true; }, 1, 0, "CoordinatePicked"},
    };
    for (const DispatchCase& c : cases) {
        // The flags are globals shared by all cases, so each starts from a reset. The zoom state
        // and Status are set here as well, because cases change them: the output popup case leaves
        // Status at 2, which would turn a later input popup into the output one.
        ResetMapInteraction();
        v.zoomState = 0;
        AppObject().Status = 1;
        c.arm();
        // Cleared after arming, so that the trace holds only what the press itself causes.
        Clear();
        edit_.Map_MouseDown(c.button, c.shift, 50, 12);
        EXPECT_EQ(Trace(), c.trace) << c.what;
    }
    EXPECT_TRUE(quick);
    // The cases' side effects: the coordinate pick stored the point and ended.
    EXPECT_FALSE(CoordinatePickMode);
    EXPECT_FLOAT_EQ(SearchX, 50);
    EXPECT_FLOAT_EQ(SearchY, 12);
}

// Follows zoomState through its values: 1 is armed, 0 is off, and 2 is a box being dragged. A
// right press takes 1 back to 0, any other press takes 1 to 2, and RightButton leaves 2 alone.
TEST_F(MapEditTest, AnArmedZoomBoxFixesItsCornerAndTheRightClickOnlyCancelsItWhileArmed) {
    view_.view.zoomState = 1;
    edit_.Map_MouseDown(2, 0, 20, 30);
    EXPECT_EQ(view_.view.zoomState, 0);
    view_.view.zoomState = 1;
    edit_.Map_MouseDown(4, 0, 20, 30);
    EXPECT_EQ(view_.view.zoomState, 2);
    // Both x values come before both y values, so the press at (20, 30) gives a box of no width
    // and no height, with its two corners on the same point.
    EXPECT_EQ(view_.view.zoomRectangle, (MapWindow{20, 20, 30, 30}));
    EXPECT_EQ(ui_.statusText, "Set zoom window size...");
    edit_.RightButton();
    EXPECT_EQ(view_.view.zoomState, 2);  // a drag ends only with the release
}

// One branch of RightButton: `arm` sets it up and `after` checks which flags and sets remain. With
// `endsWithReady` the pointer must go back to 0 and the status to "Ready"; without it both must
// keep the values the loop put there.
struct RightCase {
    const char* what;
    std::function<void()> arm;
    std::function<bool()> after;
    const char* trace;
    bool endsWithReady;
};

TEST_F(MapEditTest, RightButtonRunsTheFirstBranchThatApplies) {
    MapInteraction& m = MapModes();
    MapView& v = view_.view;
    // Starts from a new collection, so the set holds exactly J1 and J2, each under its own name as
    // key, whatever was selected before.
    auto nodeSet = [] {
        SelectedNodes = KeyedCollection<std::string>();
        SelectedNodes.Add("J1", "J1");
        SelectedNodes.Add("J2", "J2");
    };
    const RightCase cases[] = {
        {"an armed zoom box goes, nothing else",
         [&] {
             // The second flag shows that one call ends one thing: the zoom box goes and
             // AddNodeMode must still be set.
             v.zoomState = 1;
             m.AddNodeMode = true;
         },
         [&] { return v.zoomState == 0 && m.AddNodeMode; }, "RightButton", true},
        // Without results to read, a row shows no value (and the failure is told once).
        {"the sum-demand collection: rows, the window, the set emptied, pointer and status kept",
         [&] {
             SumDemandPick = true;
             nodeSet();
         },
         [&] {
             // Rows count from 1 and row 0 stays empty, so two nodes give a count of 2. Without
             // results the name is followed by 14 + 1 + 15 = 30 blanks, which makes the J1 row 32
             // characters long.
             return !SumDemandPick && SelectedNodes.Empty() && SelectionDemandRowCount == 2 &&
                    SelectionDemandRows(1) == "J1" + std::string(14 + 1 + 15, ' ') &&
                    SelectionDemandRows(0).empty();
         },
         "RightButton,DemandForm", false},
        {"the reliability demand collection",
         [&] {
             // Same two nodes as in the case above, but this branch opens the other window and
             // must leave no demand rows.
             ReliabilityDemandPick = true;
             nodeSet();
         },
         [&] { return !ReliabilityDemandPick && SelectedNodes.Empty() && SelectionDemandRowCount == 0; },
         "RightButton,DemandLZform", false},
        {"node series", [&] { m.NodeSeriesPick = 1; }, [&] { return m.NodeSeriesPick == 0; },
         "RightButton,OpenChartWindow", true},
        {"pipe series", [&] { m.LinkSeriesPick = 1; }, [&] { return m.LinkSeriesPick == 0; },
         "RightButton,OpenChartWindow", true},
        {"curve pick", [&] { m.CurvePick = 1; }, [&] { return m.CurvePick == 0; }, "RightButton", true},
        {"link annotation pick", [&] { m.LinkInfoPick = 1; }, [&] { return m.LinkInfoPick == 0; },
         "RightButton,CloseMapOptions4", true},
        {"change node before change link", [&] { ChangeNodeMode = ChangeLinkMode = true; },
         [&] { return !ChangeNodeMode && ChangeLinkMode; }, "RightButton", true},
        {"add link with its first node", [&] { m.AddLinkMode = m.LinkStartPicked = true; },
         [&] { return !m.AddLinkMode && !m.LinkStartPicked; }, "RightButton", true},
        {"move node", [&] { MoveNodeMode = m.MoveNodePicked = true; },
         [&] { return !MoveNodeMode && !m.MoveNodePicked; }, "RightButton", true},
        {"toolkit pick", [&] { ToolkitStep = 4; }, [&] { return ToolkitStep == 0; },
         "RightButton,UncheckToolkitItems", true},
        {"split pipe is not ended here",
         [&] {
             // Step 4 in the case above is set back to 0, while step 7 must survive; only
             // RightClickFinish is cleared.
             ToolkitStep = 7;
             RightClickFinish = 4;
         },
         [&] { return ToolkitStep == 7 && RightClickFinish == 0; }, "RightButton", true},
        {"section selection", [&] { SectionSelectMode = true; }, [&] { return !SectionSelectMode; },
         "RightButton,RLSelectSection", true},
        {"otherwise both sets are emptied",
         [&] {
             nodeSet();
             RightClickFinish = 2;
         },
         [&] { return SelectedNodes.Empty() && RightClickFinish == 0; }, "RightButton", true},
    };
    for (const RightCase& c : cases) {
        ResetMapInteraction();
        v.zoomState = 0;
        SelectedNodes = KeyedCollection<std::string>();
        c.arm();
        Clear();
        // Starting values that differ from the expected result: a redraw flag left over from the
        // case before would pass unnoticed, and pointer 10 with "before" tells a branch that
        // resets them from one that leaves them.
        FullRedrawNeeded = false;
        view_.pointer = 10;
        ui_.statusText = "before";
        edit_.RightButton();
        EXPECT_EQ(Trace(), c.trace) << c.what;
        EXPECT_TRUE(c.after()) << c.what;
        EXPECT_TRUE(FullRedrawNeeded) << c.what;
        EXPECT_EQ(view_.pointer, c.endsWithReady ? 0 : 10) << c.what;
        EXPECT_EQ(ui_.statusText, c.endsWithReady ? "Ready" : "before") << c.what;
    }
}

// Each starter arms its own flag and ends what waited for a click before it, so that one
// thing waits and the status line and the pointer say it.
TEST_F(MapEditTest, ModeStartersArmTheirFlagAndEndWhatWaitedBefore) {
    // The steps run without a reset in between, so each starter meets the mode left armed by the
    // one before it. Their order is part of the test: moving one changes what the next has to end.
    MapInteraction& m = MapModes();
    RemoveNodeMode = true;
    edit_.StartAddNode();
    EXPECT_TRUE(m.AddNodeMode);
    EXPECT_FALSE(RemoveNodeMode);
    EXPECT_EQ(ui_.statusText, "Add node...");
    EXPECT_EQ(view_.pointer, 10);
    edit_.StartAddLink();
    EXPECT_TRUE(m.AddLinkMode);
    EXPECT_FALSE(m.AddNodeMode);
    EXPECT_EQ(ui_.statusText, "Indicate first node");
    edit_.StartRemoveLink();
    EXPECT_FALSE(m.AddLinkMode);
    EXPECT_TRUE(RemoveLinkMode);
    EXPECT_EQ(ui_.statusText, "Select pipe options and make selection from list or with mouse");
    edit_.ChangeNode();
    edit_.ChangeLink();
    EXPECT_FALSE(ChangeNodeMode);
    EXPECT_TRUE(ChangeLinkMode);
    EXPECT_EQ(ui_.statusText, "Indicate pipe");
    // The selection polygon of the Select tool ends too: its clicks would come first.
    PolygonDrawing = true;
    // Set together with the polygon flag, since StartMoveNode has to clear both besides the
    // change-link mode still armed from above.
    RightClickFinish = 4;
    edit_.StartMoveNode();
    EXPECT_TRUE(MoveNodeMode);
    EXPECT_FALSE(ChangeLinkMode);
    EXPECT_FALSE(PolygonDrawing);
    EXPECT_EQ(RightClickFinish, 0);
    EXPECT_EQ(ui_.statusText, "Move a node...");
    EXPECT_EQ(view_.pointer, 10);
    EXPECT_EQ(edit_.ArmedModeStatusId(), 1268);
}

// Presses twice on the same selection. With GraphKind 3 the node stays selected and only the
// highlight goes back to 0; with GraphKind 0 the second press empties the node set and the link
// set.
TEST_F(MapEditTest, DefaultClickEmptiesTheSetsUnlessAGraphIsBeingPrepared) {
    SelectedNodes.Add("J1", "J1");
    SelectedLinks.Add("P1", "P1");
    HighlightNodeIndex = 1;
    GraphKind = 3;
    edit_.Map_MouseDown(1, 0, 50, 50);
    EXPECT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(HighlightNodeIndex, 0);
    GraphKind = 0;
    edit_.Map_MouseDown(1, 0, 50, 50);
    EXPECT_TRUE(SelectedNodes.Empty());
    EXPECT_TRUE(SelectedLinks.Empty());
}

}  // namespace
}  // namespace pelmo
