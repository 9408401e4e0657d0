#pragma once
// A graph built by hand for the drawing and printing tests: `series` series over five
// points (x 0 .. 4), series s holding value(s) at every point, one element per series named
// N1, N2 ..., a fixed horizontal axis 0 .. 4 and an automatic vertical one.
#include <algorithm>
#include <functional>
#include <string>

#include "graphs/graph_data.h"

namespace pelmo::test {

inline GraphData SeriesGraph(int32_t kind, int32_t series, const std::function<float(int32_t)>& value) {
    GraphData g;
    g.GraphSort = kind;
    g.PointCount = 5;
    g.XValues.ReDim(1, 5);
    for (int32_t j = 1; j <= 5; ++j) g.XValues(j) = float(j - 1);
    g.SeriesCount = series;
    const int32_t rows = std::max(series, 3);
    g.SeriesValues.ReDim(1, rows, 1, 5);
    g.SeriesMin.ReDim(1, rows);
    g.SeriesMax.ReDim(1, rows);
    g.SeriesTotals.ReDim(1, 3);
    g.YMin = 1E20f;
    g.YMax = -1E20f;
    for (int32_t s = 1; s <= series; ++s) {
        const float v = value(s);
        for (int32_t j = 1; j <= 5; ++j) g.SeriesValues(s, j) = v;
        g.SeriesMin(s) = g.SeriesMax(s) = v;
        g.YMin = std::min(g.YMin, v);
        g.YMax = std::max(g.YMax, v);
        g.SelectedItems.push_back(s);
        g.ItemNames.push_back("N" + std::to_string(s));
    }
    if (series == 0) g.YMin = 0, g.YMax = 1;
    g.XMin = 0;
    g.XMax = 4;
    g.Xaxis.AxisType = 1;
    g.Xaxis.Min = 0;
    g.Xaxis.Max = 4;
    g.Xaxis.Interval = 1;
    g.Yaxis.AxisType = 2;
    g.Yaxis.AutomaticScale = true;
    return g;
}

}  // namespace pelmo::test
