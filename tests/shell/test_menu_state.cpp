// Which menu items can be chosen, by program state: each case lists the changes one
// menu's opening must make (items it does not name keep their state).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "files/project_settings.h"
#include "shell/menu_state.h"
#include "shell_test_util.h"

using namespace pelmo;

namespace {

// The value a menu opening gives an item's property; nothing when the item is not touched.
std::optional<bool> Get(const MenuChanges& changes, const std::string& item,
                        MenuProperty property = MenuProperty::Enabled) {
    // Starts empty, so an item the menu code did not touch gives nullopt and not false. That is
    // why the tests can compare with true or false directly: a missing change fails both
    // comparisons, and an expected nullopt proves that no change was made.
    std::optional<bool> value;
    // Item and property must both match. A Checked or Visible change for the same item therefore
    // never answers a question about Enabled.
    for (const MenuChange& c : changes)
        if (c.item == item && c.property == property) value = c.value;  // the last change wins
    return value;
}

// An open project with its five section files named, the curves and contour libraries loaded, a
// printer and an active child window. It is returned by value, so a test alters its own copy and
// then calls the menu function again. Water quality is left unset, and tests that need it set
// qualflag themselves.
MenuStateInput Project() {
    MenuStateInput in;
    in.status = 1;
    in.patFile = "NET.PAT";
    in.stfFile = "NET.STF";
    in.phfFile = "NET.PHF";
    in.conFile = "NET.CON";
    in.wqiFile = "NET.WQI";
    // Kept apart from the file name above: a library can be named by the project and still have
    // failed to load, and the Edit and Graph menus treat that case differently.
    in.phfLoaded = true;
    in.conLoaded = true;
    in.printerCount = 1;
    // The main window counts too, so 2 stands for the main window and one child.
    in.loadedWindowCount = 2;
    in.hasActiveChild = true;
    in.reliabilityAddIn = true;
    return in;
}

// A results file open without its project: status 2, a finished run and no section files named.
// The duration decides whether there is a time series; 0 stands for a single-moment calculation.
// The reliability add-in is not set here, so a test of that menu must switch it on.
MenuStateInput Results(float duration) {
    MenuStateInput in;
    in.status = 2;
    in.runflag = true;
    in.nodeMapParameter = 12;
    in.linkMapParameter = 1;
    in.simulationDuration = duration;
    in.printerCount = 1;
    in.loadedWindowCount = 2;
    in.hasActiveChild = true;
    return in;
}

}  // namespace

TEST(MenuState, NothingLoaded) {
    MenuStateInput in;
    // With a printer present, the disabled Print item checked below cannot be put down to a
    // missing printer.
    in.printerCount = 1;
    MenuChanges file = FileMenuState(in);
    for (const char* item : {"mnuFileSave", "mnuFileSaveAs", "mnuFileClose", "mnuFileProperties",
                             "mnuFileWorkSpaceOpen", "mnuFileWorkSpaceSave", "mnuFilePrint"})
        EXPECT_EQ(Get(file, item), false) << item;
    // Open and Exit must not be named at all, as nullopt shows. They keep the state they have, so
    // a user with nothing loaded can still reach them.
    EXPECT_EQ(Get(file, "mnuFileOpen"), std::nullopt);
    EXPECT_EQ(Get(file, "mnuFileExit"), std::nullopt);

    MenuChanges edit = EditMenuState(in);
    for (const char* item :
         {"mnuEditNode", "mnuEditLink", "mnuEditRemoveArea", "mnuEditToolkit", "mnuEditData", "mnuEditDemand",
          "mnuEditControls", "mnuEditCurve", "mnuEditContour", "mnuEditQual", "mnuEditCopy",
          "mnuEditConcPatterns", "mnuEditEditor"})
        EXPECT_EQ(Get(edit, item), false) << item;
    // The changes are a result computed from the input at the time of the call, so the earlier
    // list does not follow this edit and the function is called again.
    in.editorExists = true;
    EXPECT_EQ(Get(EditMenuState(in), "mnuEditEditor"), true);

    EXPECT_EQ(Get(CalcMenuState(in), "mnuCalcStandard"), false);
    MenuChanges view = ViewMenuState(in);
    for (const char* item :
         {"mnuViewZoomIn", "mnuViewRedraw", "mnuViewLegend", "mnuViewContour", "mnuViewDatafile"})
        EXPECT_EQ(Get(view, item), false) << item;
    // The legend items keep their state: their parent is disabled.
    EXPECT_EQ(Get(view, "mnuViewLegendNode"), std::nullopt);
    EXPECT_EQ(Get(view, "mnuViewLegendNode", MenuProperty::Visible), std::nullopt);
    for (const char* item :
         {"mnuInfoQuickView", "mnuInfoNodesLinks", "mnuInfoNode", "mnuInfoLink", "mnuInfoSumDemand"})
        EXPECT_EQ(Get(InfoMenuState(in), item), false) << item;
    for (const char* item :
         {"mnuWindowCascade", "mnuWindowTileVertical", "mnuWindowTileHorizontal", "mnuWindowArrangeIcons"})
        EXPECT_EQ(Get(WindowMenuState(in), item), false) << item;
    // Goes through the lookup by menu name instead of a menu's own function. The Help menu has
    // nothing that depends on state, so its opening gives an empty list.
    EXPECT_TRUE(MenuState("mnuHelp", in).empty());
}

TEST(MenuState, ProjectOpenAndReadOnly) {
    MenuStateInput in = Project();
    EXPECT_EQ(Get(FileMenuState(in), "mnuFileSave"), true);
    EXPECT_EQ(Get(FileMenuState(in), "mnuFilePrint"), true);
    MenuChanges edit = EditMenuState(in);
    for (const char* item : {"mnuEditNode", "mnuEditDemand", "mnuEditControls", "mnuEditCurve",
                             "mnuEditContour", "mnuEditQual", "mnuEditCopy"})
        EXPECT_EQ(Get(edit, item), true) << item;
    EXPECT_EQ(Get(edit, "mnuEditConcPatterns"), false);  // no chemical analysis
    in.qualflag = 1;
    EXPECT_EQ(Get(EditMenuState(in), "mnuEditConcPatterns"), true);
    EXPECT_EQ(Get(CalcMenuState(in), "mnuCalcStandard"), true);
    EXPECT_EQ(Get(ToolsMenuState(in), "mnuToolsVCR"), false);

    // A lock held by another user takes away what would write the project or calculate it: Save,
    // Save As and the standard calculation. Closing stays possible, and so does opening the node
    // editor.
    in.projectLockedByOther = true;
    MenuChanges file = FileMenuState(in);
    EXPECT_EQ(Get(file, "mnuFileSave"), false);
    EXPECT_EQ(Get(file, "mnuFileSaveAs"), false);
    EXPECT_EQ(Get(file, "mnuFileClose"), true);
    EXPECT_EQ(Get(CalcMenuState(in), "mnuCalcStandard"), false);
    EXPECT_EQ(Get(EditMenuState(in), "mnuEditNode"), true);
}

TEST(MenuState, SectionFilesDecideTheEditItems) {
    MenuStateInput in = Project();
    // Clearing a section's file name disables the item that edits that section and no other:
    // patterns go with Demand, water quality with Qual, while Controls stays enabled.
    in.patFile.clear();
    in.wqiFile.clear();
    MenuChanges edit = EditMenuState(in);
    EXPECT_EQ(Get(edit, "mnuEditDemand"), false);
    EXPECT_EQ(Get(edit, "mnuEditQual"), false);
    EXPECT_EQ(Get(edit, "mnuEditControls"), true);
    // A library that failed to load: Graph > Curve yes, Edit > Curves no.
    in.phfLoaded = false;
    EXPECT_EQ(Get(EditMenuState(in), "mnuEditCurve"), false);
    EXPECT_EQ(Get(GraphMenuState(in), "mnuGraphCurve"), true);
    // With the name gone as well, Graph > Curve is disabled too, so that item depends on the file
    // being named and not on its having loaded.
    in.phfFile.clear();
    EXPECT_EQ(Get(GraphMenuState(in), "mnuGraphCurve"), false);
}

TEST(MenuState, ResultsFile) {
    MenuStateInput in = Results(24);
    // Results cannot be saved or calculated again, but they can be closed, copied from and played
    // back. An open project has the opposite state for saving, calculating and playback.
    EXPECT_EQ(Get(FileMenuState(in), "mnuFileSave"), false);
    EXPECT_EQ(Get(FileMenuState(in), "mnuFileClose"), true);
    EXPECT_EQ(Get(CalcMenuState(in), "mnuCalcStandard"), false);
    MenuChanges edit = EditMenuState(in);
    EXPECT_EQ(Get(edit, "mnuEditNode"), false);
    EXPECT_EQ(Get(edit, "mnuEditCopy"), true);
    EXPECT_EQ(Get(ToolsMenuState(in), "mnuToolsVCR"), true);
    in.reliabilityAddIn = true;
    EXPECT_EQ(Get(ReliabilityMenuState(in), "mnuReliabilityCalc"), true);
    EXPECT_EQ(Get(InfoMenuState(in), "mnuInfoSumDemand"), true);
    for (const char* item : {"mnuGraphSeriesNode", "mnuGraphSeriesLink", "mnuGraphDemand"})
        EXPECT_EQ(Get(GraphMenuState(in), item), true) << item;
    EXPECT_EQ(Get(ReportMenuState(in), "mnuReportTable"), true);
    EXPECT_EQ(Get(ReportMenuState(in), "mnuReportSummary"), true);

    // A single-moment calculation has no time series.
    in = Results(0);
    EXPECT_EQ(Get(InfoMenuState(in), "mnuInfoSumDemand"), false);
    for (const char* item : {"mnuGraphSeriesNode", "mnuGraphSeriesLink", "mnuGraphDemand"})
        EXPECT_EQ(Get(GraphMenuState(in), item), false) << item;
}

TEST(MenuState, PrintFollowsPrintersAndTheActiveWindow) {
    struct Case {
        int32_t printers, windows;
        bool active, minimised;
        std::optional<bool> expected;
    };
    // The second and third rows differ in the minimised flag alone, which turns true into nullopt:
    // no change for Print is listed, so the item stays as it was. The last two rows show that a
    // second loaded window is not enough without an active child.
    const Case cases[] = {
        {0, 3, true, false, false},        // no printer: disabled whatever is open
        {1, 2, true, false, true},         // a child window to print
        {1, 2, true, true, std::nullopt},  // minimised active child: keeps its state
        {1, 1, false, false, false},       // only the main window
        {1, 2, false, false, false},       // no active child
    };
    for (const Case& c : cases) {
        // Built anew for each row, so nothing set for one case carries over into the next.
        MenuStateInput in = Project();
        in.printerCount = c.printers;
        in.loadedWindowCount = c.windows;
        in.hasActiveChild = c.active;
        in.activeChildMinimised = c.minimised;
        EXPECT_EQ(Get(FileMenuState(in), "mnuFilePrint"), c.expected)
            << c.printers << " " << c.windows << " " << c.active << " " << c.minimised;
        // The printer set-up item is never shown, and not to be reached by any other way.
        EXPECT_EQ(Get(FileMenuState(in), "mnuFilePrintSetup"), false);
    }
}

TEST(MenuState, GraphOptionsOnlyForAnActiveGraph) {
    MenuStateInput in = Results(24);
    in.activeChildIsGraph = true;
    EXPECT_EQ(Get(GraphMenuState(in), "mnuGraphOptions"), true);
    in.activeChildIsGraph = false;
    EXPECT_EQ(Get(GraphMenuState(in), "mnuGraphOptions"), false);
    in.hasActiveChild = false;
    EXPECT_EQ(Get(GraphMenuState(in), "mnuGraphOptions"), false);
}

TEST(MenuState, ViewLegendsFollowTheColourChoices) {
    MenuStateInput in = Project();
    in.nodeMapParameter = 0;
    // The link side has a parameter and the node side has 0, so the link legend's item is enabled
    // and the node's is not. Both are still expected to be hidden: enabled and visible are decided
    // separately, and one must not be derived from the other.
    in.linkMapParameter = 4;
    in.nodeParamChoice = 8;
    in.linkParamChoice = 21;
    MenuChanges view = ViewMenuState(in);
    EXPECT_EQ(Get(view, "mnuViewLegendNode"), false);
    EXPECT_EQ(Get(view, "mnuViewLegendNode", MenuProperty::Visible), false);
    EXPECT_EQ(Get(view, "mnuViewLegendLink"), true);
    EXPECT_EQ(Get(view, "mnuViewLegendLink", MenuProperty::Visible), false);
    // Unloading is enough to disable the contour item, though the project still names its contour
    // file.
    in.conLoaded = false;
    EXPECT_EQ(Get(ViewMenuState(in), "mnuViewContour"), false);
}

TEST(MenuState, SwitchesShowWhatTheStateHolds) {
    // Each toolkit tool is checked through both of its steps, the split never.
    const char* const tools[] = {"mnuEditToolkitPipeInline", "mnuEditToolkitNodeInline",
                                 "mnuEditToolkitPerpend"};
    // Steps pair up by (step - 1) / 2: 1 and 2 give tool 0, 3 and 4 tool 1, 5 and 6 tool 2. Step 7
    // gives 3, which matches no tool. Step 0 needs the separate step >= 1 test, because -1 / 2 is
    // 0 in C++ and would otherwise mark the first tool. The order of the tools array must follow
    // this numbering.
    for (int32_t step = 0; step <= 7; ++step) {
        MenuStateInput in = Project();
        in.toolkitStep = step;
        const MenuChanges edit = EditMenuState(in);
        for (int tool = 0; tool < 3; ++tool)
            EXPECT_EQ(Get(edit, tools[tool], MenuProperty::Checked), step >= 1 && (step - 1) / 2 == tool)
                << "step " << step << " " << tools[tool];
    }
    MenuStateInput in = Project();
    for (bool offered : {false, true}) {
        in.splitPipeOffered = offered;
        EXPECT_EQ(Get(EditMenuState(in), "mnuEditToolkitSplitPipe", MenuProperty::Visible), offered);
    }
    // The View menu: the legends wanted, the data file's item and points, the polylines.
    for (bool on : {false, true}) {
        in.nodeLegend = on;
        // Set opposite to the node legend, so that an exchange of the two switches would show up.
        in.linkLegend = !on;
        in.dataFileEnabled = on;
        in.dataFileShown = on;
        const MenuChanges view = ViewMenuState(in);
        EXPECT_EQ(Get(view, "mnuViewLegendNode", MenuProperty::Checked), on);
        EXPECT_EQ(Get(view, "mnuViewLegendLink", MenuProperty::Checked), !on);
        EXPECT_EQ(Get(view, "mnuViewDatafile", MenuProperty::Visible), on);
        EXPECT_EQ(Get(view, "mnuViewDatafile"), on);  // hidden, and no way to it either
        EXPECT_EQ(Get(view, "mnuViewDatafile", MenuProperty::Checked), on);
        // The user's polylines switch stays while there are polylines to show.
        EXPECT_EQ(Get(view, "mnuViewContour", MenuProperty::Checked), std::nullopt);
    }
    in.conLoaded = false;
    EXPECT_EQ(Get(ViewMenuState(in), "mnuViewContour", MenuProperty::Checked), false);
}

TEST(MenuState, PopupsAsTheyOpen) {
    MenuStateInput in = Results(0);
    in.graphWindows = true;
    for (const char* popup : {"NodePopOut", "LinkPopOut"}) {
        SCOPED_TRACE(popup);
        // The period graphs only for results over a period; the quality graphs only with
        // a water-quality calculation.
        for (float duration : {0.0f, 24.0f}) {
            in.simulationDuration = duration;
            // Tied to the duration, so the rounds are a single moment without quality and 24 hours
            // with it.
            in.qualflag = duration > 0 ? 1 : 0;
            const MenuChanges pop = MenuState(popup, in);
            for (const char* chart : {"mnuPopNodeChart", "mnuPopLinkChart"}) {
                EXPECT_EQ(Get(pop, chart, MenuProperty::Visible), duration > 0) << chart;
                // Charts without a time series are hidden, not disabled: Enabled stays true in
                // both rounds.
                EXPECT_EQ(Get(pop, chart), true) << chart;
            }
            EXPECT_EQ(Get(pop, "mnuPopNodeChartPar6", MenuProperty::Visible), duration > 0);
            EXPECT_EQ(Get(pop, "mnuPopNodeRap"), false);  // no table windows
        }
    }
    for (const char* kind : {"Picture", "COGraph", "Grid1"}) {
        in.popupSourceKind = kind;
        // Paste is offered for a grid and hidden for a picture or graph. The kind is made a
        // std::string before the comparison because two char pointers would be compared by
        // address.
        EXPECT_EQ(Get(MenuState("mnuPopupEdit", in), "mnuPopupEditPaste", MenuProperty::Visible),
                  std::string(kind) == "Grid1")
            << kind;
    }
}

TEST(MenuState, Reliability) {
    MenuStateInput in = Project();
    MenuChanges r = ReliabilityMenuState(in);
    EXPECT_EQ(Get(r, "mnuReliabilityCalc"), false);
    EXPECT_EQ(Get(r, "mnuReliabilityDetermineSections"), true);
    EXPECT_EQ(Get(r, "mnuReliabilitySetSection"), false);
    EXPECT_EQ(Get(r, "mnuReliabilitySetSection", MenuProperty::Checked), false);
    EXPECT_EQ(Get(r, "mnuReliabilityCloseSection", MenuProperty::Checked), false);

    in.modelPresent = true;
    in.brkLoaded = true;
    in.sectionSelectMode = true;
    in.selectedSectionName = "S1";
    in.selectedSectionClosed = true;
    in.controlsLoaded = true;
    r = ReliabilityMenuState(in);
    EXPECT_EQ(Get(r, "mnuReliabilitySetSection"), true);
    EXPECT_EQ(Get(r, "mnuReliabilitySelect"), true);
    EXPECT_EQ(Get(r, "mnuReliabilityCloseSection"), true);
    EXPECT_EQ(Get(r, "mnuReliabilityCloseSection", MenuProperty::Checked), true);
    // Select mode and a section name do not yet count as a selection; the check mark waits for
    // sectionSelected, set next.
    EXPECT_EQ(Get(r, "mnuReliabilitySetSection", MenuProperty::Checked), false);
    in.sectionSelected = true;
    EXPECT_EQ(Get(ReliabilityMenuState(in), "mnuReliabilitySetSection", MenuProperty::Checked), true);

    MenuStateInput results = Results(24);
    results.reliabilityAddIn = true;
    results.reliabilityCalculated = true;
    r = ReliabilityMenuState(results);
    EXPECT_EQ(Get(r, "mnuReliabilityDemand"), true);
    EXPECT_EQ(Get(r, "mnuReliabilityDetermineSections"), std::nullopt);

    // With nothing loaded there is nothing to calculate on, whatever was open before.
    MenuStateInput nothing;
    // The add-in is present, so the disabled items below must come from having nothing loaded.
    nothing.reliabilityAddIn = true;
    r = ReliabilityMenuState(nothing);
    EXPECT_EQ(Get(r, "mnuReliabilityCalc"), false);
    EXPECT_EQ(Get(r, "mnuReliabilityDetermineSections"), false);

    // Without the add-in its menu is not shown, and none of its items can be chosen.
    results.reliabilityAddIn = false;
    // Both inputs had enabled items above. With the add-in flag the one thing changed, every
    // Enabled change must now be false; Visible and Checked changes are passed over.
    in.reliabilityAddIn = false;
    for (const MenuStateInput& without : {in, results})
        for (const MenuChange& c : ReliabilityMenuState(without))
            if (c.property == MenuProperty::Enabled) {
                EXPECT_FALSE(c.value) << c.item;
            }
}

TEST(MenuState, WindowItemsNeedAChildWindow) {
    MenuStateInput in;
    // The counterpart of the disabled window items with nothing loaded: a second window alone
    // enables them.
    in.loadedWindowCount = 2;
    for (const MenuChange& c : WindowMenuState(in)) EXPECT_TRUE(c.value) << c.item;
}

// Needs the fixture because it reads the program's shared state, which is reset before the test.
// The tests above build their input by hand and need no such set-up.
class MenuStateInputTest : public pelmo::test::ShellTest {};

TEST_F(MenuStateInputTest, GatheredFromTheSharedState) {
    AppObject().Status = 1;
    AppObject().Files().PATfile = "A.PAT";
    PhfFileLoaded = true;
    ProjectLockedByOther = true;
    SimulationDuration = 12;
    // Reliability data reaches the input through this hook, and modelPresent below proves that it
    // was called. The fixture's TearDown clears the hook again.
    Shell().fillReliabilityState = [](MenuStateInput& in) { in.modelPresent = true; };
    const bool nodeLegend = ProjectView().nodeLegend;
    ProjectView().nodeLegend = false;
    ToolkitStep = 3;
    DataFileShown = true;
    MenuStateInput in = CurrentMenuStateInput();
    // Put back before the checks, so in.nodeLegend must be a value taken when the input was
    // gathered.
    ProjectView().nodeLegend = nodeLegend;
    EXPECT_FALSE(in.nodeLegend);
    EXPECT_EQ(in.toolkitStep, 3);
    EXPECT_TRUE(in.dataFileShown);
    EXPECT_EQ(in.status, 1);
    EXPECT_EQ(in.patFile, "A.PAT");
    EXPECT_TRUE(in.phfLoaded);
    EXPECT_TRUE(in.projectLockedByOther);
    EXPECT_EQ(in.simulationDuration, 12);
    EXPECT_TRUE(in.modelPresent);
    EXPECT_FALSE(in.editorExists);
    EXPECT_FALSE(in.splitPipeOffered);  // nothing registered the split
    // Put back by hand, since TearDown restores just the hooks and the language offset.
    ProjectLockedByOther = false;
}
