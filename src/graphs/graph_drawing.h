#pragma once
// Drawing a whole graph on its picture: the background, the legend to the right of the plot
// area, the frame with both axes, every series and the extra data set. Everything comes from
// the graph's data; no file is read and the network is not looked at (the legend names are
// those kept when the graph was prepared).
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>

#include "graphs/graph_data.h"
#include "graphs/plot_target.h"

namespace pelmo {

// Background colours of the window: white, or pale yellow behind the band background.
inline constexpr int32_t kGraphWhite = 0xFFFFFF;
inline constexpr int32_t kGraphPaleYellow = 255 | (255 << 8) | (200 << 16);

// Draws the graph; absoluteValues plots the absolute values of the series (the window's
// check box); a title is written above the plot area (the copied picture). GraphKind holds
// the graph's kind while it draws and is put back afterwards. Returns the background colour
// the window and its check box take.
int32_t DrawGraph(GraphData& graph, PlotTarget& picture, bool absoluteValues, const std::string& title = "");

// The look of series s (from 1): its colour number and line style. In colour the fourteen
// colours come solid, then again dashed, dotted, dash-dot and dash-dot-dot, so that seventy
// series each look different; in black and white (colour 1) the five styles in turn. Every
// series gets a look: none is left undrawn.
struct SeriesLook {
    int32_t colour = 1;
    int32_t style = kStyleSolid;
};
SeriesLook SeriesLookOf(int32_t series, bool colour = true);
// The number format of the legend's minimum and maximum: one decimal, or as many more as the
// smallest change of a series in the legend needs to show with two digits (at most six), so
// that 28.21 and 28.43 do not both read 28.2.
std::string LegendNumberFormat(const GraphData& graph);
// The legend rows of `series` series where `fit` rows have room: all of them, or fit - 1 and
// one row that tells how many more the graph draws.
int32_t LegendSeriesRows(int32_t series, int32_t fit);
// Where the rows of a legend stand in its scale: row i at y = 1000 - 2 i h, its label from
// labelX (padded to 16 characters with padLabels), its minimum right-aligned at minRight
// and its maximum at maxRight.
struct LegendRowPlaces {
    double labelX = 0, minRight = 0, maxRight = 0, h = 0;
    bool padLabels = false;
};
inline constexpr int32_t kAllLegendRows = std::numeric_limits<int32_t>::max();
// The rows of a legend below its header, on the screen and on paper alike: a row a series of
// a time series with its sample line (sample(i)) where `fit` rows have room, the last of them
// telling how many more there are when not all do; or the demand graph's two rows and its
// three totals. Returns the y of the last row written (NaN for none).
double WriteLegendRows(const GraphData& graph, PlotTarget& target, int32_t kind, const LegendRowPlaces& at,
                       int32_t fit, const std::function<void(int32_t)>& sample);
// The extra data set read from the graph's data file, handed to draw (the screen's or the
// printer's series drawing) as its x and y values while the font is bold for the "x" markers;
// nothing without one.
void DrawDataFilePoints(const GraphData& graph, PlotTarget& target,
                        const std::function<void(std::span<const float>, std::span<const float>)>& draw);
// Where the legend's "min" column ends: at `standard`, or further left when the widest
// "max" text (right-aligned at maxRight) would otherwise run into it.
double MinColumnRight(const GraphData& graph, PlotTarget& target, double standard, double maxRight);
// The band background (only with GradientBackground): from white at the top to pale yellow
// at the bottom. Expects the picture in twips; returns the window's background colour.
int32_t DrawGradient(const GraphData& graph, PlotTarget& picture);

}  // namespace pelmo
