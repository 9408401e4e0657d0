// Which element a click on the map means (the nearest in the displayed window, ties offered
// as a choice), the highlight markers, and the node and link sets that Ctrl-clicks toggle.
#include "map/hit_test.h"
#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_interaction_shared.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/sections.h"
#include "shell/shell_state.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Hit tests

namespace {

// Turns a search result into one element index. The tied names go to choices even when nothing is
// asked. With askChoice and two or more ties, the hook's answer is looked up by name; a missing
// hook or an empty answer gives 0, which callers treat as no element. The popups search first
// without asking, to compare distances, and ask only afterwards.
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

// Empties the link list, so that after a search only the list of the kind last searched can hold
// names.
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

// Writes the same NearestLinkDistance as FindNearestLink, so a caller comparing it with
// NearestNodeDistance must do so before another link search.
int32_t MapEditController::FindNearestLinkMidpoint(float x, float y, bool askChoice) {
    MapInteraction& m = MapModes();
    m.NodeChoices.clear();
    return Resolve(NearestLinkMidpoint(view_.View(), x, y), askChoice, false, NearestLinkDistance,
                   m.LinkChoices);
}

// ---------------------------------------------------------------------------------------
// Markers and selection sets

namespace {

// Drawing and the overlay's Shows test both build their figure here, so that a marker can be found
// again by the same position, kind and size.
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

// Drawing and erasing are the same inversion: a second call at the same place takes the marker
// away. The argument only records the outcome, it does not choose it.
void MapEditController::DrawHighlightMarker(bool shown) {
    overlay_.Invert(MarkerFigure(HighlightMarker.X, HighlightMarker.Y, view_.NodeSymbolRadius()));
    view_.Refresh();
    HighlightMarker.Shown = shown;
}

// Despite its name this draws nothing new: it works out where the element's marker would stand and
// takes it off there. Kind 1 is a node, any other value a link.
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
        // Clips the copies in place, keeping the full ends for the fallback. A level link from x 0
        // to 100 in a view starting at 40 has its marker at 70, not at 50.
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

// Moves the single marker to HighlightNodeIndex; with index 0 it only erases the old one.
void MapEditController::HiliteNode() {
    if (NodeMapParameter == 0) return;
    // While a set of nodes is being gathered the earlier markers must stay, so the old one is not
    // erased. Calling again for a node already marked then inverts its marker away, which is how
    // toggling a node off clears it.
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
        // The check clips the end points in place, so it must run before the middle is taken.
        // InRange guards the array read after it; a link without a positive map length gets no
        // marker.
        if (CheckLineLocation(view_.View().view, x1, y1, x2, y2) &&
            LinkMapLengths.InRange(HighlightLinkIndex) && LinkMapLengths(HighlightLinkIndex) > 0) {
            HighlightMarker.X = float((x1 + x2) / 2);
            HighlightMarker.Y = float((y1 + y2) / 2);
            DrawHighlightMarker(true);
        }
    }
}

// Draws the markers of both sets again, looking each name up afresh. Whether they all remain
// depends on the mode tests in HiliteNode and Hilitelink, for example RightClickFinish 2 for
// nodes.
void MapEditController::RestoreHighlights() {
    if (!SelectedNodes.Empty()) {
        // Cleared without inverting, so that the first HiliteNode does not try to erase an old
        // marker before drawing.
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

// Erases through PlaceHighlightMarker, not HiliteNode, so the result does not depend on which pick
// mode is still set. A name that no longer gives a valid node is skipped there. The set is emptied
// only after the loop that reads it.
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

// Drops every kind of selection at once and leaves RightClickFinish at 0, so a caller starting a
// new mode must set its value afterwards.
void MapEditController::ResetPolygon() {
    if (DigitizedPointCount > 0) RemovePolygon();
    ResetSelectedNodes();
    ResetSelectedLinks();
    RightClickFinish = 0;
}

void MapEditController::MapClickToggleNode(float x, float y) {
    // Node and link sets are not gathered together: with links being collected (3), a node click
    // first discards them, then starts at 2. Value 0 discards nothing.
    if (RightClickFinish >= 1 && RightClickFinish != 2) ResetPolygon();
    RightClickFinish = 2;
    const int32_t node = FindNearestNode(x, y, true);
    // A miss still updates both indexes and keeps the mode just set, but leaves the set as it was.
    HighlightNodeIndex = CurrentNodeIndex = node;
    if (!ValidNode(node)) return;
    ToggleInSet(SelectedNodes, SetKey(NodeNames(node)));
    HiliteNode();
}

// The link counterpart, with mode 3. The mode must be set before Hilitelink runs, or the markers
// of links picked earlier would be erased.
void MapEditController::MapClickToggleLink(float x, float y) {
    if (RightClickFinish >= 1 && RightClickFinish != 3) ResetPolygon();
    RightClickFinish = 3;
    const int32_t link = FindNearestLink(x, y, 0, true);
    HighlightLinkIndex = CurrentLinkIndex = link;
    if (!ValidLink(link)) return;
    ToggleInSet(SelectedLinks, SetKey(LinkNames(link)));
    Hilitelink();
}

}  // namespace pelmo
