// Adding and changing nodes and links on the map: the click marker and the node editor, the
// two clicks of a new link with its rubber line, the editors of a clicked element, and the
// control-rule editor's picks.
#include <cmath>

#include "map/map_state.h"
#include "mapedit/control_rule_pick.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_interaction_shared.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/ranges.h"
#include "model/sections.h"

namespace pelmo {

namespace {

// The first node of the link being added, looked up again by name when the network has
// changed since it was picked; 0 when it is no longer there.
int32_t LinkStartNodeNow(const MapInteraction& m) {
    if (ValidNode(m.LinkStartNode) && SetKey(NodeNames(m.LinkStartNode)) == m.LinkStartName)
        return m.LinkStartNode;
    const int32_t node = FindNodeIndex(m.LinkStartName);
    return ValidNode(node) ? node : 0;
}

}  // namespace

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

}  // namespace pelmo
