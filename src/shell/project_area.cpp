#include "shell/project_area.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "model/sections.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

void RemoveNodes(const std::function<bool(int32_t node)>& goes) {
    Ui().SetMousePointer(vbHourglass);
    struct Ending {
        ~Ending() {
            RemoveAreaInside = RemoveAreaOutside = false;
            Ui().SetMousePointer(vbDefault);
        }
    } ending;
    // Renumbering tables: the new number of every old element, or -1 when it goes.
    std::vector<int32_t> nodeTo(size_t(NodeCount) + 1, -1), linkTo(size_t(LinkCount) + 1, -1),
        valveTo(size_t(std::max(ValveCount, 0)) + 1, -1);
    int32_t n = 0;
    for (int32_t i = 1; i <= NodeCount; ++i)
        if (!goes(i)) nodeTo[size_t(i)] = ++n;
    const int32_t nodesLeft = n;
    n = 0;
    for (int32_t j = 1; j <= LinkCount; ++j) {
        const int32_t a = LinkNode1(j), b = LinkNode2(j);
        const bool keep = a >= 1 && a <= NodeCount && b >= 1 && b <= NodeCount && nodeTo[size_t(a)] > 0 &&
                          nodeTo[size_t(b)] > 0;
        if (keep) linkTo[size_t(j)] = ++n;
    }
    const int32_t linksLeft = n;
    n = 0;
    for (int32_t k = 1; k <= ValveCount; ++k)
        if (linkTo[size_t(LinkCount - ValveCount + k)] > 0) valveTo[size_t(k)] = ++n;
    const int32_t valvesLeft = n;
    if (nodesLeft < 2) return;
    // Checked before anything moves, so that an unknown kind leaves the network whole.
    for (int32_t j = 1; j <= LinkCount; ++j) {
        const int32_t kind = LinkKinds(j);
        if (kind < 0 || kind > 9) throw AreaRemovalError("LinkType not defined correctly!");
    }

    const int32_t oldNodes = NodeCount;
    for (int32_t i = 1; i <= oldNodes; ++i) {
        const int32_t to = nodeTo[size_t(i)];
        if (to < 0) {
            RemoveNodeReferences(i);
            if (NodeKinds(i) != 0)
                --TankCount;
            else
                --JunctionCount;
            continue;
        }
        if (to == i) continue;
        ForEachNodeArray([&](auto& array) { array(to) = array(i); });
        for (int32_t c = 1; c <= 5; ++c) NodeDemands(c, to) = NodeDemands(c, i);
    }
    NodeCount = nodesLeft;
    ResizeNodeArrays(NodeCount);

    const int32_t oldLinks = LinkCount;
    for (int32_t j = 1; j <= oldLinks; ++j) {
        const int32_t to = linkTo[size_t(j)];
        if (to < 0) {
            // Its rules and its water-quality records go with it.
            RemoveLinkReferences(j);
            switch (LinkKinds(j)) {
                case 0:
                case 1:
                case 9:
                    --PipeCount;
                    break;
                case 2:
                    --PumpCount;
                    break;
                case 3:
                    --HydrantCount;
                    break;
                default:
                    break;
            }
            continue;
        }
        const int32_t a = nodeTo[size_t(LinkNode1(j))], b = nodeTo[size_t(LinkNode2(j))];
        if (to != j) ForEachLinkArray([&](auto& array) { array(to) = array(j); });
        LinkNode1(to) = a;
        LinkNode2(to) = b;
    }
    LinkCount = linksLeft;
    ResizeLinkArrays(LinkCount);

    const int32_t oldValves = ValveCount;
    for (int32_t k = 1; k <= oldValves; ++k)
        if (valveTo[size_t(k)] > 0 && valveTo[size_t(k)] != k) Valves(valveTo[size_t(k)]) = Valves(k);
    ValveCount = valvesLeft;
    if (ValveCount > 0)
        Valves.ReDimPreserve(1, ValveCount);
    else
        Valves.Erase();

    BuildNodeIndex();
    BuildLinkIndex();
    ProjectModified = true;
    SetStatusText(Str(1440), 0);
}

}  // namespace

void RemoveArea() {
    const bool inside = RemoveAreaInside;
    RemoveNodes([inside](int32_t i) {
        const bool selected = InCollection(CleanString(NodeNames(i), false), SelectedNodes);
        return inside ? selected : !selected;
    });
}

void RemoveAreaCommand(bool inside) {
    RemoveAreaInside = inside;
    RemoveAreaOutside = !inside;
    if (SelectedNodes.Count() == 0) {
        // The map removes the area of the rectangle dragged next.
        RunCommand("mnuViewZoomIn");
        return;
    }
    try {
        RemoveArea();
    } catch (const AreaRemovalError& e) {
        MsgBox(e.what(), vbExclamation, "");
    }
    SelectedNodes.Clear();
    RightClickFinish = 0;
    if (Shell().drawMap) Shell().drawMap();
}

void mnuRemoveAreaIn2(double x1, double x2, double y1, double y2) {
    const double xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const double ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    const bool inside = RemoveAreaInside;
    RemoveNodes([=](int32_t i) {
        const double x = NodeX(i), y = NodeY(i);
        if (inside) return xmin < x && x < xmax && ymin < y && y < ymax;
        return !(xmin <= x && x <= xmax && ymin <= y && y <= ymax);
    });
}

}  // namespace pelmo
