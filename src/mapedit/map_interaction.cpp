// The map's interaction state and its reset, the handlers that other parts of the program
// register by name, and the dispatch of each press on the map to what waits for it.
#include "mapedit/map_interaction.h"

#include "calc/reliability_demand.h"
#include "map/map_state.h"
#include "mapedit/control_rule_pick.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

bool ChangeNodeMode = false, ChangeLinkMode = false, RemoveNodeMode = false, RemoveLinkMode = false;
bool ReliabilityPipePick = false, SectionSelectMode = false, PolygonDrawing = false,
     CoordinatePickMode = false;
int32_t AddedLinkIndex = 0;
double NewNodeX = 0, NewNodeY = 0;
float NearestNodeDistance = 0, NearestLinkDistance = 0;
MarkerRecord HighlightMarker;
bool ControlRuleNodePick = false, ControlRuleLinkPick = false;
int ControlRulePickTarget = -1;
std::function<void()> ControlRulePickDelivered;

MapInteraction& MapModes() {
    static MapInteraction modes;
    return modes;
}

void ResetMapInteraction() {
    MapModes() = MapInteraction();
    ChangeNodeMode = ChangeLinkMode = RemoveNodeMode = RemoveLinkMode = false;
    ReliabilityPipePick = SectionSelectMode = PolygonDrawing = CoordinatePickMode = false;
    ControlRuleNodePick = ControlRuleLinkPick = false;
    AddedLinkIndex = 0;
    NewNodeX = NewNodeY = 0;
    NearestNodeDistance = NearestLinkDistance = 0;
    SelectionDemandRows.ReDim(0, 0);
    SelectionDemandRowCount = 0;
    HighlightMarker = MarkerRecord();
    DigitizedPointCount = 0;
    DigitizedPoints.assign(1, MapPoint{});
    MoveNodeMode = SumDemandPick = ReliabilityDemandPick = DemandGraphPicked = false;
    RightClickFinish = ToolkitStep = GraphKind = TablePickMode = 0;
}

bool NetworkEditable() {
    return AppObject().Status == 1;
}

void EndMapModes(bool keepLocationSearch) {
    ResetMapInteraction();
    RemoveAreaInside = RemoveAreaOutside = false;
    SelectedNodes = KeyedCollection<std::string>();
    SelectedLinks = KeyedCollection<std::string>();
    RunMapHandler("UncheckToolkitItems");
    RunMapHandler("ReleaseSelectButton");
    if (!keepLocationSearch) RunMapHandler("EndLocationSearch");
}

MapEditHooks& MapEditHooksOf() {
    static MapEditHooks hooks;
    return hooks;
}

bool RunMapHandler(const std::string& name, const ClickArgs& args) {
    auto& handlers = MapEditHooksOf().handlers;
    auto it = handlers.find(name);
    if (it == handlers.end() || !it->second) return false;
    it->second(args);
    return true;
}

bool HasMapHandler(const std::string& name) {
    auto& handlers = MapEditHooksOf().handlers;
    auto it = handlers.find(name);
    return it != handlers.end() && it->second;
}

namespace {

// A mode that changes the network waits for a click.
bool AnyEditMode() {
    const MapInteraction& m = MapModes();
    return m.AddNodeMode || m.AddLinkMode || ChangeNodeMode || ChangeLinkMode || RemoveNodeMode ||
           RemoveLinkMode || MoveNodeMode || ToolkitStep != 0 || RemoveAreaInside || RemoveAreaOutside;
}

// The toolkit's click handler for its step; nullptr for none.
const char* ToolkitClickHandler(int32_t step) {
    switch (step) {
        case 1:
        case 3:
            return "MapClickToolkitPipe";
        case 2:
            return "MapClickToolkitStep2";
        case 4:
            return "MapClickToolkitStep4";
        case 5:
            return "MapClickToolkitStep5";
        case 6:
            return "MapClickToolkitStep6";
        case 7:
            return "MapClickSplitPipe";
        default:
            return nullptr;
    }
}

// The handler of the first armed left-button mode, in the order the press takes them;
// nullptr when none is armed. `flag` is set for the toolkit's quick mode.
const char* ArmedLeftHandler(int32_t shift, bool& flag) {
    const MapInteraction& m = MapModes();
    if (m.NodeInfoPick == 1) return "MapClickNodeInfo";
    if (m.LinkInfoPick == 1) return "MapClickLinkInfo";
    if (GraphKind == 8 && m.NodeSeriesPick != 1 && m.LinkSeriesPick != 1 && !DemandGraphPicked)
        return "MapClickDemandGraph";
    if (SectionSelectMode || ReliabilityPipePick) return "MapClickReliability";
    if (PolygonDrawing || ToolkitStep == 8) return "MapClickPolygonPoint";
    if (ReliabilityDemandPick) return "MapClickReliabilityDemand";
    if (SumDemandPick) return "MapClickSumDemand";
    if (TablePickMode == 3 || TablePickMode == 4) return "MapClickTable";
    if (m.NodeSeriesPick == 1 || m.LinkSeriesPick == 1 || m.CurvePick == 1) return "MapClickSeries";
    if (ChangeNodeMode) return "MapClickChangeNode";
    if (ChangeLinkMode) return "MapClickChangeLink";
    if (m.AddNodeMode) return "MapClickAddNode";
    if (m.AddLinkMode) return "MapClickAddLink";
    if (RemoveNodeMode) return "MapClickRemoveNode";
    if (RemoveLinkMode) return "MapClickRemoveLink";
    if (MoveNodeMode && !m.MoveNodePicked) return "MapClickNodeMove";
    if (MoveNodeMode) return "MapClickNodeDrop";
    if (ControlRuleNodePick) return "MapClickCtrlRuleNode";
    if (ControlRuleLinkPick) return "MapClickCtrlRuleLink";
    if (const char* toolkit = ToolkitClickHandler(ToolkitStep); toolkit && HasMapHandler(toolkit)) {
        // A toolkit step whose handler nobody registered claims no click: Ctrl-click
        // selection and the plain click go on as without it.
        flag = shift == kCtrlKey && ToolkitStep == 1;
        return toolkit;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Dispatch

void MapEditController::SetStatus(int32_t id, int32_t mode) {
    SetStatusText(Str(id), mode);
}

bool MapEditController::AnyPickField() const {
    const MapInteraction& m = MapModes();
    return m.NodeInfoPick == 1 || m.LinkInfoPick == 1 || m.NodeSeriesPick == 1 || m.LinkSeriesPick == 1 ||
           m.CurvePick == 1;
}

void MapEditController::Run(const std::string& name, float x, float y, int32_t shift, bool flag) {
    if (Trace) Trace(name);
    if (name == "MapClickAddNode") return MapClickAddNode(x, y);
    if (name == "MapClickAddLink") return MapClickAddLink(x, y);
    if (name == "MapClickChangeNode") return MapClickChangeNode(x, y);
    if (name == "MapClickChangeLink") return MapClickChangeLink(x, y);
    if (name == "MapClickCtrlRuleNode") return MapClickCtrlRuleNode(x, y);
    if (name == "MapClickCtrlRuleLink") return MapClickCtrlRuleLink(x, y);
    if (name == "MapClickToggleNode") return MapClickToggleNode(x, y);
    if (name == "MapClickToggleLink") return MapClickToggleLink(x, y);
    if (name == "StartPan") return StartPan(x, y);
    if (name == "MapClickDefault") return MapClickDefault();
    if (RunPick(name, x, y, flag)) return;
    RunMapHandler(name, ClickArgs{x, y, shift, flag});
}

bool MapEditController::AltPressPans() const {
    // As the press goes (Map_MouseDown): the zoom box, then the armed left-button modes.
    bool flag = false;
    return view_.View().zoomState != 1 && !ArmedLeftHandler(kAltKey, flag);
}

void MapEditController::Map_MouseDown(int32_t button, int32_t shift, float x, float y) {
    // A mode that changes the network never serves a click on results: it belonged to a
    // view that has gone.
    if (!NetworkEditable() && AnyEditMode()) EndAllModes(false);
    MapView& v = view_.View();
    // 1. A plain left click closes a node or link set first. The right button would end
    // what waits for the click instead (a mode armed before the set was made, by Ctrl+F for
    // one): the click closes only the set then and goes to what the status line says.
    if (button == kLeftButton && shift == 0 && (RightClickFinish == 2 || RightClickFinish == 3)) {
        bool quick = false;
        if ((ToolkitStep >= 1 && ToolkitStep <= 6) || ArmedLeftHandler(shift, quick) || v.zoomState == 1)
            CloseSetKeepingMode();
        else
            RightButton();
    }
    // 2. The right button.
    if (button == kRightButton && RightButtonDown(shift, x, y)) return;
    // 3. The zoom window takes the press that starts it.
    StartZoomWindow(button, shift, x, y);
    if (v.zoomState == 2) return;
    // 4. The information window follows the collection, or goes.
    if (button == kLeftButton && RightClickFinish > 0)
        Run("UpdateInfoSelection", x, y, shift);
    else
        RunMapHandler("CloseInfoWindow");
    // 5. The first armed left-button mode.
    if (button == kLeftButton) {
        bool flag = false;
        if (const char* handler = ArmedLeftHandler(shift, flag)) return Run(handler, x, y, shift, flag);
    }
    // 6. What no mode claimed.
    if (button == kLeftButton && shift == kAltKey) return Run("StartPan", x, y, shift);
    if (button == kLeftButton && shift == kCtrlKey) return Run("MapClickToggleNode", x, y, shift);
    if (button == kRightButton && shift == kCtrlKey) return Run("MapClickToggleLink", x, y, shift);
    if (button == kLeftButton && CoordinatePickMode) {
        CoordinatePickMode = false;
        view_.SetPointer(kPointerDefault);
        SearchX = x;
        SearchY = y;
        SetStatus(1440, 0);
        return Run("CoordinatePicked", x, y, shift);
    }
    Run("MapClickDefault", x, y, shift);
}

// The right button's press: true when the press ends there (the annotation dialog, the
// polygon closed, what ran finished, the element popup); Ctrl goes on to the link toggle.
bool MapEditController::RightButtonDown(int32_t shift, float x, float y) {
    const MapInteraction& m = MapModes();
    if (shift == kAltKey) {
        RightButton();
        if (Trace) Trace("AnnotationNodeLink");
        view_.AnnotationNodeLink();
        return true;
    }
    if (PolygonDrawing || ToolkitStep == 8) {
        Run("FinishPolygon", x, y, shift);
        return true;
    }
    if ((shift & kCtrlKey) == 0 && (AnyPickField() || view_.View().zoomState == 1 || ToolkitStep > 0 ||
                                    RightClickFinish > 0 || m.AddLinkMode || ReliabilityPipePick ||
                                    SectionSelectMode || ReliabilityDemandPick || SumDemandPick)) {
        RightButton();
        return true;
    }
    if (shift == 0) {
        RightButton();
        Run(AppObject().Status == 1 ? "ShowNodeLinkPopupInput" : "ShowNodeLinkPopupOutput", x, y, shift);
        return true;
    }
    if (shift != kCtrlKey) RightButton();
    return false;
}

void MapEditController::MapClickDefault() {
    HighlightNodeIndex = 0;
    HighlightLinkIndex = 0;
    HiliteNode();
    Hilitelink();
    if (GraphKind == 0) {
        SelectedNodes = KeyedCollection<std::string>();
        SelectedLinks = KeyedCollection<std::string>();
    }
    view_.SetPointer(kPointerDefault);
}

}  // namespace pelmo
