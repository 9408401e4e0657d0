#pragma once
// What one graph window holds, without the window: its kind, elements, axis settings, the
// values of its series (every time step of each element, or the points of a pump or hydrant
// curve), the extra data set, the print margins and the background choice; and the
// preparation of the time-series graphs from the results file.
//
// Graph kinds: 3 node time series, 4 pipe time series, 7 pump or hydrant curve, 8 demand
// graph of one node.
#include <cstdint>
#include <string>
#include <vector>

#include "model/graph_series.h"
#include "platform/varray.h"

namespace pelmo {

enum : int32_t { kGraphNodeSeries = 3, kGraphLinkSeries = 4, kGraphCurve = 7, kGraphDemand = 8 };

// The most series one graph holds.
inline constexpr int32_t kMaxGraphSeries = 5000;

struct GraphData {
    int32_t GraphSort = 0;  // the kind
    int32_t ParamType = 0;  // quantity code shown (0 for a curve)
    CGraphAxis Xaxis, Yaxis;
    // Element numbers (nodes for kinds 3 and 8, links for 4 and 7) and their names as they
    // were when the graph was prepared: the legend shows these names, whatever becomes of
    // the network afterwards.
    std::vector<int32_t> SelectedItems;
    std::vector<std::string> ItemNames;
    bool DataFileLoaded = false;
    VArray<float> XValues, YValues;  // points 1 .. PointCount (a P curve also holds 0)
    VArray<float> DataX, DataY;      // extra data set, points 1 .. DataPointCount
    float YMin = 0, YMax = 0, DataYMin = 0, DataYMax = 0;
    int32_t PointCount = 0, DataPointCount = 0;
    std::string DataFileName;
    VArray2<float> SeriesValues;         // (series 1 .. , point 1 .. PointCount)
    VArray<float> SeriesMin, SeriesMax;  // per series
    VArray<float> SeriesTotals;          // demand graph: 1 entered, 2 calculated, 3 % supplied
    int32_t SeriesCount = 0;
    float PrintLeft = 0, PrintRight = 0, PrintTop = 0, PrintBottom = 0;
    float XMin = 0, XMax = 0;
    float TankLevelMin = 0, TankLevelMax = 0;
    bool GradientBackground = false;
    // A node graph of one reservoir or tank that is not a fixed head: series 2 and 3 are
    // its lowest and highest level, drawn dashed.
    bool SingleTank = false;
    std::string Caption;

    // The values of series s (1 ..) as points 1 .. PointCount.
    std::vector<float> SeriesRow(int32_t s, bool absolute = false) const;
    // Points 1 .. PointCount of XValues / YValues (never past their ends).
    std::vector<float> XPoints() const;
    std::vector<float> YPoints() const;
};

// Fills the elements of a new graph of kind GraphKind from the shared state: the nodes
// named in SelectedNodes (kind 3), the links in SelectedLinks (4), CurrentLinkIndex (7),
// CurrentNodeIndex (8). Names that name no element are left out. False (DialogCancelled
// set) when no element remains; otherwise the data are prepared by InitTimeSeries or
// InitPumpCurve2, which may set DialogCancelled themselves.
bool InitGraph(GraphData& graph);

// Reads the values of every time step of the graph's elements from the results file (one
// value per element and step), fills the series, their extremes, the demand totals, the
// tank lines, the caption and both axes. A missing results file, one changed since it was
// read or a read failure is reported; the graph then stays without series and is not shown
// (DialogCancelled set).
void InitTimeSeries(GraphData& graph);
// The caption of a time-series or demand graph (kinds 3, 4 and 8) in the interface's
// language, from its kind, quantity and elements; other kinds keep theirs.
std::string SeriesCaption(const GraphData& graph);
// The axis titles of a time-series or demand graph in the interface's language: the time
// axis, and the value axis from its kind, quantity and elements (a pump's or valve's own
// quantities named as such; other kinds keep theirs).
std::string SeriesTimeTitle();
std::string SeriesValueTitle(const GraphData& graph);
// The level range of the reservoir at `node` from its tank record (start values 1E10 and
// -1E10 remain when there is none).
void FindNodeRange(GraphData& graph, int32_t node);
// Smallest and largest of values(1 .. UBound), starting from 1E10 and -1E10.
void GetMinMax(const VArray<float>& values, float& smallest, float& largest);
// The tick interval of the time axis: the smallest whole multiple of the step that gives
// no more than 12 intervals over the range (one step for a range of 0 or a step that is
// not above 0).
double TimeAxisInterval(float xmin, float xmax, float step);

}  // namespace pelmo
