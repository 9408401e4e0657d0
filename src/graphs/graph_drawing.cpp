/*
 * Paints a prepared graph on a plot target. DrawGraph sets the order: clear the page, lay the
 * background, write the legend, then draw the axes, the series and the points of a loaded data
 * file, so that later parts land on top. The legend uses a scale of its own, which is why it is
 * finished before DrawAxes. SeriesLookOf supplies both the plotted line and its legend sample,
 * which keeps the two alike. WriteLegendRows gets its column places and its sample painter from
 * the caller, so the row logic does not depend on one layout.
 */
#include "graphs/graph_drawing.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "graphs/graph_text.h"
#include "graphs/plot_funcs.h"
#include "model/conversions.h"
#include "platform/end_guard.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

// "and 6 more": the legend row that stands for the series it has no room for.
std::string MoreSeriesText(int32_t more) {
    std::string text = Str(2242);
    // The 6 is the length of the mark. A text without it is returned as it is.
    if (const std::size_t at = text.find("%Count"); at != std::string::npos)
        text.replace(at, 6, std::to_string(more));
    return text;
}

// Puts GraphKind back when the drawing ends, however it ends.
struct KindRestore {
    int32_t saved;
    // The initialiser saves the old kind before the body overwrites it.
    explicit KindRestore(int32_t kind) : saved(GraphKind) { GraphKind = kind; }
    ~KindRestore() {
        GraphKind = saved;
        AtEnd([] { Ui().SetMousePointer(vbDefault); });
    }
};

// The legend in its own scale to the right of the plot area.
void DrawLegend(const GraphData& g, PlotTarget& p, int32_t kind) {
    const std::string title = Str(1102);
    double h = std::fabs(p.TextHeight("["));
    const double d = p.ScaleHeight() - 4.5 * h;
    // Converts the line height from twips to legend units, where 1000 units stand for the height
    // less 4.5 lines. A height of 3675 with h 150 leaves d = 3000, so h becomes 50. A d of 0 would
    // divide by zero and leaves h alone.
    if (d != 0) h = h * 1000 / d;
    const double top = 2 * h + 1000;
    // The 2 h above 1000 and the 2.5 h below 0 make up the 4.5 h taken off before; changing one
    // without the other would make h wrong.
    p.SetScale(-200, top, 1650, std::min(-(2.5 * h + top), 1.0));
    const double sw = p.ScaleWidth();
    p.PrintAt(sw - 650 + p.TextWidth(title) / 2, top, title);
    const int32_t headerId = kind == kGraphNodeSeries ? 1087 : kind == kGraphDemand ? 1103 : 1902;
    p.PrintAt(sw - 640, top - 2 * h, Str(headerId));
    const double minRight = MinColumnRight(g, p, sw - 350, sw - 225);
    p.PrintRightAligned(minRight, top - 2 * h, Str(97));
    p.PrintRightAligned(sw - 225, top - 2 * h, Str(143));
    p.DrawWidth = 2;
    p.DrawStyle = kStyleSolid;

    auto sample = [&](int32_t i) {
        const SeriesLook look = SeriesLookOf(i);
        p.CurrentX = 1010;
        // WriteLegendRows prints row i at 1000 - 2 * i * h, and the sample lies one h below that.
        p.CurrentY = 1000 - (2 * i + 1) * h;
        p.DrawStyle = look.style;
        p.Line(p.CurrentX, p.CurrentY, p.CurrentX + 100, p.CurrentY, PaletteColor(look.colour));
        p.DrawStyle = kStyleSolid;
    };
    // Rows go down to the foot of the picture.
    const int32_t fit = h > 0 ? int32_t(std::floor((1000 + 1.5 * h) / (2 * h))) : kAllLegendRows;
    // With h 50, fit is floor(1075 / 100) = 10, and row 10 is printed at y 0.
    WriteLegendRows(g, p, kind, LegendRowPlaces{sw - 640, minRight, sw - 225, h, true}, fit, sample);
}

}  // namespace

double WriteLegendRows(const GraphData& g, PlotTarget& p, int32_t kind, const LegendRowPlaces& at,
                       int32_t fit, const std::function<void(int32_t)>& sample) {
    const std::string format = LegendNumberFormat(g);
    auto row = [&](int32_t i, const std::string& label, float minimum, float maximum) {
        const double y = 1000 - 2 * i * at.h;
        p.PrintAt(at.labelX, y, at.padLabels ? FixedField(label, 16) : label);
        p.PrintRightAligned(at.minRight, y, FormatGraphNumber(minimum, format));
        p.PrintRightAligned(at.maxRight, y, FormatGraphNumber(maximum, format));
    };
    // A series without a stored extreme shows 0.
    auto value = [](const VArray<float>& a, int32_t i) { return a.InRange(i) ? a(i) : 0.0f; };

    // The result is the y of the last row written, and stays NaN when the graph has no rows to
    // write.
    double last = std::nan("");
    if (kind == kGraphNodeSeries || kind == kGraphLinkSeries) {
        // Row i belongs to series i; series without values get no row.
        const int32_t series = std::min<int32_t>(g.SeriesCount, int32_t(g.ItemNames.size()));
        const int32_t shown = LegendSeriesRows(series, fit);
        for (int32_t i = 1; i <= shown; ++i) {
            row(i, g.ItemNames[std::size_t(i - 1)], value(g.SeriesMin, i), value(g.SeriesMax, i));
            sample(i);
            last = 1000 - 2 * i * at.h;
        }
        if (shown < series) {
            last = 1000 - 2 * (shown + 1) * at.h;
            p.PrintAt(at.labelX, last, MoreSeriesText(series - shown));
        }
    } else if (kind == kGraphDemand && g.SeriesCount >= 2 && !g.ItemNames.empty()) {
        // Series 1 is the demand entered, series 2 the calculated consumption.
        for (int32_t i = 1; i <= 2; ++i) {
            row(i, Str(i == 1 ? 1104 : 1097), value(g.SeriesMin, i), value(g.SeriesMax, i));
            sample(i);
        }
        const int32_t labels[] = {1099, 1100, 1101};
        for (int32_t t = 1; t <= 3; ++t) {
            // The two series rows stand at 2 h and 4 h below 1000, so the totals follow at 6 h, 8
            // h and 10 h. The limit `fit` plays no part for this kind.
            last = 1000 - (4 + 2 * t) * at.h;
            p.PrintAt(at.labelX, last, FixedField(Str(labels[t - 1]), 16));
            p.PrintRightAligned(at.maxRight, last, FormatGraphNumber(value(g.SeriesTotals, t), "0.0"));
        }
    }
    return last;
}

double MinColumnRight(const GraphData& g, PlotTarget& p, double standard, double maxRight) {
    // The heading over the maxima counts towards the width as well as the numbers.
    double widest = p.TextWidth(Str(143));
    const std::string format = LegendNumberFormat(g);
    for (int32_t s = 1; s <= g.SeriesCount && g.SeriesMax.InRange(s); ++s)
        widest = std::max(widest, p.TextWidth(FormatGraphNumber(g.SeriesMax(s), format)));
    // The column of minima moves left only when the maxima need the room: standard 1300, maxRight
    // 1425, widest 200 and a blank of 20 give min(1300, 1205) = 1205.
    return std::min(standard, maxRight - widest - p.TextWidth(" "));
}

SeriesLook SeriesLookOf(int32_t series, bool colour) {
    static constexpr int32_t kStyles[] = {kStyleSolid, kStyleDash, kStyleDot, kStyleDashDot,
                                          kStyleDashDotDot};
    // Numbers below 1 get the look of series 1.
    const int32_t k = std::max(series, 1) - 1;
    if (!colour) return SeriesLook{1, kStyles[k % 5]};
    // The colour changes first and the style after each 14 series: series 15 has colour 1 again
    // but dashed. The pairs repeat from series 71; without colour the styles repeat from series 6.
    return SeriesLook{k % 14 + 1, kStyles[(k / 14) % 5]};
}

std::string LegendNumberFormat(const GraphData& g) {
    // The series the legend has rows for: the elements', or the demand graph's two.
    const int32_t rows = g.GraphSort == kGraphDemand
                             ? std::min(g.SeriesCount, 2)
                             : std::min<int32_t>(g.SeriesCount, int32_t(g.ItemNames.size()));
    double smallest = 0;
    for (int32_t s = 1; s <= rows && g.SeriesMin.InRange(s) && g.SeriesMax.InRange(s); ++s) {
        const double change = double(g.SeriesMax(s)) - double(g.SeriesMin(s));
        // A constant series is passed over: its change of 0 has no logarithm and needs no
        // decimals. A `smallest` of 0 means none was found yet.
        if (change > 0 && std::isfinite(change) && (smallest == 0 || change < smallest)) smallest = change;
    }
    int32_t decimals = 1;
    // Enough decimals to show the smallest change with two digits: 0.03 has the power -2 and gives
    // 3 decimals. A change of 25 would give 0 and is raised to 1.
    if (smallest > 0) decimals = std::clamp(1 - int32_t(std::floor(std::log10(smallest))), 1, 6);
    return "0." + std::string(std::size_t(decimals), '0');
}

void DrawDataFilePoints(const GraphData& g, PlotTarget& p,
                        const std::function<void(std::span<const float>, std::span<const float>)>& draw) {
    if (!g.DataFileLoaded || g.DataPointCount < 1) return;
    std::vector<float> dx, dy;
    for (int32_t j = 1; j <= g.DataPointCount && g.DataX.InRange(j) && g.DataY.InRange(j); ++j) {
        dx.push_back(g.DataX(j));
        dy.push_back(g.DataY(j));
    }
    const bool bold = p.Font.bold;
    p.Font.bold = true;
    // The spans given to `draw` point into the local dx and dy, so it must not keep them after it
    // returns.
    draw(dx, dy);
    p.Font.bold = bold;
}

int32_t LegendSeriesRows(int32_t series, int32_t fit) {
    // When the series do not fit, one row is given up for the text that counts the rest: with fit
    // 5, five series get five rows, but six get four and "2 more". A single series gets its row
    // even when fit is 0.
    if (series <= std::max(fit, 1)) return std::max(series, 0);
    return std::max(fit - 1, 0);
}

int32_t DrawGradient(const GraphData& g, PlotTarget& p) {
    if (!g.GradientBackground) return kGraphWhite;
    const int32_t height = RoundHalfEven(p.ScaleHeight());
    const int32_t width = RoundHalfEven(p.ScaleWidth());
    // The height is a divisor below, so a picture that rounds to nothing must leave here.
    if (height == 0 || width == 0) return kGraphPaleYellow;
    float blue = 255.0f;
    // The step applies to each pass of the loop, and a pass moves 2 twips, so blue falls by about
    // 55 over the whole height, from 255 to 200.
    const float step = -110.0f / float(height);
    // Bands of 3 twips, each a step less blue; neighbours of one colour are filled at once.
    int32_t runStart = 0, runColour = -1, lastBand = 0;
    for (int32_t y = 0; y <= height; y += 2) {
        const int32_t b = std::clamp(RoundHalfEven(blue), 0, 255);
        // Blue sits in the high byte. Red and green stay full, so less blue means a deeper yellow.
        const int32_t colour = 255 | (255 << 8) | (b << 16);
        if (colour != runColour) {
            if (runColour >= 0) p.BoxFilled(-1, runStart - 1, width, lastBand + 2, runColour);
            runStart = y;
            runColour = colour;
        }
        lastBand = y;
        blue = blue + step;
    }
    // A run is filled when the next colour begins, so the last run has to be filled after the
    // loop.
    if (runColour >= 0) p.BoxFilled(-1, runStart - 1, width, lastBand + 2, runColour);
    return kGraphPaleYellow;
}

int32_t DrawGraph(GraphData& g, PlotTarget& p, bool absoluteValues, const std::string& title) {
    KindRestore kindRestore(g.GraphSort);
    const int32_t kind = g.GraphSort;
    const PlotFont saved = p.Font;
    p.Font = PlotFont{"Arial", 7, false};
    Ui().SetMousePointer(vbHourglass);
    p.SetTwipsScale();
    p.Clear(kGraphWhite);

    // An automatic horizontal scale starts from the prepared range each time, as the
    // vertical one does: rounded in place, it would grow by an interval on every paint.
    if (g.Xaxis.AutomaticScale) {
        g.Xaxis.Min = g.XMin;
        g.Xaxis.Max = g.XMax;
    }
    CGraphAxis& y = g.Yaxis;
    if (y.AutomaticScale) {
        if (absoluteValues) {
            // With absolute values the axis runs from 0 to the larger magnitude: -30 .. 20 becomes
            // 0 .. 30.
            y.Max = std::fabs(g.YMax) < std::fabs(g.YMin) ? std::fabs(g.YMin) : std::fabs(g.YMax);
            y.Min = 0;
        } else {
            y.Min = g.YMin;
            y.Max = g.YMax;
        }
        // The extra data can only widen an automatic axis: series from 2 to 8 with data from 5 to
        // 12 give 2 .. 12. A fixed axis ignores them.
        if (g.DataFileLoaded) {
            if (float(y.Min) > g.DataYMin) y.Min = g.DataYMin;
            if (float(y.Max) < g.DataYMax) y.Max = g.DataYMax;
        }
    }
    p.SetTwipsScale();
    const int32_t background = DrawGradient(g, p);
    if (kind != kGraphCurve) DrawLegend(g, p, kind);
    // The legend used the small font set above; the axes go back to the target's own font with its
    // size rounded.
    PlotFont restored = saved;
    restored.size = std::round(saved.size);
    p.Font = restored;

    DrawAxes(p, true, title, g.Xaxis, g.Yaxis);
    const std::vector<float> x = g.XPoints();
    if (kind != kGraphCurve) {
        for (int32_t s = 1; s <= g.SeriesCount; ++s) {
            const std::vector<float> values = g.SeriesRow(s, absoluteValues);
            // Both lists may be shorter than PointCount, so the spans are cut to the common length
            // and each value keeps its time.
            const std::size_t n = std::min(x.size(), values.size());
            const std::span<const float> xs(x.data(), n), ys(values.data(), n);
            const SeriesLook look = SeriesLookOf(s);
            // Rows 2 and 3 of a single tank are its level limits, not elements, so they get a thin
            // dashed line instead of the look their number would give.
            if (kind == kGraphNodeSeries && g.SingleTank && s >= 2)
                PlotSeries(p, xs, ys, kStyleDash, 1, 0, "");
            else
                PlotSeries(p, xs, ys, look.style, 2, look.colour, "");
        }
    } else {
        const std::vector<float> values = g.YPoints();
        const std::size_t n = std::min(x.size(), values.size());
        PlotSeries(p, std::span<const float>(x.data(), n), std::span<const float>(values.data(), n),
                   kStyleSolid, 2, 1, "");
    }
    // Drawn last, so that the marks lie over the series lines.
    DrawDataFilePoints(g, p, [&p](std::span<const float> x, std::span<const float> y) {
        PlotSeries(p, x, y, kStyleNone, 2, 4, "x");
    });
    p.Font = restored;
    return background;
}

}  // namespace pelmo
