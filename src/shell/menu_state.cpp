/*
 * Works out which menu items are enabled, checked and shown, from a snapshot of the program's
 * state. CurrentMenuStateInput takes the snapshot, MenuState picks the function for a menu's name,
 * and that function returns a list of changes without touching a window. The list must be applied
 * in order, because an item can occur twice and the later entry is the one that counts; an item or
 * property not listed keeps its earlier state. Throughout, status 0 means nothing is loaded, 1 a
 * project and 2 results.
 */
#include "shell/menu_state.h"

#include <cstdlib>

#include "files/project.h"
#include "files/project_settings.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/process.h"
#include "shell/add_ins.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

// Collects the changes in the order of the calls and merges nothing. A function can therefore turn
// an item off first and on again further down, as ReliabilityMenuState does.
struct Builder {
    MenuChanges changes;
    void Enable(const char* item, bool value) { changes.push_back({item, MenuProperty::Enabled, value}); }
    void Check(const char* item, bool value) { changes.push_back({item, MenuProperty::Checked, value}); }
    void Show(const char* item, bool value) { changes.push_back({item, MenuProperty::Visible, value}); }
};

// Whether the editor of the settings is there: looked up once for each editor setting and
// search path, and again as the Edit menu opens, not on the way of every key and click.
struct EditorLookup {
    // Without this flag an empty editor setting and an empty search path would match the fresh
    // record, and its initial false would pass for a real answer.
    bool known = false;
    std::string editor, path;
    bool exists = false;
};
// Created at the first call and returned by reference, so that EditorExists and ForgetEditorLookup
// work on the same record.
EditorLookup& LastEditorLookup() {
    static EditorLookup lookup;
    return lookup;
}
bool EditorExists(const std::string& editor) {
    EditorLookup& last = LastEditorLookup();
    // getenv gives null when the variable is not set, and a std::string must not be built from
    // null; an unset path counts as an empty one.
    const char* searched = std::getenv("PATH");
    const std::string path = searched ? searched : "";
    // A failed search is remembered too: an editor installed later in a folder already on the path
    // is found only after ForgetEditorLookup, or once the setting or the path changes.
    if (!last.known || last.editor != editor || last.path != path)
        last = {true, editor, path, !FindProgram(editor).empty()};
    return last.exists;
}

}  // namespace

void ForgetEditorLookup() {
    // Clearing the flag is enough, since EditorExists tests it before the stored names. The search
    // itself waits until the next call.
    LastEditorLookup().known = false;
}

// The state functions below read nothing but this record, so a new condition for a menu needs a
// field here first. The printer, window and active-child fields are not set in this function.
MenuStateInput CurrentMenuStateInput() {
    MenuStateInput in;
    clsPelmo& app = AppObject();
    const clsFiles& files = app.Files();
    const clsSettings& settings = app.Settings();
    in.status = app.Status;
    in.runflag = app.Runflag;
    in.projectLockedByOther = ProjectLockedByOther;
    in.patFile = files.PATfile;
    in.stfFile = files.STFfile;
    in.phfFile = files.PHFfile;
    in.conFile = files.CONfile;
    in.wqiFile = files.WQIfile;
    in.rptFile = files.RPTfile;
    in.editorExists = EditorExists(settings.Editor);
    in.qualflag = settings.Qualflag;
    in.phfLoaded = PhfFileLoaded;
    in.phfNotRead = SectionFileNotRead(SectionKind::kPhf);
    in.wqiNotRead = SectionFileNotRead(SectionKind::kWqi);
    in.wqiLoaded = WqiFileLoaded;
    in.conLoaded = ConFileLoaded;
    in.brkLoaded = BrkFileLoaded;
    in.controlsLoaded = ControlsLoaded;
    in.nodeMapParameter = NodeMapParameter;
    in.linkMapParameter = LinkMapParameter;
    in.nodeParamChoice = NodeParamChoice;
    in.linkParamChoice = LinkParamChoice;
    in.simulationDuration = SimulationDuration;
    in.nodeLegend = ProjectView().nodeLegend;
    in.linkLegend = ProjectView().linkLegend;
    in.dataFileEnabled = DataFileEnabled;
    in.dataFileShown = DataFileShown;
    in.toolkitStep = ToolkitStep;
    in.splitPipeOffered = HasCommand("mnuEditToolkitSplitPipe");
    in.popupSourceKind = PopupSourceKind;
    in.reliabilityAddIn = ReliabilityAddInEnabled();
    // Called last, when the fields above are already filled in, so what the hook writes stands.
    if (Shell().fillReliabilityState) Shell().fillReliabilityState(in);
    return in;
}

MenuChanges FileMenuState(const MenuStateInput& in) {
    Builder b;
    // Saving needs a project that no one else holds. The items further down ask only for something
    // loaded, so a locked project or results can still be closed.
    bool canSave = in.status == 1 && !in.projectLockedByOther;
    b.Enable("mnuFileSave", canSave);
    b.Enable("mnuFileSaveAs", canSave);
    bool loaded = in.status != 0;
    b.Enable("mnuFileClose", loaded);
    b.Enable("mnuFileProperties", loaded);
    b.Enable("mnuFileWorkSpaceOpen", loaded);
    b.Enable("mnuFileWorkSpaceSave", loaded);
    // Never shown, so never chosen: its key or any other way finds it off too.
    b.Enable("mnuFilePrintSetup", false);
    // No printer turns printing off whatever is open. After that it takes something loaded, more
    // than one loaded window and an active child: with a project loaded and a window count of 1,
    // the last branch turns it off.
    if (in.printerCount == 0) {
        b.Enable("mnuFilePrint", false);
    } else if (loaded && in.loadedWindowCount > 1) {
        // A minimised active child keeps the state of the previous opening.
        if (!in.hasActiveChild)
            b.Enable("mnuFilePrint", false);
        else if (!in.activeChildMinimised)
            b.Enable("mnuFilePrint", true);
    } else {
        b.Enable("mnuFilePrint", false);
    }
    return b.changes;
}

MenuChanges EditMenuState(const MenuStateInput& in) {
    Builder b;
    bool e = in.status == 1;
    for (const char* item :
         {"mnuEditNode", "mnuEditLink", "mnuEditRemoveArea", "mnuEditToolkit", "mnuEditData"})
        b.Enable(item, e);
    // A project alone is not enough for these: each also needs the name of its own data file, so a
    // project without a pattern file leaves the demand item off.
    b.Enable("mnuEditDemand", e && !in.patFile.empty());
    b.Enable("mnuEditControls", e && !in.stfFile.empty());
    b.Enable("mnuEditCurve", e && !in.phfFile.empty());
    b.Enable("mnuEditContour", e && !in.conFile.empty());
    b.Enable("mnuEditQual", e && !in.wqiFile.empty());
    b.Enable("mnuEditCopy", in.status != 0);
    // Does not depend on the status: the editor can be started with nothing loaded.
    b.Enable("mnuEditEditor", in.editorExists);
    b.Enable("mnuEditQualOptions", e && (in.wqiLoaded || in.wqiNotRead));
    // Either the quality flag 1 or a WQI file that was not read will do, but both ways need the
    // file's name.
    b.Enable("mnuEditConcPatterns", (in.qualflag == 1 || in.wqiNotRead) && !in.wqiFile.empty());
    // The second entry for this item. Applied after the one above it decides, so the state of the
    // PHF data counts here and not just the file's name.
    b.Enable("mnuEditCurve", in.status == 1 && (in.phfLoaded || in.phfNotRead));
    // Each tool of the toolkit is checked through both of its steps.
    b.Check("mnuEditToolkitPipeInline", in.toolkitStep == 1 || in.toolkitStep == 2);
    // The steps go in pairs, so no two tools are checked together: step 4 checks this one and
    // unchecks the other two, and step 0 unchecks all three.
    b.Check("mnuEditToolkitNodeInline", in.toolkitStep == 3 || in.toolkitStep == 4);
    b.Check("mnuEditToolkitPerpend", in.toolkitStep == 5 || in.toolkitStep == 6);
    b.Show("mnuEditToolkitSplitPipe", in.splitPipeOffered);
    return b.changes;
}

MenuChanges ViewMenuState(const MenuStateInput& in) {
    Builder b;
    bool loaded = in.status != 0;
    for (const char* item : {"mnuViewZoomIn", "mnuViewZoomOut", "mnuViewRedraw", "mnuViewClear",
                             "mnuViewParamColor", "mnuViewLegend"})
        b.Enable(item, loaded);
    b.Enable("mnuViewContour", loaded && in.conLoaded);
    // No polylines, nothing to show: the switch is off for the next file too.
    if (!in.conLoaded) b.Check("mnuViewContour", false);
    b.Show("mnuViewDatafile", in.dataFileEnabled);
    // Hidden without the switch, and so not to be chosen by any way either.
    b.Enable("mnuViewDatafile", loaded && in.dataFileEnabled);
    b.Check("mnuViewDatafile", in.dataFileShown);
    b.Check("mnuViewLegendNode", in.nodeLegend);
    b.Check("mnuViewLegendLink", in.linkLegend);
    // With nothing loaded the legend items get no Enabled or Visible entry and keep what they had;
    // their check marks are set above in either case.
    if (loaded) {
        b.Enable("mnuViewLegendNode", in.nodeMapParameter != 0);
        // Tested by the choice, because NodeMapParameterForChoice turns 8 into quantity 12, the
        // same as for choice 1, and the quantity could not tell them apart.
        b.Show("mnuViewLegendNode", in.nodeParamChoice != 8);
        b.Enable("mnuViewLegendLink", in.linkMapParameter != 0);
        b.Show("mnuViewLegendLink", in.linkParamChoice < 21);
    }
    return b.changes;
}

MenuChanges CalcMenuState(const MenuStateInput& in) {
    Builder b;
    // A calculation writes in the project's folder, as a save does.
    b.Enable("mnuCalcStandard", in.status == 1 && !in.projectLockedByOther);
    return b.changes;
}

MenuChanges InfoMenuState(const MenuStateInput& in) {
    Builder b;
    // Summing needs the results of a run over a period; a duration of 0 turns it off even after a
    // run.
    b.Enable("mnuInfoSumDemand", in.runflag && in.simulationDuration != 0);
    bool loaded = in.status != 0;
    for (const char* item : {"mnuInfoQuickView", "mnuInfoNodesLinks", "mnuInfoNode", "mnuInfoLink"})
        b.Enable(item, loaded);
    return b.changes;
}

MenuChanges GraphMenuState(const MenuStateInput& in) {
    Builder b;
    // A graph over time needs a run's results and a duration above 0. A run with duration 0 has a
    // single time and no course to draw.
    bool series = in.runflag && in.nodeMapParameter > 0 && in.simulationDuration > 0;
    b.Enable("mnuGraphSeriesNode", series);
    b.Enable("mnuGraphSeriesLink", series);
    b.Enable("mnuGraphDemand", series);
    // Drawn from the project's curve data, so the file's name is enough and no run is needed.
    b.Enable("mnuGraphCurve", !in.phfFile.empty());
    // Whether the child is a graph matters only while there is an active child, so both are asked.
    b.Enable("mnuGraphOptions", in.hasActiveChild && in.activeChildIsGraph);
    return b.changes;
}

MenuChanges ReportMenuState(const MenuStateInput& in) {
    Builder b;
    // A named report file is enough without a run, while the table below needs the run's results.
    b.Enable("mnuReportSummary", !in.rptFile.empty() || in.runflag);
    b.Enable("mnuReportTable", in.runflag);
    return b.changes;
}

MenuChanges ReliabilityMenuState(const MenuStateInput& in) {
    Builder b;
    // These four start switched off, and the branches add a later entry only where one may be
    // used. In a project with a model and break data loaded, mnuReliabilitySelect is listed as
    // false and then as true.
    for (const char* item : {"mnuReliabilitySetSection", "mnuReliabilityCloseSection", "mnuReliabilitySelect",
                             "mnuReliabilityDemand"})
        b.Enable(item, false);
    if (!in.reliabilityAddIn) {
        // Without its add-in the menu is not shown: none of its commands is there to choose.
        b.Enable("mnuReliabilityCalc", false);
        b.Enable("mnuReliabilityDetermineSections", false);
    } else if (in.status == 1) {
        b.Enable("mnuReliabilityCalc", false);
        b.Enable("mnuReliabilityDetermineSections", true);
        // Without a model only the check mark has to go; the item is already off from the loop at
        // the top.
        if (!in.modelPresent) {
            b.Check("mnuReliabilitySetSection", false);
        } else {
            b.Enable("mnuReliabilitySetSection", true);
            b.Check("mnuReliabilitySetSection", in.sectionSelected);
            if (in.brkLoaded) b.Enable("mnuReliabilitySelect", true);
        }
        // Closing needs a named section and the select mode. Loaded controls are asked for only to
        // enable the item: without them it stays off but still shows by its check mark whether the
        // section is closed.
        if (!in.selectedSectionName.empty() && in.sectionSelectMode) {
            if (in.controlsLoaded) b.Enable("mnuReliabilityCloseSection", true);
            b.Check("mnuReliabilityCloseSection", in.selectedSectionClosed);
        } else {
            b.Check("mnuReliabilityCloseSection", false);
        }
    } else if (in.status == 2) {
        // The calculation works on results, so status 2 is the one case that turns it on; in a
        // project it is off and the sections can be determined instead.
        b.Enable("mnuReliabilityCalc", true);
        if (!in.modelPresent) {
            b.Check("mnuReliabilitySetSection", false);
        } else {
            b.Enable("mnuReliabilitySetSection", true);
            b.Check("mnuReliabilitySetSection", in.sectionSelected);
        }
        // Offered only after a reliability calculation; until then the false from the top stands.
        if (in.reliabilityCalculated) b.Enable("mnuReliabilityDemand", true);
    } else {
        b.Enable("mnuReliabilityDetermineSections", false);
        // With nothing loaded there is nothing to calculate on.
        b.Enable("mnuReliabilityCalc", false);
    }
    return b.changes;
}

MenuChanges ToolsMenuState(const MenuStateInput& in) {
    Builder b;
    // Playing through the steps needs results, so an open project leaves it off.
    b.Enable("mnuToolsVCR", in.status == 2);
    return b.changes;
}

MenuChanges WindowMenuState(const MenuStateInput& in) {
    Builder b;
    // The count must be above 1, as for printing: with a count of 1 there is nothing to arrange.
    bool several = in.loadedWindowCount > 1;
    for (const char* item :
         {"mnuWindowCascade", "mnuWindowTileVertical", "mnuWindowTileHorizontal", "mnuWindowArrangeIcons"})
        b.Enable(item, several);
    return b.changes;
}

MenuChanges PopupMenuState(const std::string& popup, const MenuStateInput& in) {
    Builder b;
    if (popup == "mnuPopupEdit") {
        // A picture or a chart takes no paste.
        b.Show("mnuPopupEditPaste", in.popupSourceKind != "Picture" && in.popupSourceKind != "COGraph");
    } else if (popup == "NodePop" || popup == "LinkPop") {
        // The network's element is changed in a project, never in results (as Edit's items).
        const bool editable = in.status == 1;
        // Only the items of the popup about to open are listed; those of the other kind keep their
        // state until their own popup asks.
        if (popup == "NodePop")
            for (const char* item : {"mnuPopEN", "mnuPopRN", "mnuPopMN"}) b.Enable(item, editable);
        else
            for (const char* item : {"mnuPopEL", "mnuPopRL"}) b.Enable(item, editable);
    } else if (popup == "NodePopOut" || popup == "LinkPopOut") {
        // Of a network on view.
        const bool shown = in.status != 0;
        b.Enable(popup == "NodePopOut" ? "mnuPopNodeInfo" : "mnuPopLinkInfo", shown);
        // The graphs over the period, for results of more than one time.
        for (const char* chart : {"mnuPopNodeChart", "mnuPopLinkChart"}) {
            // Showing and enabling answer different questions: a duration of 0 hides the chart,
            // while a missing network or graphWindows being false leaves it visible but off.
            b.Show(chart, in.simulationDuration != 0);
            b.Enable(chart, shown && in.graphWindows);
        }
        // These quality charts are hidden when no quality analysis is set, whatever the duration.
        for (const char* quality : {"mnuPopNodeChartPar6", "mnuPopNodeChartPar7"})
            b.Show(quality, in.qualflag != 0);
        for (const char* table : {"mnuPopNodeRap", "mnuPopLinkRap"})
            b.Enable(table, shown && in.tableWindows);
    }
    return b.changes;
}

MenuChanges MenuState(const std::string& menu, const MenuStateInput& in) {
    // The popup names are tested here and again in PopupMenuState, so a new popup has to be added
    // in both. Names must match exactly, upper and lower case included.
    if (menu == "mnuPopupEdit" || menu == "NodePop" || menu == "LinkPop" || menu == "NodePopOut" ||
        menu == "LinkPopOut")
        return PopupMenuState(menu, in);
    if (menu == "mnuFile") return FileMenuState(in);
    if (menu == "mnuEdit") return EditMenuState(in);
    if (menu == "mnuView") return ViewMenuState(in);
    if (menu == "mnuCalc") return CalcMenuState(in);
    if (menu == "mnuInfo") return InfoMenuState(in);
    if (menu == "mnuGraph") return GraphMenuState(in);
    if (menu == "mnuReport") return ReportMenuState(in);
    if (menu == "mnuReliability") return ReliabilityMenuState(in);
    if (menu == "mnuTools") return ToolsMenuState(in);
    if (menu == "mnuWindow") return WindowMenuState(in);
    // An unknown name gives an empty list, and applying that changes nothing.
    return {};
}

}  // namespace pelmo
