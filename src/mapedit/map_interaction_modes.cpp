// The mode starters of the Edit menu and the toolbox, and what waits for the next click
// saying itself: its status text and the map's pointer.
#include "mapedit/control_rule_pick.h"
#include "mapedit/map_interaction.h"
#include "model/model_state.h"
#include "shell/shell_state.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Mode starters

void MapEditController::ArmMode(bool& mode, bool* twin, int32_t statusId) {
    if (!NetworkEditable()) return;
    // One thing waits for the next click: whatever waited before (the Select tool's polygon,
    // another mode, a pick) ends as Escape ends it, so that the click does what the status
    // line and the pointer now say.
    if (ArmedModeStatusId() != 0) EndAllModes(true);
    mode = true;
    if (twin) *twin = false;
    SetStatus(statusId, 1);
    view_.SetPointer(kPointerUpArrow);
}

void MapEditController::StartAddNode() {
    ArmMode(MapModes().AddNodeMode, &MapModes().AddLinkMode, 1257);
}

void MapEditController::StartAddLink() {
    ArmMode(MapModes().AddLinkMode, &MapModes().AddNodeMode, 1291);
}

void MapEditController::ChangeNode() {
    ArmMode(ChangeNodeMode, &ChangeLinkMode, 1315);
}

void MapEditController::ChangeLink() {
    ArmMode(ChangeLinkMode, &ChangeNodeMode, 1292);
}

void MapEditController::StartRemoveNode() {
    ArmMode(RemoveNodeMode, &RemoveLinkMode, 1269);
}

void MapEditController::StartRemoveLink() {
    ArmMode(RemoveLinkMode, &RemoveNodeMode, 1306);
}

void MapEditController::StartMoveNode() {
    ArmMode(MoveNodeMode, nullptr, 1268);
}

// ---------------------------------------------------------------------------------------
// What waits for the next click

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

}  // namespace pelmo
