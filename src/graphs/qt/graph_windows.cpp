#include "graphs/qt/graph_windows.h"

#include <QRadioButton>
#include <string>

#include "graphs/graph_data.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/series_forms.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_interaction_shared.h"
#include "mapedit/qt/map_edit_qt.h"
#include "mapedit/qt/selection_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/sections.h"
#include "platform/qt/modal_script.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

// The quantity of each option of the time-series dialogs.
const int32_t kNodeParameters[] = {12, 13, 6, 7, 8, 14};
const int32_t kLinkParameters[] = {2, 3, 5};

// How the curve dialog opens: 1 "Mouse" once the mouse has been used for a curve, else
// "List".
int32_t PumpCurveSelectMode = 2;

void MapPointer(int32_t pointer) {
    if (MapForm* map = TheMapForm(); map && map->Edit) map->Edit->SetPointer(pointer);
}

// Opens a graph of the kind on a selection set filled for it alone; the set is put back.
int32_t OpenOn(int32_t kind, KeyedCollection<std::string>& set, const std::vector<int32_t>& items, bool nodes,
               const GraphPlace& place) {
    KeyedCollection<std::string> saved = set;
    set = KeyedCollection<std::string>();
    for (int32_t item : items) {
        if (item < 1 || item > (nodes ? NodeCount : LinkCount)) continue;
        const std::string name = CleanString(nodes ? NodeNames(item) : LinkNames(item), false);
        if (!name.empty() && !set.Exists(name)) set.Add(name, name);
    }
    GraphKind = kind;
    const int32_t slot = OpenChartWindow(place.left, place.top, place.height, place.width);
    set = saved;
    return slot;
}

// The right-button step of the map that ends a list choice (it empties the selection
// sets); without a map window the sets are emptied here.
void FinishListChoice() {
    RightClickFinish = 1;
    if (MapEditController* map = TheMapEdit()) {
        map->RightButton();
    } else {
        RightClickFinish = 0;
        SelectedNodes = KeyedCollection<std::string>();
        SelectedLinks = KeyedCollection<std::string>();
    }
}

void HiliteNode() {
    if (MapEditController* map = TheMapEdit()) map->HiliteNode();
}
void Hilitelink() {
    if (MapEditController* map = TheMapEdit()) map->Hilitelink();
}

// A left click while a series or curve pick is armed: the nearest node or pipe joins the
// set (or leaves it when it is there), a pump or hydrant opens its curve.
void MapClickSeries(float x, float y) {
    MapEditController* map = TheMapEdit();
    if (!map) return;
    MapInteraction& m = MapModes();
    MapPointer(kPointerUpArrow);
    if (m.NodeSeriesPick == 1) {
        GraphKind = kGraphNodeSeries;
        HighlightNodeIndex = 0;
        const int32_t node = map->FindNearestNode(x, y, true);
        if (node < 1 || node > NodeCount) return;
        CurrentNodeIndex = node;
        CurrentLinkIndex = 0;
        HighlightNodeIndex = node;
        map->HiliteNode();
        ToggleInSet(SelectedNodes, SetKey(NodeNames(node)));
        HighlightNodeIndex = 0;
        return;
    }
    if (m.LinkSeriesPick != 1 && m.CurvePick != 1) return;
    HighlightLinkIndex = 0;
    const int32_t link = map->FindNearestLink(x, y, 0, true);
    if (link < 1 || link > LinkCount) return;
    CurrentLinkIndex = HighlightLinkIndex = link;
    CurrentNodeIndex = 0;
    map->Hilitelink();
    if (m.CurvePick == 1) {
        if (LinkKinds(link) == kLinkPump || LinkKinds(link) == kLinkHydrant) {
            OpenChartWindow(0, 0, 0, 0);
            CurrentLinkIndex = link;
            m.CurvePick = 0;
        } else {
            Beep();
        }
    } else {
        GraphKind = kGraphLinkSeries;
        ToggleInSet(SelectedLinks, SetKey(LinkNames(link)));
    }
    HighlightLinkIndex = 0;
    map->Hilitelink();
    MapPointer(kPointerDefault);
    SetStatusText(Str(1440), 0);
}

// A left click while a demand graph waits for its node: one click, one graph.
void MapClickDemandGraph(float x, float y) {
    MapEditController* map = TheMapEdit();
    if (!map) return;
    MapPointer(kPointerUpArrow);
    HighlightNodeIndex = 0;
    const int32_t node = map->FindNearestNode(x, y, true);
    if (node < 1 || node > NodeCount) return;
    CurrentNodeIndex = node;
    OpenChartWindow(0, 0, 0, 0);
    DemandGraphPicked = true;
    HighlightNodeIndex = 0;
    map->HiliteNode();
    SetStatusText(Str(1440), 0);
}

}  // namespace

int32_t ShowNodeGraph(const std::vector<int32_t>& nodes, int32_t parameter, const GraphPlace& place) {
    NodeGraphParameter = parameter;
    return OpenOn(kGraphNodeSeries, SelectedNodes, nodes, true, place);
}

int32_t ShowLinkGraph(const std::vector<int32_t>& links, int32_t parameter, const GraphPlace& place) {
    LinkGraphParameter = parameter;
    return OpenOn(kGraphLinkSeries, SelectedLinks, links, false, place);
}

namespace {

// A graph of one element, which is current only while the window opens.
int32_t OpenAbout(int32_t& current, int32_t element, int32_t kind, const GraphPlace& place) {
    const int32_t saved = current;
    current = element;
    GraphKind = kind;
    const int32_t slot = OpenChartWindow(place.left, place.top, place.height, place.width);
    current = saved;
    return slot;
}

}  // namespace

int32_t ShowCurveGraph(int32_t link, const GraphPlace& place) {
    return OpenAbout(CurrentLinkIndex, link, kGraphCurve, place);
}

int32_t ShowDemandGraph(int32_t node, const GraphPlace& place) {
    return OpenAbout(CurrentNodeIndex, node, kGraphDemand, place);
}

// The pick starts from an empty set: a node or link set or an area still marked as open
// (its members may have gone with a reopened project) would take the first click to close
// itself and end the pick with it.
static void EndOpenSet() {
    if (RightClickFinish >= 2) RightClickFinish = 0;
}

namespace {

// What a node and a pipe time series differ in.
struct SeriesChoice {
    int32_t askStatus;          // while the dialog asks
    int32_t pickStatus;         // while the map waits for the clicks
    const int32_t* parameters;  // the quantity of each option
    int32_t& graphParameter;
    int32_t& highlight;
    void (*hilite)();
    void (MapEditController::*resetSelected)();
    int32_t MapInteraction::*pick;
};

// The time-series dialog, then the graph of a list choice or the map waiting for the clicks.
template <class Form>
void AskSeries(const SeriesChoice& c) {
    Form form(MainWindow());
    form.Option2[0]->setChecked(true);
    SetStatusText(Str(c.askStatus), 1);
    ExecModal(&form);
    SetStatusText(Str(1440), 0);
    if (!DialogCancelled && form.Quantity() >= 0) c.graphParameter = c.parameters[form.Quantity()];
    if (form.ListChosen()) {
        c.highlight = 0;
        c.hilite();
        if (!DialogCancelled) {
            OpenChartWindow(0, 0, 0, 0);
            FinishListChoice();
        }
    } else if (!DialogCancelled) {
        if (MapEditController* map = TheMapEdit()) (map->*c.resetSelected)();
        EndOpenSet();
        c.highlight = 0;
        c.hilite();
        MapPointer(kPointerUpArrow);
        MapModes().*c.pick = 1;
        SetStatusText(Str(c.pickStatus), 1);
    }
    // A cancelled dialog leaves no graph kind behind to change what map clicks do.
    if (DialogCancelled) GraphKind = 0;
}

}  // namespace

void NodeSerie() {
    AskSeries<NodeSerieForm>({1272, 1273, kNodeParameters, NodeGraphParameter, HighlightNodeIndex, HiliteNode,
                              &MapEditController::ResetSelectedNodes, &MapInteraction::NodeSeriesPick});
}

void LinkSerie() {
    AskSeries<LinkSerieForm>({1308, 1309, kLinkParameters, LinkGraphParameter, HighlightLinkIndex, Hilitelink,
                              &MapEditController::ResetSelectedLinks, &MapInteraction::LinkSeriesPick});
}

void ShowPumpCurve() {
    SelectionTypeForm form(MainWindow());
    form.Option1[PumpCurveSelectMode == 1 ? 0 : 1]->setChecked(true);
    SetStatusText(Str(1274), 1);
    ExecModal(&form);
    if (form.ListChosen()) {
        for (int32_t i = 1; i <= SelectedLinks.Count(); ++i)
            CurrentLinkIndex = FindLinkIndex(SelectedLinks.Item(i));
        if (!SelectedLinks.Empty() && !DialogCancelled) {
            SetStatusText(Str(1440), 0);
            OpenChartWindow(0, 0, 0, 0);
        }
        SetStatusText(Str(1440), 0);
    } else if (DialogCancelled) {
        MapPointer(kPointerDefault);
        SetStatusText(Str(1440), 0);
        MapModes().CurvePick = 0;
    } else {
        PumpCurveSelectMode = 1;
        MapModes().CurvePick = 1;
        MapPointer(kPointerUpArrow);
    }
    if (DialogCancelled) GraphKind = 0;
}

void DemandSerie() {
    SetStatusText(Str(1274), 1);
    SelectionTypeForm form(MainWindow());
    ExecModal(&form);
    if (DialogCancelled) {
        SetStatusText(Str(1440), 0);
        HighlightNodeIndex = 0;
        GraphKind = 0;
        HiliteNode();
    } else if (form.ListChosen()) {
        HiliteNode();
        OpenChartWindow(0, 0, 0, 0);
        HighlightNodeIndex = 0;
        FinishListChoice();
        HiliteNode();
    } else {
        SetStatusText(Str(1285), 1);
        MapPointer(kPointerUpArrow);
    }
}

void InstallGraphWindows() {
    WindowFactories().graph = []() -> QWidget* { return new GraphForm(); };
    InstallGraphWorkspace();
    ShellHooks& shell = Shell();
    // Series over the period of the results loaded; curves of a pump library the network
    // on view names. Run by any way, each does nothing where that is not there.
    static constexpr auto seriesThere = [] {
        return AppObject().Status == 2 && AppObject().Runflag && SimulationDuration > 0;
    };
    shell.commands["mnuGraphSeriesNode"] = [] {
        if (seriesThere()) NodeSerie();
    };
    shell.commands["mnuGraphSeriesLink"] = [] {
        if (seriesThere()) LinkSerie();
    };
    shell.commands["mnuGraphCurve"] = [] {
        if (AppObject().Status != 0 && !AppObject().Files().PHFfile.empty()) ShowPumpCurve();
    };
    shell.commands["mnuGraphDemand"] = [] {
        if (seriesThere()) DemandSerie();
    };
    // The "List" way of choosing the elements of a graph.
    GraphHooksOf().selectionList = RunSelectionList;
    // The map opens the graph of a finished series pick; the clicks of the picks are
    // handled here unless the map's own handlers are registered.
    auto& handlers = MapEditHooksOf().handlers;
    handlers["OpenChartWindow"] = [](const ClickArgs&) { OpenChartWindow(0, 0, 0, 0); };
    if (!handlers.count("MapClickSeries"))
        handlers["MapClickSeries"] = [](const ClickArgs& a) { MapClickSeries(a.x, a.y); };
    if (!handlers.count("MapClickDemandGraph"))
        handlers["MapClickDemandGraph"] = [](const ClickArgs& a) { MapClickDemandGraph(a.x, a.y); };
}

}  // namespace pelmo
