#include "shell/project_area.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "model/sections.h"
#include "platform/end_guard.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// Removes the nodes `goes` names and the links they leave without an end; see RemoveArea.
bool RemoveNodes(const std::function<bool(int32_t node)>& goes, bool ask) {
    struct Ending {
        ~Ending() {
            RemoveAreaInside = RemoveAreaOutside = false;
            AtEnd([] { Ui().SetMousePointer(vbDefault); });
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
    // Checked before anything is asked or moves, so that a refusal leaves the network whole.
    for (int32_t j = 1; j <= LinkCount; ++j) {
        const int32_t kind = LinkKinds(j);
        if (kind < 0 || kind > 9) throw AreaRemovalError("LinkType not defined correctly!");
    }
    if (nodes.empty()) {
        if (ask) MsgBox(Str(2781), vbInformation, AppObject().Name);
        return false;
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
    if (ask && MsgBox(AreaRemovalQuestion(nodes, links), vbYesNo + vbExclamation, AppObject().Name) != vbYes)
        return false;
    Ui().SetMousePointer(vbHourglass);
    // The area flags are set: the rules naming what goes are removed without a question (the
    // one above named them).
    DeleteNetworkElements(links, nodes);
    PipeCount = LinkCount - PumpCount - HydrantCount - ValveCount;
    ProjectModified = true;
    RemoveAreaInside = RemoveAreaOutside = false;
    SetStatusText(Str(1440), 0);
    return true;
}

}  // namespace

std::string AreaRemovalQuestion(const std::vector<int32_t>& nodes, const std::vector<int32_t>& links) {
    std::string text = StrFilled(2778, {std::to_string(nodes.size()), std::to_string(links.size())}) + "\n";
    int32_t listed = 0;
    std::string names;
    auto list = [&](const std::string& name) {
        if (listed++ < kAreaNamesListed) names += (names.empty() ? "" : ", ") + name;
    };
    for (int32_t node : nodes) list(CleanString(NodeNames(node), false));
    for (int32_t link : links) list(CleanString(LinkNames(link), false));
    if (listed > kAreaNamesListed)
        names += " " + StrFilled(2779, {std::to_string(listed - kAreaNamesListed)});
    text += names;
    std::set<int32_t> rules;
    for (int32_t node : nodes)
        for (int32_t rule : RulesNamingElement(node, kCtrlNode)) rules.insert(rule);
    for (int32_t link : links)
        for (int32_t rule : RulesNamingElement(link, kCtrlLink)) rules.insert(rule);
    if (!rules.empty()) text += "\n" + StrFilled(2780, {std::to_string(rules.size())});
    // The trace source goes too: the analysis becomes None without another question.
    for (int32_t node : nodes)
        if (IsTraceSource(CleanString(NodeNames(node), false)))
            text += "\n" + StrFilled(2191, {TraceNodeName.Trimmed()});
    return text;
}

bool RemoveArea(bool ask) {
    const bool inside = RemoveAreaInside;
    return RemoveNodes(
        [inside](int32_t i) {
            const bool selected = InCollection(CleanString(NodeNames(i), false), SelectedNodes);
            return inside ? selected : !selected;
        },
        ask);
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
        // A No keeps the network and the selection, to be changed and tried again.
        if (!RemoveArea(true)) return;
    } catch (const AreaRemovalError& e) {
        MsgBox(e.what(), vbExclamation, AppObject().Name);
        return;
    }
    SelectedNodes.Clear();
    RightClickFinish = 0;
    if (Shell().drawMap) Shell().drawMap();
}

bool mnuRemoveAreaIn2(double x1, double x2, double y1, double y2, bool ask) {
    const double xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const double ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    const bool inside = RemoveAreaInside;
    return RemoveNodes(
        [=](int32_t i) {
            const double x = NodeX(i), y = NodeY(i);
            if (inside) return xmin < x && x < xmax && ymin < y && y < ymax;
            return !(xmin <= x && x <= xmax && ymin <= y && y <= ymax);
        },
        ask);
}

}  // namespace pelmo
