#include "mapedit/map_interaction.h"

#include <cmath>
#include <exception>

#include "calc/reliability_demand.h"
#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "map/hit_test.h"
#include "map/map_state.h"
#include "mapedit/control_rule_pick.h"
#include "mapedit/map_picks.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/ranges.h"
#include "model/run_errors.h"
#include "model/sections.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_area.h"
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

MapWindow PannedWindow(const MapWindow& shown, double x1, double y1, double x2, double y2) {
    return {x1 - x2 + shown.xmin, x1 - x2 + shown.xmax, y1 - y2 + shown.ymin, y1 - y2 + shown.ymax};
}

namespace {

// Seven significant digits as a plain number: a coordinate of eight digits or more keeps
// every whole digit instead of an exponent ("408123456", not "4.081235E+08").
std::string CoordinateNumber(float v) {
    std::string text = RegionalNumberText(v, 7);
    if (std::isfinite(v) && std::fabs(v) >= 1 && text.find('E') != std::string::npos)
        text = FormatDecimals(RegionalNumberText(v, 15), 0);
    return text;
}

}  // namespace

std::string CoordinateText(float x, float y) {
    return "X : " + CoordinateNumber(x) + "     Y : " + CoordinateNumber(y);
}

namespace {

bool ValidNode(int32_t node) {
    return node >= 1 && node <= NodeCount;
}

bool ValidLink(int32_t link) {
    return link >= 1 && link <= LinkCount;
}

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

// The name as the sets hold it.
std::string SetKey(const std::string& name) {
    return CleanString(name, false);
}

void AddToSet(KeyedCollection<std::string>& set, const std::string& key) {
    if (!InCollection(key, set)) set.Add(key, key);
}

// The first node of the link being added, looked up again by name when the network has
// changed since it was picked; 0 when it is no longer there.
int32_t LinkStartNodeNow(const MapInteraction& m) {
    if (ValidNode(m.LinkStartNode) && SetKey(NodeNames(m.LinkStartNode)) == m.LinkStartName)
        return m.LinkStartNode;
    const int32_t node = FindNodeIndex(m.LinkStartName);
    return ValidNode(node) ? node : 0;
}

// A link that is not made takes its first node out of the node set again (unless it was
// there before), as its marker has gone.
void DropLinkStart(MapInteraction& m) {
    if (m.LinkStartAdded && InCollection(m.LinkStartName, SelectedNodes))
        SelectedNodes.Remove(m.LinkStartName);
    m.LinkStartAdded = false;
}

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

OverlayFigure BoxFigure(const MapWindow& r) {
    OverlayFigure f;
    f.kind = OverlayFigure::Box;
    f.x1 = r.xmin;
    f.y1 = r.ymin;
    f.x2 = r.xmax;
    f.y2 = r.ymax;
    return f;
}

OverlayFigure LineFigure(const MapInteraction& m) {
    OverlayFigure f;
    f.kind = OverlayFigure::Line;
    f.x1 = m.RubberLineStartX;
    f.y1 = m.RubberLineStartY;
    f.x2 = m.RubberLineEndX;
    f.y2 = m.RubberLineEndY;
    return f;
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

void MapEditController::Map_MouseDown(int32_t button, int32_t shift, float x, float y) {
    // A mode that changes the network never serves a click on results: it belonged to a
    // view that has gone.
    if (!NetworkEditable() && AnyEditMode()) EndAllModes(false);
    MapInteraction& m = MapModes();
    MapView& v = view_.View();
    // 1. A plain left click closes a node or link set first. The right button would end a
    // waiting pipe toolkit instead; the click closes only the set then and goes to the tool.
    if (button == kLeftButton && shift == 0 && (RightClickFinish == 2 || RightClickFinish == 3)) {
        if (ToolkitStep >= 1 && ToolkitStep <= 6)
            CloseSetKeepingToolkit();
        else
            RightButton();
    }
    // 2. The right button.
    if (button == kRightButton) {
        if (shift == kAltKey) {
            RightButton();
            if (Trace) Trace("AnnotationNodeLink");
            view_.AnnotationNodeLink();
            return;
        }
        if (PolygonDrawing || ToolkitStep == 8) return Run("FinishPolygon", x, y, shift);
        if ((shift & kCtrlKey) == 0 &&
            (AnyPickField() || v.zoomState == 1 || ToolkitStep > 0 || RightClickFinish > 0 || m.AddLinkMode ||
             ReliabilityPipePick || SectionSelectMode || ReliabilityDemandPick || SumDemandPick)) {
            RightButton();
            return;
        }
        if (shift == 0) {
            RightButton();
            return Run(AppObject().Status == 1 ? "ShowNodeLinkPopupInput" : "ShowNodeLinkPopupOutput", x, y,
                       shift);
        }
        if (shift != kCtrlKey) RightButton();
    }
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
        const char* handler = nullptr;
        bool flag = false;
        if (m.NodeInfoPick == 1)
            handler = "MapClickNodeInfo";
        else if (m.LinkInfoPick == 1)
            handler = "MapClickLinkInfo";
        else if (GraphKind == 8 && m.NodeSeriesPick != 1 && m.LinkSeriesPick != 1 && !DemandGraphPicked)
            handler = "MapClickDemandGraph";
        else if (SectionSelectMode || ReliabilityPipePick)
            handler = "MapClickReliability";
        else if (PolygonDrawing || ToolkitStep == 8)
            handler = "MapClickPolygonPoint";
        else if (ReliabilityDemandPick)
            handler = "MapClickReliabilityDemand";
        else if (SumDemandPick)
            handler = "MapClickSumDemand";
        else if (TablePickMode == 3 || TablePickMode == 4)
            handler = "MapClickTable";
        else if (m.NodeSeriesPick == 1 || m.LinkSeriesPick == 1 || m.CurvePick == 1)
            handler = "MapClickSeries";
        else if (ChangeNodeMode)
            handler = "MapClickChangeNode";
        else if (ChangeLinkMode)
            handler = "MapClickChangeLink";
        else if (m.AddNodeMode)
            handler = "MapClickAddNode";
        else if (m.AddLinkMode)
            handler = "MapClickAddLink";
        else if (RemoveNodeMode)
            handler = "MapClickRemoveNode";
        else if (RemoveLinkMode)
            handler = "MapClickRemoveLink";
        else if (MoveNodeMode && !m.MoveNodePicked)
            handler = "MapClickNodeMove";
        else if (MoveNodeMode)
            handler = "MapClickNodeDrop";
        else if (ControlRuleNodePick)
            handler = "MapClickCtrlRuleNode";
        else if (ControlRuleLinkPick)
            handler = "MapClickCtrlRuleLink";
        else if (const char* toolkit = ToolkitClickHandler(ToolkitStep); toolkit && HasMapHandler(toolkit)) {
            // A toolkit step whose handler nobody registered claims no click: Ctrl-click
            // selection and the plain click go on as without it.
            handler = toolkit;
            flag = shift == kCtrlKey && ToolkitStep == 1;
        }
        if (handler) return Run(handler, x, y, shift, flag);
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

// ---------------------------------------------------------------------------------------
// Mode starters

void MapEditController::StartAddNode() {
    if (!NetworkEditable()) return;
    MapModes().AddNodeMode = true;
    MapModes().AddLinkMode = false;
    SetStatus(1257, 1);
    view_.SetPointer(kPointerUpArrow);
}

void MapEditController::StartAddLink() {
    if (!NetworkEditable()) return;
    MapModes().AddLinkMode = true;
    MapModes().AddNodeMode = false;
    SetStatus(1291, 1);
    view_.SetPointer(kPointerUpArrow);
}

void MapEditController::ChangeNode() {
    if (!NetworkEditable()) return;
    ChangeNodeMode = true;
    ChangeLinkMode = false;
    SetStatus(1315, 1);
    view_.SetPointer(kPointerUpArrow);
}

void MapEditController::ChangeLink() {
    if (!NetworkEditable()) return;
    ChangeLinkMode = true;
    ChangeNodeMode = false;
    SetStatus(1292, 1);
    view_.SetPointer(kPointerUpArrow);
}

void MapEditController::StartRemoveNode() {
    if (!NetworkEditable()) return;
    RemoveNodeMode = true;
    RemoveLinkMode = false;
    SetStatus(1269, 1);
    view_.SetPointer(kPointerUpArrow);
}

void MapEditController::StartRemoveLink() {
    if (!NetworkEditable()) return;
    RemoveLinkMode = true;
    RemoveNodeMode = false;
    SetStatus(1306, 1);
    view_.SetPointer(kPointerUpArrow);
}

void MapEditController::StartMoveNode() {
    if (!NetworkEditable()) return;
    MoveNodeMode = true;
    SetStatus(1268, 1);
    view_.SetPointer(kPointerUpArrow);
}

// ---------------------------------------------------------------------------------------
// The right button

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
            Run("DemandForm", 0, 0, 0);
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
        Run("UncheckToolkitItems", 0, 0, 0);
        ResetSelectedLinks();
        ToolkitStep = 0;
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
        if (MapPicks().setChecked)
            for (const char* item : {"mnuReliabilitySetSection", "mnuReliabilityCloseSection"})
                MapPicks().setChecked(item, false);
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

int32_t MapEditController::ArmedModeStatusId() const {
    const MapInteraction& m = MapModes();
    // The box comes first: the next press starts it, whatever waits behind it.
    if (RemoveAreaInside || RemoveAreaOutside) return RemoveAreaInside ? 2776 : 2777;
    const int32_t zoom = view_.View().zoomState;
    if (zoom == 1) return 1283;
    if (zoom == 2) return 1310;
    // Then in the order the press takes them (Map_MouseDown).
    if (m.NodeInfoPick == 1) return 1271;
    if (m.LinkInfoPick == 1) return 1307;
    if (GraphKind == 8 && m.NodeSeriesPick != 1 && m.LinkSeriesPick != 1 && !DemandGraphPicked) return 1285;
    if (SectionSelectMode) return 973;
    if (ReliabilityPipePick) return 1285;
    if (PolygonDrawing) return 1953;
    if (ToolkitStep == 8) return 2775;
    if (SumDemandPick || ReliabilityDemandPick) return 1286;
    if (TablePickMode == 3) return 2768;
    if (TablePickMode == 4) return 2769;
    if (m.NodeSeriesPick == 1) return 1273;
    if (m.LinkSeriesPick == 1) return 1309;
    if (m.CurvePick == 1) return 1274;
    if (ChangeNodeMode) return 1315;
    if (ChangeLinkMode) return 1292;
    if (m.AddNodeMode) return 1257;
    if (m.AddLinkMode) return m.LinkStartPicked ? 1312 : 1291;
    if (RemoveNodeMode) return 1269;
    if (RemoveLinkMode) return 1306;
    if (MoveNodeMode) return m.MoveNodePicked ? 1246 : 1268;
    if (ControlRuleNodePick) return 2783;
    if (ControlRuleLinkPick) return 2784;
    switch (ToolkitStep) {
        case 1:
        case 3:
        case 5:
        case 7:
            return 1292;
        case 2:
        case 4:
        case 6:
            return 1483;
        default:
            break;
    }
    if (CoordinatePickMode) return 2790;
    // Quick view: each click shows its element in the information overview.
    if (RightClickFinish == 1) return 2782;
    return 0;
}

int32_t MapEditController::ArmedPointer() const {
    const int32_t zoom = view_.View().zoomState;
    if (zoom != 0) return kPointerSizeAll;
    if (ArmedModeStatusId() == 0 || RightClickFinish == 1) return kPointerDefault;
    return CoordinatePickMode ? kPointerCross : kPointerUpArrow;
}

void MapEditController::ShowReadyOrArmedMode() {
    const int32_t id = ArmedModeStatusId();
    if (id == 0) {
        SetStatus(1440, 0);
        return;
    }
    SetStatus(id, 1);
}

// ---------------------------------------------------------------------------------------
// Hit tests

namespace {

int32_t Resolve(NearestResult r, bool askChoice, bool node, float& distance,
                std::vector<std::string>& choices) {
    choices = r.choices;
    if (!askChoice || r.choices.size() < 2) {
        distance = float(r.distance);
        return r.index;
    }
    const MapEditHooks& hooks = MapEditHooksOf();
    const std::string chosen = hooks.chooseElement ? hooks.chooseElement(r.choices, node ? 1900 : 1902) : "";
    if (chosen.empty()) return 0;
    return node ? FindNodeIndex(chosen) : FindLinkIndex(chosen);
}

}  // namespace

int32_t MapEditController::FindNearestNode(float x, float y, bool askChoice) {
    MapInteraction& m = MapModes();
    m.LinkChoices.clear();
    return Resolve(NearestNode(view_.View(), x, y), askChoice, true, NearestNodeDistance, m.NodeChoices);
}

int32_t MapEditController::FindNearestLink(float x, float y, int32_t excludedLink, bool askChoice) {
    MapInteraction& m = MapModes();
    m.NodeChoices.clear();
    return Resolve(NearestLink(view_.View(), x, y, excludedLink), askChoice, false, NearestLinkDistance,
                   m.LinkChoices);
}

int32_t MapEditController::FindNearestLinkMidpoint(float x, float y, bool askChoice) {
    MapInteraction& m = MapModes();
    m.NodeChoices.clear();
    return Resolve(NearestLinkMidpoint(view_.View(), x, y), askChoice, false, NearestLinkDistance,
                   m.LinkChoices);
}

// ---------------------------------------------------------------------------------------
// Markers and selection sets

namespace {

OverlayFigure MarkerFigure(double x, double y, int32_t radius) {
    OverlayFigure f;
    f.x1 = float(x);
    f.y1 = float(y);
    if (HighlightStyle == 1) {
        f.kind = OverlayFigure::MarkerSquare;
        f.size = 8;
    } else {
        f.kind = OverlayFigure::MarkerCircle;
        f.size = radius;
    }
    return f;
}

// The link's end points, false when an end is not a node.
bool LinkCoords(int32_t link, double& x1, double& y1, double& x2, double& y2) {
    if (!ValidLink(link) || !ValidNode(LinkNode1(link)) || !ValidNode(LinkNode2(link))) return false;
    x1 = NodeX(LinkNode1(link));
    y1 = NodeY(LinkNode1(link));
    x2 = NodeX(LinkNode2(link));
    y2 = NodeY(LinkNode2(link));
    return true;
}

}  // namespace

void MapEditController::DrawHighlightMarker(bool shown) {
    overlay_.Invert(MarkerFigure(HighlightMarker.X, HighlightMarker.Y, view_.NodeSymbolRadius()));
    view_.Refresh();
    HighlightMarker.Shown = shown;
}

void MapEditController::PlaceHighlightMarker(int32_t index, int32_t kind) {
    double x1, y1, x2, y2;
    if (kind == 1) {
        if (!ValidNode(index)) return;
        HighlightMarker.X = NodeX(index);
        HighlightMarker.Y = NodeY(index);
    } else {
        if (!LinkCoords(index, x1, y1, x2, y2)) return;
        // The marker of a partly visible link stands in the middle of its visible part.
        double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
        const bool visible = CheckLineLocation(view_.View().view, cx1, cy1, cx2, cy2);
        const OverlayFigure clipped =
            MarkerFigure(float((cx1 + cx2) / 2), float((cy1 + cy2) / 2), view_.NodeSymbolRadius());
        if (visible && overlay_.Shows(clipped)) {
            HighlightMarker.X = clipped.x1;
            HighlightMarker.Y = clipped.y1;
        } else {
            HighlightMarker.X = float((x1 + x2) / 2);
            HighlightMarker.Y = float((y1 + y2) / 2);
        }
    }
    // Only a marker on the screen is inverted away: one that was never drawn (element out
    // of view, no quantity shown) must not appear now.
    EraseHighlightMarker();
}

void MapEditController::EraseHighlightMarker() {
    // A marker that a second inversion took away already (a set member toggled off) is
    // not inverted again: that would draw it back where nothing is highlighted.
    if (overlay_.Shows(MarkerFigure(HighlightMarker.X, HighlightMarker.Y, view_.NodeSymbolRadius())))
        DrawHighlightMarker(false);
    else
        HighlightMarker.Shown = false;
}

void MapEditController::HiliteNode() {
    if (NodeMapParameter == 0) return;
    if (HighlightMarker.Shown &&
        !(RightClickFinish == 2 || SumDemandPick || ReliabilityDemandPick || GraphKind == 3))
        EraseHighlightMarker();
    if (HighlightNodeIndex > 0 && ValidNode(HighlightNodeIndex)) {
        HighlightMarker.X = NodeX(HighlightNodeIndex);
        HighlightMarker.Y = NodeY(HighlightNodeIndex);
        if (!IsPointOutsideView(view_.View().view, HighlightMarker.X, HighlightMarker.Y))
            DrawHighlightMarker(true);
    }
}

void MapEditController::Hilitelink() {
    if (LinkMapParameter == 0) return;
    if (HighlightMarker.Shown && !(RightClickFinish == 3 || MapModes().LinkSeriesPick == 1 || GraphKind == 4))
        EraseHighlightMarker();
    double x1, y1, x2, y2;
    if (HighlightLinkIndex > 0 && LinkCoords(HighlightLinkIndex, x1, y1, x2, y2)) {
        if (CheckLineLocation(view_.View().view, x1, y1, x2, y2) &&
            LinkMapLengths.InRange(HighlightLinkIndex) && LinkMapLengths(HighlightLinkIndex) > 0) {
            HighlightMarker.X = float((x1 + x2) / 2);
            HighlightMarker.Y = float((y1 + y2) / 2);
            DrawHighlightMarker(true);
        }
    }
}

void MapEditController::RestoreHighlights() {
    if (!SelectedNodes.Empty()) {
        HighlightMarker.Shown = false;
        for (int32_t i = 1; i <= SelectedNodes.Count(); ++i) {
            CurrentNodeIndex = FindNodeIndex(SelectedNodes.Item(i));
            HighlightNodeIndex = CurrentNodeIndex;
            HiliteNode();
        }
    }
    if (!SelectedLinks.Empty()) {
        for (int32_t i = 1; i <= SelectedLinks.Count(); ++i) {
            CurrentLinkIndex = FindLinkIndex(SelectedLinks.Item(i));
            HighlightLinkIndex = CurrentLinkIndex;
            Hilitelink();
        }
    }
}

void MapEditController::ResetSelectedNodes() {
    for (int32_t i = 1; i <= SelectedNodes.Count(); ++i) {
        CurrentNodeIndex = FindNodeIndex(SelectedNodes.Item(i));
        PlaceHighlightMarker(CurrentNodeIndex, 1);
        HighlightNodeIndex = 0;
    }
    SelectedNodes = KeyedCollection<std::string>();
}

void MapEditController::ResetSelectedLinks() {
    for (int32_t i = 1; i <= SelectedLinks.Count(); ++i) {
        CurrentLinkIndex = FindLinkIndex(SelectedLinks.Item(i));
        HighlightLinkIndex = 0;
        PlaceHighlightMarker(CurrentLinkIndex, 2);
    }
    SelectedLinks = KeyedCollection<std::string>();
}

void MapEditController::ResetPolygon() {
    if (DigitizedPointCount > 0) RemovePolygon();
    ResetSelectedNodes();
    ResetSelectedLinks();
    RightClickFinish = 0;
}

void MapEditController::MapClickToggleNode(float x, float y) {
    if (RightClickFinish >= 1 && RightClickFinish != 2) ResetPolygon();
    RightClickFinish = 2;
    const int32_t node = FindNearestNode(x, y, true);
    HighlightNodeIndex = CurrentNodeIndex = node;
    if (!ValidNode(node)) return;
    const std::string key = SetKey(NodeNames(node));
    if (!InCollection(key, SelectedNodes))
        SelectedNodes.Add(key, key);
    else
        SelectedNodes.Remove(key);
    HiliteNode();
}

void MapEditController::MapClickToggleLink(float x, float y) {
    if (RightClickFinish >= 1 && RightClickFinish != 3) ResetPolygon();
    RightClickFinish = 3;
    const int32_t link = FindNearestLink(x, y, 0, true);
    HighlightLinkIndex = CurrentLinkIndex = link;
    if (!ValidLink(link)) return;
    const std::string key = SetKey(LinkNames(link));
    if (!InCollection(key, SelectedLinks))
        SelectedLinks.Add(key, key);
    else
        SelectedLinks.Remove(key);
    Hilitelink();
}

// ---------------------------------------------------------------------------------------
// Adding and changing

void MapEditController::MapClickAddNode(float x, float y) {
    NewNodeX = x;
    NewNodeY = y;
    int32_t color = SchemeMarkerColors.InRange(0) ? SchemeMarkerColors(0) : 0;
    if (MapColorScheme == 2)
        color = view_.BackColor();
    else if (MapColorScheme == 3 && SchemeMarkerColors.InRange(3))
        color = SchemeMarkerColors(3);
    OverlayFigure marker;
    marker.kind = OverlayFigure::ClickMarker;
    marker.x1 = x;
    marker.y1 = y;
    marker.size = view_.NodeSymbolRadius();
    marker.color = color;
    overlay_.Invert(marker);
    view_.Refresh();
    NodeInfoMask = 1;
    DialogCancelled = true;
    if (MapEditHooksOf().nodeForm) MapEditHooksOf().nodeForm();
    if (DialogCancelled) {
        overlay_.Invert(marker);
        view_.Refresh();
    } else {
        if (ValidNode(CurrentNodeIndex)) {
            NodeInfoFlags(CurrentNodeIndex) = 0;
            NodeInfoFlags(CurrentNodeIndex) |= NodeInfoMask;
            view_.DrawAddedNode(CurrentNodeIndex, NodeInfoMask);
        }
        view_.BlitMapImage();
        UpdateLinkExtents(x, y);
    }
    MapModes().AddNodeMode = false;
    SetStatus(1440, 0);
}

void MapEditController::MapClickAddLink(float x, float y) {
    MapInteraction& m = MapModes();
    // A link drawn by an earlier add is not this click's.
    AddedLinkIndex = 0;
    if (!m.LinkStartPicked) {
        SetStatus(1311, 1);
        HighlightNodeIndex = 0;
        HighlightNodeIndex = FindNearestNode(x, y, true);
        if (!ValidNode(HighlightNodeIndex)) return AddLinkCompletion();
        const int32_t node = HighlightNodeIndex;
        CurrentNodeIndex = node;
        CurrentLinkIndex = 0;
        m.RubberLineStartX = NodeX(node);
        m.RubberLineStartY = NodeY(node);
        m.RubberLineEndX = x;
        m.RubberLineEndY = y;
        HiliteNode();
        m.LinkStartNode = node;
        m.LinkStartName = SetKey(NodeNames(node));
        m.LinkStartAdded = !InCollection(m.LinkStartName, SelectedNodes);
        AddToSet(SelectedNodes, m.LinkStartName);
        // Shown from the start, so that the first move inverts it away.
        DrawRubberBandLine();
        SetStatus(1312, 1);
        m.LinkStartPicked = true;
        view_.SetPointer(kPointerUpArrow);
        return;
    }
    const int32_t first = LinkStartNodeNow(m);
    if (!ValidNode(first)) {
        // The first node is gone: no link can start there.
        m.LinkStartPicked = false;
        DropLinkStart(m);
        return AddLinkCompletion();
    }
    ++LinkCount;
    ResizeLinkArrays(LinkCount);
    const int32_t slot = LinkCount;
    LinkNode1Names(slot) = NodeNames(first);
    LinkNode1(slot) = first;
    HighlightNodeIndex = 0;
    HighlightNodeIndex = FindNearestNode(x, y, true);
    if (!ValidNode(HighlightNodeIndex)) {
        --LinkCount;
        ResizeLinkArrays(LinkCount);
        m.LinkStartPicked = false;
        DropLinkStart(m);
        return AddLinkCompletion();
    }
    const int32_t second = HighlightNodeIndex;
    view_.SetPointer(kPointerDefault);
    CurrentNodeIndex = second;
    HiliteNode();
    AddToSet(SelectedNodes, SetKey(NodeNames(second)));
    m.LinkStartPicked = false;
    LinkNode2Names(slot) = NodeNames(second);
    LinkNode2(slot) = second;
    const float dx = float(NodeX(second) - NodeX(first));
    const float dy = float(NodeY(second) - NodeY(first));
    LinkMapLengths(slot) = float(0.5 * std::sqrt(double(dx) * dx + double(dy) * dy));
    SetStatus(1313, 1);
    DialogCancelled = true;
    if (MapEditHooksOf().addLinkForm) {
        MapEditHooksOf().addLinkForm();
    } else {
        // Without the dialog the slot goes back, as its Cancel gives it back.
        --LinkCount;
        ResizeLinkArrays(LinkCount);
    }
    ResetPolygon();
    AddLinkCompletion();
}

void MapEditController::AddLinkCompletion() {
    if (FullRedrawNeeded && AddedLinkIndex >= 1 && AddedLinkIndex <= LinkCount) {
        view_.DrawAddedLink(AddedLinkIndex);
        view_.BlitMapImage();
    } else {
        FullRedrawNeeded = true;
        view_.DrawMap();
    }
    MapModes().AddLinkMode = false;
    SetStatus(1440, 0);  // the tool has ended
}

void MapEditController::MapClickChangeNode(float x, float y) {
    HighlightNodeIndex = 0;
    HighlightNodeIndex = FindNearestNode(x, y, true);
    if (HighlightNodeIndex < 1) return;
    view_.SetPointer(kPointerHourglass);
    CurrentLinkIndex = 0;
    CurrentNodeIndex = HighlightNodeIndex;
    HiliteNode();
    DialogCancelled = true;
    if (MapEditHooksOf().nodeForm) MapEditHooksOf().nodeForm();
    ChangeNodeMode = false;
    FullRedrawNeeded = true;
    view_.DrawMap();
    SetStatus(1440, 0);
}

void MapEditController::MapClickChangeLink(float x, float y) {
    HighlightLinkIndex = 0;
    HighlightLinkIndex = FindNearestLink(x, y, 0, true);
    if (HighlightLinkIndex < 1) return;
    CurrentLinkIndex = HighlightLinkIndex;
    DialogCancelled = true;
    if (MapEditHooksOf().linkForm) MapEditHooksOf().linkForm();
    ChangeLinkMode = false;
    FullRedrawNeeded = true;
    view_.DrawMap();
    SetStatus(1440, 0);
}

void MapEditController::MapClickCtrlRuleNode(float x, float y) {
    HighlightNodeIndex = 0;
    const int32_t node = FindNearestNode(x, y, true);
    HighlightNodeIndex = CurrentNodeIndex = node;
    HiliteNode();
    if (ControlRulePickDelivered) ControlRulePickDelivered();
}

void MapEditController::MapClickCtrlRuleLink(float x, float y) {
    HighlightLinkIndex = 0;
    const int32_t link = FindNearestLinkMidpoint(x, y, true);
    HighlightLinkIndex = CurrentLinkIndex = link;
    Hilitelink();
    if (ControlRulePickDelivered) ControlRulePickDelivered();
}

// ---------------------------------------------------------------------------------------
// Gestures

void MapEditController::StartZoomWindow(int32_t button, int32_t shift, float x, float y) {
    MapView& v = view_.View();
    MapInteraction& m = MapModes();
    if (button == kLeftButton && shift == kShiftKey && v.zoomState == 0) {
        v.zoomState = 1;
        m.ZoomGesture = true;
        view_.SetPointer(kPointerSizeAll);
    }
    if (v.zoomState != 1) return;
    v.zoomState = 2;
    v.zoomRectangle = {x, x, y, y};
    // An area removal keeps saying itself; a pick's prompt stays while the box zooms.
    if (RemoveAreaInside || RemoveAreaOutside)
        ShowReadyOrArmedMode();
    else if (!(AnyPickField() || SumDemandPick || ReliabilityDemandPick || RightClickFinish >= 1))
        SetStatus(1310, 0);
    // The box is on the screen from its first corner, so every move inverts it away.
    DrawRubberBandBox();
}

void MapEditController::StartPan(float x, float y) {
    MapInteraction& m = MapModes();
    m.PanStartX = x;
    m.PanStartY = y;
    m.PanActive = true;
    view_.SetPointer(kPointerClosedHand);
}

void MapEditController::DrawRubberBandBox() {
    overlay_.Invert(BoxFigure(view_.View().zoomRectangle));
    view_.Refresh();
}

void MapEditController::DrawRubberBandLine() {
    overlay_.Invert(LineFigure(MapModes()));
    view_.Refresh();
}

void MapEditController::Map_MouseMove(int32_t, int32_t, float x, float y) {
    try {
        view_.ShowCoordinates(CoordinateText(x, y));
    } catch (const std::exception&) {
    }
    MapView& v = view_.View();
    MapInteraction& m = MapModes();
    if (v.zoomState == 2) {
        static const char* const kHints[] = {"Cancel zoom", "Zoom in...", "Zoom all...", "Zoom out..."};
        const int32_t direction =
            m.ZoomGesture ? ZoomGesture(v.zoomRectangle.xmin, v.zoomRectangle.ymin, x, y) : 1;
        // The box of an area removal zooms nowhere.
        if (!RemoveAreaInside && !RemoveAreaOutside) SetStatusText(kHints[direction], 1);
        // Erase the box where it is shown, then draw it at the new corner.
        if (overlay_.Shows(BoxFigure(v.zoomRectangle))) DrawRubberBandBox();
        v.zoomRectangle.xmax = x;
        v.zoomRectangle.ymax = y;
        DrawRubberBandBox();
    } else if (m.AddLinkMode && m.LinkStartPicked) {
        if (overlay_.Shows(LineFigure(m))) DrawRubberBandLine();
        m.RubberLineEndX = x;
        m.RubberLineEndY = y;
        DrawRubberBandLine();
    }
}

void MapEditController::Map_MouseUp(int32_t, int32_t, float x, float y) {
    MapView& v = view_.View();
    MapInteraction& m = MapModes();
    if (v.zoomState == 2) {
        if (overlay_.Shows(BoxFigure(v.zoomRectangle))) DrawRubberBandBox();
        v.zoomRectangle.xmax = x;
        v.zoomRectangle.ymax = y;
        v.zoomState = 0;
        const bool gesture = m.ZoomGesture;
        m.ZoomGesture = false;
        const MapWindow r = v.zoomRectangle;
        if (RemoveAreaInside || RemoveAreaOutside) {
            bool removed = false;
            try {
                removed = mnuRemoveAreaIn2(r.xmin, r.xmax, r.ymin, r.ymax, true);
            } catch (const AreaRemovalError& e) {
                MsgBox(e.what(), vbExclamation, AppObject().Name);  // the network is left as it was
            }
            m.MoveNodePicked = false;
            if (removed) {
                UpdateNodeExtents();
                FullRedrawNeeded = true;  // the network changed
                view_.DrawMap();
            }
        } else if (gesture) {
            switch (ZoomGesture(r.xmin, r.ymin, r.xmax, r.ymax)) {
                case 1:
                    view_.ZoomToWindow(r.xmin, r.ymin, r.xmax, r.ymax);
                    break;
                case 2:
                    view_.ZoomAll();
                    break;
                case 3:
                    view_.ZoomOut();
                    break;
                default:
                    break;
            }
        } else {
            view_.ZoomToWindow(r.xmin, r.ymin, r.xmax, r.ymax);
        }
        // What still waits says itself again, after the hints of the box and the redraw.
        view_.SetPointer(ArmedPointer());
        ShowReadyOrArmedMode();
    }
    if (m.PanActive) {
        RightClickFinish = 0;
        SelectedLinks = KeyedCollection<std::string>();
        m.PanEndX = x;
        m.PanEndY = y;
        view_.PanTo(PannedWindow(v.view, m.PanStartX, m.PanStartY, m.PanEndX, m.PanEndY));
        view_.SetPointer(kPointerDefault);
        m.PanActive = false;
    }
}

void MapEditController::Map_LostFocus() {
    MapView& v = view_.View();
    MapInteraction& m = MapModes();
    const bool box = v.zoomState > 0;
    if (v.zoomState == 2 && overlay_.Shows(BoxFigure(v.zoomRectangle))) DrawRubberBandBox();
    if (m.AddLinkMode && m.LinkStartPicked && overlay_.Shows(LineFigure(m))) DrawRubberBandLine();
    v.zoomState = 0;
    m.ZoomGesture = false;
    if (box) {
        // The box goes, and an area removal with it: a later zoom box must not remove.
        RemoveAreaInside = RemoveAreaOutside = false;
        ShowReadyOrArmedMode();
    }
    view_.SetPointer(ArmedPointer());
}

}  // namespace pelmo
