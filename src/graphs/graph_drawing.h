#pragma once
// Drawing a whole graph on its picture: the background, the legend to the right of the plot
// area, the frame with both axes, every series and the extra data set. Everything comes from
// the graph's data; no file is read and the network is not looked at (the legend names are
// those kept when the graph was prepared).
#include <cstdint>

#include "graphs/graph_data.h"
#include "graphs/plot_target.h"

namespace pelmo {

// Background colours of the window: white, or pale yellow behind the band background.
inline constexpr int32_t kGraphWhite = 0xFFFFFF;
inline constexpr int32_t kGraphPaleYellow = 255 | (255 << 8) | (200 << 16);

// Draws the graph; absoluteValues plots the absolute values of the series (the window's
// check box). GraphKind holds the graph's kind while it draws and is put back afterwards.
// Returns the background colour the window and its check box take.
int32_t DrawGraph(GraphData& graph, PlotTarget& picture, bool absoluteValues);
// Where the legend's "min" column ends: at `standard`, or further left when the widest
// "max" text (right-aligned at maxRight) would otherwise run into it.
double MinColumnRight(const GraphData& graph, PlotTarget& target, double standard, double maxRight);
// The band background (only with GradientBackground): from white at the top to pale yellow
// at the bottom. Expects the picture in twips; returns the window's background colour.
int32_t DrawGradient(const GraphData& graph, PlotTarget& picture);

}  // namespace pelmo
