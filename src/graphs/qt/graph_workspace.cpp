// A graph window in a workspace file: its kind, elements and quantity, and for a time series
// its caption and both axes; read back, the same graph opens again beside those open.
#include <QPointer>
#include <set>

#include "graphs/graph_data.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "map/qt/map_macro_dialogs.h"
#include "model/fixed_string.h"
#include "platform/qt/qtext.h"
#include "shell/qt/form_windows.h"

namespace pelmo {
namespace {

bool IsSeries(int32_t kind) {
    return kind == kGraphNodeSeries || kind == kGraphLinkSeries;
}

AxisSettings AxisOf(const CGraphAxis& axis) {
    return {axis.Title, axis.Min, axis.Max, axis.Interval, int16_t(axis.AutomaticScale ? -1 : 0)};
}

void SetAxis(CGraphAxis& axis, const AxisSettings& stored) {
    axis.Title = TrimBlanks(stored.title);
    axis.Min = stored.min;
    axis.Max = stored.max;
    axis.Interval = stored.interval;
    axis.AutomaticScale = stored.automatic != 0;
}

bool DescribeGraph(QWidget* window, WorkspaceRecord& rec) {
    const auto* form = qobject_cast<GraphForm*>(window);
    if (!form) return false;
    const GraphData& g = form->Data();
    rec.graphKind = g.GraphSort;
    if (IsSeries(g.GraphSort)) {
        rec.parameter = g.ParamType;
        rec.items = g.SelectedItems;
        rec.caption = g.Caption;
        rec.xAxis = AxisOf(g.Xaxis);
        rec.yAxis = AxisOf(g.Yaxis);
    } else if (!g.SelectedItems.empty()) {
        rec.item = g.SelectedItems.front();
    }
    return true;
}

void OpenGraph(const WorkspaceRecord& rec, int32_t version) {
    GraphPlace place;
    // A window stored minimised or maximised opens at its default place.
    if (rec.placement.Usable())
        place = {rec.placement.left, rec.placement.top, rec.placement.height, rec.placement.width};
    // Slot 0 is a window's slot as well as the answer "nothing shown": the new window is the
    // one the slots did not hold before.
    std::set<QWidget*> before;
    for (int32_t slot = GraphForms.LBound(); slot <= GraphForms.UBound(); ++slot)
        before.insert(GraphForms[slot].data());
    switch (rec.graphKind) {
        case kGraphNodeSeries:
            ShowNodeGraph(rec.items, rec.parameter, place);
            break;
        case kGraphLinkSeries:
            ShowLinkGraph(rec.items, rec.parameter, place);
            break;
        case kGraphCurve:
            ShowCurveGraph(rec.item, place);
            break;
        case kGraphDemand:
            ShowDemandGraph(rec.item, place);
            break;
        default:
            return;
    }
    GraphForm* form = nullptr;
    for (int32_t slot = GraphForms.LBound(); slot <= GraphForms.UBound() && !form; ++slot)
        if (!before.count(GraphForms[slot].data())) form = qobject_cast<GraphForm*>(GraphForms[slot].data());
    if (!form || version < 4 || !IsSeries(rec.graphKind)) return;
    GraphData& g = form->Data();
    g.Caption = TrimBlanks(rec.caption);
    form->setWindowTitle(ToQ(g.Caption));
    SetAxis(g.Xaxis, rec.xAxis);
    SetAxis(g.Yaxis, rec.yAxis);
    form->DrawGraph();
}

}  // namespace

void InstallGraphWorkspace() {
    WorkspaceWindows()[WorkspaceRecord::Graph] = {DescribeGraph, OpenGraph};
}

}  // namespace pelmo
