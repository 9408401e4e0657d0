// Ending what runs on the map: the right button, which finishes or cancels the running
// activity (handing a demand or chart pick on to its window), and the end of every mode at
// once (Escape, a change of the map's view).
#include <cmath>
#include <exception>

#include "calc/reliability_demand.h"
#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "map/map_state.h"
#include "mapedit/control_rule_pick.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_interaction_shared.h"
#include "mapedit/map_picks.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/run_errors.h"
#include "platform/ui_port.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// A row of the total-demand window: the whole name (names have up to 16 characters) in a
// field of 16, a blank, and the value "0.00" right in 15; no value for one that could not be
// read (NaN).
std::string DemandRow(const std::string& name, float value) {
    std::string left = name;
    if (left.size() < 16) left.resize(16, ' ');
    left += ' ';
    std::string number = std::isnan(value) ? std::string() : FormatDecimals(RegionalNumberText(value, 7), 2);
    if (number.size() > 15)
        number.resize(15);
    else
        number.insert(0, 15 - number.size(), ' ');
    return left + number;
}

// The rows of the total-demand window: each selected node's calculated consumption at the
// step. False when the results' file has changed since it was read (told): no window then.
bool CollectSelectedDemands() {
    VArray<float> values(1, 14);
    int32_t failure = 0;  // the first read that failed, told once as the tables tell it
    for (int32_t i = 1; i <= SelectedNodes.Count(); ++i) {
        const std::string name = SelectedNodes.Item(i);
        const int32_t node = FindNodeIndex(name);
        float value = 0;
        try {
            if (ValidNode(node)) {
                ReadNodeStepResults(node, CurrentStep, values);
                value = values(7);
            }
        } catch (const ResultsFileChanged& e) {
            // Told as the other views tell it; nothing of another file is summed: no table.
            TellResultsFileChanged(e.what(), true);
            SelectionDemandRowCount = 0;
            SelectionDemandRows.ReDim(0, 0);
            return false;
        } catch (const std::exception& e) {
            // A value that could not be read is shown as none, not as 0.
            value = std::nanf("");
            if (!failure) failure = ErrorNumberOf(e);
        }
        ++SelectionDemandRowCount;
        SelectionDemandRows.ReDimPreserve(0, SelectionDemandRowCount);
        SelectionDemandRows(SelectionDemandRowCount) = DemandRow(CleanString(name, false), value);
    }
    if (failure) {
        const std::string path = ResultsFilePath();
        ShowErrorMessage(failure, vbExclamation, path, ErrorDescription(failure) + ": " + path);
    }
    return true;
}

}  // namespace

void MapEditController::RightButton() {
    if (Trace) Trace("RightButton");
    FullRedrawNeeded = true;
    MapInteraction& m = MapModes();
    MapView& v = view_.View();
    if (v.zoomState == 1) {
        v.zoomState = 0;
        m.ZoomGesture = false;
        RemoveAreaInside = RemoveAreaOutside = false;
    } else if (SumDemandPick || ReliabilityDemandPick) {
        SelectionDemandRowCount = 0;
        SelectionDemandRows.ReDim(0, 0);
        if (SumDemandPick) {
            if (CollectSelectedDemands()) Run("DemandForm", 0, 0, 0);
            SumDemandPick = false;
        } else {
            Run("DemandLZform", 0, 0, 0);
            ReliabilityDemandPick = false;
        }
        ResetSelectedNodes();
        return;  // pointer and status stay
    } else if (m.NodeSeriesPick == 1) {
        Run("OpenChartWindow", 0, 0, 0);
        m.NodeSeriesPick = 0;
        ResetSelectedNodes();
    } else if (m.LinkSeriesPick == 1) {
        Run("OpenChartWindow", 0, 0, 0);
        m.LinkSeriesPick = 0;
        ResetSelectedLinks();
    } else if (m.CurvePick == 1) {
        m.CurvePick = 0;
    } else if (m.NodeInfoPick == 1 || m.LinkInfoPick == 1) {
        if (m.NodeInfoPick == 1) Run("CloseMapOptions3", 0, 0, 0);
        if (m.LinkInfoPick == 1) Run("CloseMapOptions4", 0, 0, 0);
        m.NodeInfoPick = m.LinkInfoPick = 0;
    } else if (ChangeNodeMode) {
        ChangeNodeMode = false;
    } else if (ChangeLinkMode) {
        ChangeLinkMode = false;
    } else if (m.AddNodeMode) {
        m.AddNodeMode = false;
    } else if (m.AddLinkMode) {
        if (m.LinkStartPicked) {
            HighlightNodeIndex = 0;
            if (overlay_.Shows(LineFigure(m))) DrawRubberBandLine();
            HiliteNode();
            DropLinkStart(m);
        }
        m.AddLinkMode = m.LinkStartPicked = false;
    } else if (RemoveNodeMode) {
        RemoveNodeMode = false;
    } else if (RemoveLinkMode) {
        RemoveLinkMode = false;
    } else if (MoveNodeMode) {
        MoveNodeMode = false;
        m.MoveNodePicked = false;
    } else if (ToolkitStep >= 1 && ToolkitStep <= 6) {
        ResetSelectedLinks();
        ToolkitStep = 0;
        Run("UncheckToolkitItems", 0, 0, 0);
    } else if (SectionSelectMode) {
        SectionSelectMode = false;
        Run("RLSelectSection", 0, 0, 0, false);
    } else {
        RightClickFinish = 0;
        ResetSelectedNodes();
        ResetSelectedLinks();
    }
    view_.SetPointer(kPointerDefault);
    SetStatus(1440, 0);
}

void MapEditController::EndAllModes(bool giveBack) {
    MapInteraction& m = MapModes();
    // Windows hidden while they wait for a pick, and what stands on the map for a mode.
    const bool rulePick = ControlRuleNodePick || ControlRuleLinkPick;
    const bool coordinatePick = CoordinatePickMode;
    const bool pipePick = ReliabilityPipePick;
    const bool polyline = ToolkitStep == 8;
    const bool referenceDrawn = ToolkitStep == 2 || ToolkitStep == 4 || ToolkitStep == 6;
    const bool sectionsShown = SectionSelectMode;
    if (m.NodeInfoPick == 1) Run("CloseMapOptions3", 0, 0, 0);
    if (m.LinkInfoPick == 1) Run("CloseMapOptions4", 0, 0, 0);
    // Escape gives the location search its dialog back (below); a new view ends it.
    EndMapModes(giveBack);
    view_.View().zoomState = 0;
    if (giveBack) {
        // The markers, the rubber line, the box and the polygon go; the toolkit's blue
        // reference pipe and the sections are in the image itself.
        if (sectionsShown) {
            Run("RLSelectSection", 0, 0, 0, true);
        } else if (referenceDrawn) {
            FullRedrawNeeded = true;
            view_.DrawMap();
        } else {
            view_.BlitMapImage();
        }
    } else {
        overlay_.Clear();
        // The sections shown belong to the view that goes.
        SectionSelected = false;
        SelectedSectionName.clear();
        if (MapPicks().renewMenus) MapPicks().renewMenus();
    }
    view_.SetPointer(kPointerDefault);
    SetStatus(1440, 0);
    if (!giveBack) return;
    // Last, as each of these windows may be modal: the state is at rest by then.
    if (rulePick && ControlRulePickDelivered) ControlRulePickDelivered();
    if (coordinatePick) RunMapHandler("CoordinatePicked");
    if (pipePick) {
        // Shown from its command while a pick waits, the failure list ends the pick itself.
        ReliabilityPipePick = true;
        RunCommand("mnuReliabilitySelect");
        ReliabilityPipePick = false;
    }
    if (polyline) RunMapHandler("ShowContourForm");
}

}  // namespace pelmo
