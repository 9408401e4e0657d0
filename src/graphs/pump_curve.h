#pragma once
// The curve graph of a pump or hydrant, read from the project's pump and hydrant library
// (clsFiles.Path + clsFiles.PHFfile) on every call, and the level range of a tank volume
// curve from the same file. While results are loaded the curve is reshaped for the relative
// speed the calculation reported for the link at the current time step: flows times the
// speed, heads times its square.
#include <cstdint>

#include "graphs/graph_data.h"

namespace pelmo {

enum class CurveOutcome {
    kShown,      // the series, extents, axes and caption hold the curve
    kNotShown,   // no curve: a message said why, or nothing could be read
    kNotACurve,  // the link is neither a pump nor a hydrant: nothing was read
};

// Fills the curve of the graph's own link (graph.SelectedItems[0]) with curve number
// `curveNumber`: 51 points per segment of a QH curve, the stored points of a P curve. A
// library that cannot be opened leaves the previous curve in place; any other failure
// leaves an empty curve (PointCount 0). Sets DialogCancelled when no curve was found.
CurveOutcome InitPumpCurve2(GraphData& graph, int32_t curveNumber);
// TankLevelMin and TankLevelMax: the lowest and highest level of tank curve `curveNumber`
// (1E10 and -1E10 remain when the curve has no rows).
void ReadTankLevelRange(GraphData& graph, int32_t curveNumber);

}  // namespace pelmo
