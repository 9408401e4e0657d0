#include "shell/project_area.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/network_delete.h"
#include "model/sections.h"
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
    std::vector<int32_t> nodes, links;
    std::vector<bool> nodeGoes(std::size_t(NodeCount) + 1, false);
    for (int32_t i = 1; i <= NodeCount; ++i)
        if (goes(i)) {
            nodeGoes[std::size_t(i)] = true;
            nodes.push_back(i);
        }
    // A link goes with either end node.
    for (int32_t j = 1; j <= LinkCount; ++j) {
        const int32_t a = LinkNode1(j), b = LinkNode2(j);
        const bool kept = a >= 1 && a <= NodeCount && b >= 1 && b <= NodeCount && !nodeGoes[std::size_t(a)] &&
                          !nodeGoes[std::size_t(b)];
        if (!kept) links.push_back(j);
    }
    // Checked before anything moves, so that a refusal leaves the network whole.
    for (int32_t j = 1; j <= LinkCount; ++j) {
        const int32_t kind = LinkKinds(j);
        if (kind < 0 || kind > 9) throw AreaRemovalError("LinkType not defined correctly!");
    }
    const int32_t nodesLeft = NodeCount - int32_t(nodes.size());
    const int32_t linksLeft = LinkCount - int32_t(links.size());
    // Reservoirs and tanks are the nodes after the junctions.
    int32_t sourcesBefore = 0, sourcesLeft = 0;
    for (int32_t i = std::max(JunctionCount, 0) + 1; i <= NodeCount; ++i) {
        ++sourcesBefore;
        if (!nodeGoes[std::size_t(i)]) ++sourcesLeft;
    }
    // What the program would refuse to open again, or the engine to calculate, is not made.
    if (nodesLeft < 2) throw AreaRemovalError(Str(2829));
    if (linksLeft == 0) throw AreaRemovalError(Str(2830) + "\n\n" + Str(1539));
    if (sourcesBefore > 0 && sourcesLeft == 0) throw AreaRemovalError(Str(2550));
    // The area flags are set: the rules naming what goes are removed without a question.
    DeleteNetworkElements(links, nodes);
    PipeCount = LinkCount - PumpCount - HydrantCount - ValveCount;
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
    if (AppObject().Status != 1) {
        RemoveAreaInside = RemoveAreaOutside = false;
        return;
    }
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
        // The selection stays, to be changed and tried again.
        MsgBox(e.what(), vbExclamation, AppObject().Name);
        return;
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
