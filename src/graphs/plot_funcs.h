#pragma once
// The plotting routines of the graphs, once for a picture on the screen and once for the
// printed page. They work in plot units: the plot area is the square 0 .. 1000 both ways,
// x to the right and y upwards. The axes routine sets the target's user scale around that
// square and keeps the mapping of data values to plot units in the module state below,
// which the series routines then use: draw the axes first, then the series of the same
// graph on the same target.
#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "graphs/plot_target.h"
#include "model/graph_series.h"

namespace pelmo {

// The mapping of the last axes drawn (screen or printer) and the printed page's margins.
struct PlotState {
    double PlotXScale = 1, PlotXMin = 0, PlotXMax = 1000;
    double PlotYScale = 1, PlotYMin = 0, PlotYMax = 1000;
    double XLabelGap = 0, YLabelGap = 0;
    // The right edge of the last label written on the horizontal axis: a label that would
    // overlap it is left out (its tick stays).
    double XLabelRight = -1E300;
    double PrintMarginLeft = 0, PrintMarginRight = 0, PrintMarginTop = 0, PrintMarginBottom = 0;
    // The printed grid's colour: the screen's (colour 6) on a page in colour, grey in black
    // and white.
    int32_t PrintGridColor = PaletteColor(6);
};
PlotState& Plot();

// The most tick positions one axis gets; a finer interval is replaced by the rounded one.
inline constexpr int32_t kMaxAxisTicks = 500;

// ---------------------------------------------------------------------------------------
// Screen

// Layout, titles, both axes (scaled by SetAxisScale) and the frame (a closed box when
// boxed, else the left and bottom axis lines).
void DrawAxes(PlotTarget& target, bool boxed, const std::string& title, CGraphAxis& xAxis, CGraphAxis& yAxis);
// Grid (dotted, colour 6, when ShowGrid), ticks and labels of one axis; nothing for an
// interval of 0 or less or a range below 1E-10. A "0.#" kind of number format, and
// "Standard" below an interval of 0.01, gains the decimals the interval needs.
void DrawAxisTicks(PlotTarget& target, const CGraphAxis& axis);
// One tick and its label at a position in plot units: time texts on the horizontal axis of
// the time graphs (GraphKind 3, 4 and 8), the number format otherwise. A horizontal label
// that would run into the one before it is left out.
void DrawXTickLabel(PlotTarget& target, double position, double value, const std::string& format);
void DrawYTickLabel(PlotTarget& target, double position, double value, const std::string& format);
// One series of points 1 .. count (x[0], y[0] is point 1) as lines clipped to the plot band
// (style 5: no lines) and, when marker is not empty, the marker text centred on every point
// inside the axis ranges. Nothing for a colour number outside 0 .. 14 or count 0.
void PlotSeries(PlotTarget& target, std::span<const float> x, std::span<const float> y, int32_t style,
                int32_t width, int32_t color, const std::string& marker);
// One segment in plot units: left out when it begins left of 0 or ends right of 1000.1,
// clipped to the band 0 .. 1000 vertically.
void PlotSegment(PlotTarget& target, float x1, float y1, float x2, float y2);
// A text centred on a point in plot units.
void PlotLabel(PlotTarget& target, float x, float y, const std::string& text);

// ---------------------------------------------------------------------------------------
// Printer

// Runs one step of a print-out; a failure inside it skips the rest of that step only.
template <class F>
void PrintStep(F&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

void SetPrintArea(double left, double right, double top, double bottom);
void PrintAxes(PlotTarget& printer, bool boxed, const std::string& title, CGraphAxis& xAxis,
               CGraphAxis& yAxis);
// As DrawAxisTicks; the grid in Plot().PrintGridColor.
void PrintAxisTicks(PlotTarget& printer, const CGraphAxis& axis);
// As PlotSeries with lines 4 dots wide and markers 2. Nothing for a colour number outside
// 0 .. 14, a style outside 0 .. 6 or count 0.
void PrintSeries(PlotTarget& printer, std::span<const float> x, std::span<const float> y, int32_t style,
                 int32_t color, const std::string& marker);
void PrintSegment(PlotTarget& printer, float x1, float y1, float x2, float y2, float low, float high);
void PrintLabel(PlotTarget& printer, float x, float y, const std::string& text);

}  // namespace pelmo
