/*
 * Splits a pipe in two, moves a node, removes nodes and links, and registers the click handlers of
 * the map's editing tools. The pick and remove clicks look up the nearest element and hand its
 * number to the method that acts on it. A move takes two clicks: MoveNode notes the node in
 * MapModes(), and MapClickNodeDrop finds it again and writes the new position. A removal runs
 * through RemoveOnYes, which asks, calls the caller's removal and redraws. SplitPipeAt checks
 * nothing itself, so SplitNameRefusal and SplitLinkRefusal have to be asked first.
 */
#include "mapedit/network_editing.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "files/file_keywords.h"
#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "model/ranges.h"
#include "model/value_limits.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

std::string Replaced(std::string text, const std::string& name) {
    const std::string key = "%Name";
    // The search goes on behind the inserted name, so a name that itself contains "%Name" is not
    // replaced again and the loop ends.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + name.size()))
        text.replace(at, key.size(), name);
    return text;
}

// The node being moved: its number while it still names it, else found by its name.
int32_t MovingNode(const MapInteraction& m) {
    // The number alone is not enough: a junction added between pick and drop moves the reservoirs
    // up by one, and the old number then names another node.
    if (ValidNode(m.MoveNodeIndex) && CleanString(NodeNames(m.MoveNodeIndex), false) == m.MoveNodeName)
        return m.MoveNodeIndex;
    const int32_t node = FindNodeIndex(m.MoveNodeName);
    return ValidNode(node) ? node : 0;
}

}  // namespace

std::string RemoveNodeQuestion(int32_t node) {
    // Junctions hold the numbers 1 to JunctionCount; a higher number is a reservoir.
    const std::string kind = Str(node <= JunctionCount ? 1900 : 1901);
    return Str(1243) + " " + kind + " " + CleanString(NodeNames(node), false) + " ?";
}

std::string RemoveLinkQuestion(int32_t link) {
    std::string name = LinkNames(link);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return Str(1243) + " " + LinkKindNames(LinkKinds(link)) + " " + name + "?";
}

std::string SplitNameRefusal(const std::string& name, bool node) {
    if (std::string why = ElementNameRefusal(name, node); !why.empty()) return why;
    // The lookups go through the name indexes, so these must be current when a name is checked.
    if (node ? FindNodeIndex(name) > 0 : FindLinkIndex(name) > 0) return Str(node ? 1465 : 1184);
    return "";
}

std::string SplitLinkRefusal(int32_t link) {
    if (!ValidLink(link)) return "";
    const std::string name = CleanString(LinkNames(link), false);
    if (!IsPipeKind(LinkKinds(link))) return Replaced(Str(2820), LinkKindNames(LinkKinds(link)) + " " + name);
    // A link with the same node at both ends has no middle between two places, so it is refused
    // like one whose end is missing.
    if (!ValidNode(LinkNode1(link)) || !ValidNode(LinkNode2(link)) || LinkNode1(link) == LinkNode2(link))
        return Replaced(Str(2821), name);
    // Each half takes half the length: a half the engine would not take is no split.
    if (!WithinRange(ValueField::kPipeLength, LinkLengths(link) / 2)) return Replaced(Str(2076), name);
    return "";
}

// Works in a fixed order: the new node, the shortened old pipe, the added pipe, then the derived
// data. For a pipe of length 100 between (0, 0) and (30, 40), the node lands at (15, 20) and each
// pipe gets length 50.
int32_t SplitPipeAt(int32_t link, const std::string& nodeName, const std::string& linkName) {
    // These numbers hold only until AddNodeRecord; after it the ends are read from the link again.
    const int32_t a0 = LinkNode1(link), b0 = LinkNode2(link);
    const float x = float((NodeX(a0) + NodeX(b0)) / 2);
    const float y = float((NodeY(a0) + NodeY(b0)) / 2);
    const float z = float((NodeZ(a0) + NodeZ(b0)) / 2);
    const int32_t n = AddNodeRecord(nodeName, x, y, z);
    BuildNodeIndex();
    // The ends keep their identity; a tank at an end has moved up one number.
    const int32_t a = LinkNode1(link), b = LinkNode2(link);
    // The old end's name is needed for the added pipe, because the link's own second end is
    // overwritten below.
    const std::string bName = NodeNames(b);
    const float half = LinkLengths(link) / 2;
    LinkNode2(link) = n;
    LinkNode2Names(link) = NodeNames(n);
    LinkLengths(link) = half;
    // The link's ends and length are held in the arrays and in its record as well, so both are
    // brought to the same values.
    LinkRecord& rec = LinkRecords(link);
    rec.Node1Name = LinkNode1Names(link);
    rec.Node2Name = NodeNames(n);
    rec.Length = half;
    const int32_t added = AddLinkRecord(kLinkPipe, false, linkName, NodeNames(n), bName, LinkDiameters(link),
                                        half, LinkRoughness(link), 0, 0, kStatusOpen, 0, "");
    // The drawn half lengths of both halves.
    auto halfOnMap = [](int32_t p, int32_t q) {
        // Half the distance drawn on the map, independent of the pipe's entered length: in the
        // example above each new pipe is drawn 25 long and gets 12.5.
        return float(std::hypot(NodeX(q) - NodeX(p), NodeY(q) - NodeY(p)) / 2);
    };
    LinkMapLengths(link) = halfOnMap(a, n);
    LinkMapLengths(added) = halfOnMap(n, LinkNode2(added));
    // The index and the sections are renewed only now that both pipes are complete, and the hooks
    // run last so that they meet a finished network.
    BuildLinkIndex();
    RefreshSupplySections();
    RunNetworkRenumberedHooks();
    return added;
}

// ---------------------------------------------------------------------------------------
// Moving a node

void MapEditController::MapClickNodeMove(float x, float y) {
    NodeInfoMask = 0;
    HighlightNodeIndex = 0;
    HighlightNodeIndex = FindNearestNode(x, y, true);
    // A click that hits no node picks nothing, and the next click can try again.
    if (HighlightNodeIndex > 0) MoveNode(HighlightNodeIndex);
}

void MapEditController::MoveNode(int32_t node) {
    if (!ValidNode(node) || !NetworkEditable()) return;
    HighlightNodeIndex = CurrentNodeIndex = node;
    HiliteNode();
    MapInteraction& m = MapModes();
    // Number and name are both kept, because MovingNode uses the name to check the number and to
    // find the node again.
    m.MoveNodeIndex = node;
    m.MoveNodeName = CleanString(NodeNames(node), false);
    m.MoveNodePicked = true;
    SetStatus(1246, 1);
    view_.SetPointer(kPointerUpArrow);
}

void MapEditController::MapClickNodeDrop(float x, float y) {
    MapInteraction& m = MapModes();
    view_.SetPointer(kPointerDefault);
    OverlayFigure marker;
    marker.kind = OverlayFigure::ClickMarker;
    marker.x1 = x;
    marker.y1 = y;
    marker.size = view_.NodeSymbolRadius();
    // A colour scheme outside the table's range falls back to colour 0 instead of reading past the
    // table.
    marker.color = SchemeMarkerColors.InRange(MapColorScheme) ? SchemeMarkerColors(MapColorScheme) : 0;
    overlay_.Invert(marker);
    view_.Refresh();
    // A node removed since the pick is not there to move; only a node that lands elsewhere
    // changes the project (a pick ended by Escape never gets here).
    const int32_t node = MovingNode(m);
    // Dropping the node on its old place leaves ProjectModified as it was.
    if (node > 0 && (NodeX(node) != x || NodeY(node) != y)) {
        NodeX(node) = x;
        NodeY(node) = y;
        ProjectModified = true;
    }
    m.LinkStartPicked = false;
    // The mode ends with this click even when the node is no longer found.
    MoveNodeMode = false;
    m.MoveNodePicked = false;
    SetStatus(1440, 0);
    FullRedrawNeeded = true;
    view_.DrawMap();
    if (node > 0) UpdateLinkExtents(x, y);
}

// ---------------------------------------------------------------------------------------
// Removing

void MapEditController::RemoveOnYes(const std::string& question, const std::function<void()>& remove) {
    // Any answer but Yes returns before the pointer or the network is touched; the caller still
    // clears its highlight.
    if (MsgBox(question, vbYesNo + vbExclamation, AppObject().Name) != vbYes) return;
    view_.SetPointer(kPointerHourglass);
    // Taken before the removal, since afterwards the rules that already named missing elements
    // could not be told from those that the removal leaves behind.
    const std::vector<std::string> danglingBefore = RulesNamingMissingElements();
    remove();
    // Set before DrawMap, so that this drawing no longer shows the removed element from an earlier
    // picture.
    FullRedrawNeeded = true;
    view_.DrawMap();
    ProjectModified = true;
    // Rules kept by a No to the control-file question name what has gone.
    TellRulesNamingMissingElements(danglingBefore);
}

void MapEditController::MapClickRemoveNode(float x, float y) {
    HighlightNodeIndex = 0;
    HighlightNodeIndex = FindNearestNode(x, y, true);
    // A miss returns before the mode is cleared, so the tool stays armed for another click.
    if (HighlightNodeIndex < 1) return;
    // The mode ends with this click, whatever the answer: the status after it says "Ready".
    RemoveNodeMode = false;
    RemoveNode(HighlightNodeIndex);
}

// Marks the node before asking, so that the user sees which one the question means. After a No it
// stays the current node and only the highlight goes.
void MapEditController::RemoveNode(int32_t node) {
    if (!ValidNode(node) || !NetworkEditable()) return;
    CurrentLinkIndex = 0;
    CurrentNodeIndex = HighlightNodeIndex = node;
    HiliteNode();
    RemoveOnYes(RemoveNodeQuestion(node), [node] {
        RemoveNodeAdherents(node);
        // The extents are renewed inside the removal because RemoveOnYes redraws the map right
        // after it.
        UpdateNodeExtents();
        CurrentNodeIndex = 0;  // it has gone
    });
    HighlightNodeIndex = 0;
    HiliteNode();
    SetStatus(1440, 0);
    // RemoveOnYes leaves the hourglass on after a Yes, so the caller puts the pointer back.
    view_.SetPointer(kPointerDefault);
}

void MapEditController::MapClickRemoveLink(float x, float y) {
    HighlightLinkIndex = 0;
    HighlightLinkIndex = FindNearestLink(x, y, 0, true);
    if (HighlightLinkIndex < 1) {
        ShowReadyOrArmedMode();  // the mode stays armed
        return;
    }
    RemoveLinkMode = false;
    RemoveLink(HighlightLinkIndex);
}

// Follows the same course as RemoveNode: mark, ask, remove, then clear the highlight and restore
// the pointer on either answer.
void MapEditController::RemoveLink(int32_t link) {
    if (!ValidLink(link) || !NetworkEditable()) return;
    CurrentLinkIndex = link;
    Hilitelink();
    RemoveOnYes(RemoveLinkQuestion(link), [link] {
        RemoveLinkAdherents(link);  // rebuilds the link name index too
        CurrentLinkIndex = 0;       // it has gone
    });
    HighlightLinkIndex = 0;
    Hilitelink();
    SetStatus(1440, 0);
    view_.SetPointer(kPointerDefault);
}

// ---------------------------------------------------------------------------------------
// Registration

void RegisterNetworkEditHandlers(std::function<MapEditController*()> current) {
    auto& handlers = MapEditHooksOf().handlers;
    auto on = [&handlers, current](const char* name,
                                   std::function<void(MapEditController&, const ClickArgs&)> f) {
        // The controller is asked for at each click and not at registration, so the handlers
        // follow whichever one is present then. Both functions are captured by copy because they
        // outlive this call.
        handlers[name] = [current, f](const ClickArgs& a) {
            if (MapEditController* c = current ? current() : nullptr) f(*c, a);
        };
    };
    on("MapClickNodeMove", [](MapEditController& c, const ClickArgs& a) { c.MapClickNodeMove(a.x, a.y); });
    on("MapClickNodeDrop", [](MapEditController& c, const ClickArgs& a) { c.MapClickNodeDrop(a.x, a.y); });
    on("MapClickRemoveNode",
       [](MapEditController& c, const ClickArgs& a) { c.MapClickRemoveNode(a.x, a.y); });
    on("MapClickRemoveLink",
       [](MapEditController& c, const ClickArgs& a) { c.MapClickRemoveLink(a.x, a.y); });
    on("MapClickToolkitPipe",
       [](MapEditController& c, const ClickArgs& a) { c.MapClickToolkitPipe(a.x, a.y, a.flag); });
    on("MapClickToolkitStep2",
       [](MapEditController& c, const ClickArgs& a) { c.MapClickToolkitStep2(a.x, a.y); });
    on("MapClickToolkitStep4",
       [](MapEditController& c, const ClickArgs& a) { c.MapClickToolkitStep4(a.x, a.y); });
    on("MapClickToolkitStep5",
       [](MapEditController& c, const ClickArgs& a) { c.MapClickToolkitStep5(a.x, a.y); });
    on("MapClickToolkitStep6",
       [](MapEditController& c, const ClickArgs& a) { c.MapClickToolkitStep6(a.x, a.y); });
    on("MapClickSplitPipe", [](MapEditController& c, const ClickArgs& a) { c.MapClickSplitPipe(a.x, a.y); });
    on("MapClickPolygonPoint",
       [](MapEditController& c, const ClickArgs& a) { c.MapClickPolygonPoint(a.x, a.y); });
    // The closing click passes the state of the keys instead of a position, since FinishPolygon
    // chooses by it.
    on("FinishPolygon", [](MapEditController& c, const ClickArgs& a) { c.FinishPolygon(a.shift); });
}

}  // namespace pelmo
