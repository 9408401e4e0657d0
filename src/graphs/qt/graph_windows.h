#pragma once
// The graph windows in the program: the factory of the window array, the Graph menu's
// commands (node and pipe time series, demand graph, pump or hydrant curve) with their
// dialogs, and the entry points through which other windows open a graph.
#include <cstdint>
#include <vector>

namespace pelmo {

// Where a graph window opens: its frame's left, top, height and width in twips, or the
// window's default place while width and height are 0.
struct GraphPlace {
    float left = 0, top = 0, height = 0, width = 0;
};

// Open a graph window for the elements given (node or link numbers) and return its slot;
// 0 when nothing was shown (no element, no data). The selection sets and the current
// elements are as they were afterwards; GraphKind is 0.
// Node quantities: 12 head above ground level, 13 head above sea level, 6 demand entered,
// 7 calculated consumption, 8 percentage supplied, 14 water quality. Link quantities:
// 2 flow, 3 velocity (power for a pump), 4 head loss, 5 hydraulic gradient.
int32_t ShowNodeGraph(const std::vector<int32_t>& nodes, int32_t parameter, const GraphPlace& place = {});
int32_t ShowLinkGraph(const std::vector<int32_t>& links, int32_t parameter, const GraphPlace& place = {});
// The curve of a pump or hydrant, and the demand graph of one node.
int32_t ShowCurveGraph(int32_t link, const GraphPlace& place = {});
int32_t ShowDemandGraph(int32_t node, const GraphPlace& place = {});

// The Graph menu's commands: the dialog asks the quantity and the way of choosing; with
// "List" the graph opens at once on the elements selected (or chosen in the list), with
// "Mouse" the map waits for the elements to be clicked (a right click ends a series pick).
void NodeSerie();
void LinkSerie();
void ShowPumpCurve();
void DemandSerie();

// Registers the graph window factory, the Graph menu's commands and the map's graph
// handlers. Called once at start-up, before the map's edit commands are installed; click
// handlers registered already are kept.
void InstallGraphWindows();
// How a workspace file writes a graph window and opens one again (with the above).
void InstallGraphWorkspace();

}  // namespace pelmo
