/*
 * Draws axes and series of a graph in a square of 1000 by 1000 plot units, on the screen or on
 * paper. The axes routines set the target's scale, write titles and ticks, and leave the data
 * mapping in the shared PlotState. The series routines map their points through that state, clip
 * the segments and hand them to the target, so they depend on the axes drawn last. Both sides
 * share the helpers for ticks, mapping and clipping, but paper gets its layout from page margins
 * and runs its axes in separate guarded steps.
 */
#include "graphs/plot_funcs.h"

#include <cmath>
#include <exception>
#include <vector>

#include "calc/results_times.h"
#include "graphs/axis_scale.h"
#include "graphs/graph_text.h"
#include "shell/shell_state.h"

namespace pelmo {

// One state serves screen and printer alike. Drawing axes on another target replaces the mapping,
// so finish the series of one graph before starting the next.
PlotState& Plot() {
    static PlotState state;
    return state;
}

namespace {

// The values at which an axis gets its ticks: from Min by Interval, summed in single
// precision, up to Max with a tolerance of 0.0001 that keeps the last tick. An interval
// that would give more than kMaxAxisTicks ticks is replaced by the rounded interval of the
// range; a sum that no longer grows ends the loop. `used` is the interval taken.
std::vector<float> TickValues(const CGraphAxis& axis, double& used) {
    std::vector<float> ticks;
    double interval = axis.Interval;
    used = interval;
    const double range = axis.Max - axis.Min;
    // Written as negated comparisons so that a NaN interval or range also ends here, with no
    // ticks.
    if (!(interval > 0) || !std::isfinite(interval) || !(range > 0) || !std::isfinite(range)) return ticks;
    // A range of 0 to 1000 with interval 1 would need 1000 steps, above the limit of 500, so the
    // rounded interval takes over. If that is still too fine, the axis gets no ticks.
    if (range / interval > kMaxAxisTicks) {
        interval = RoundedInterval(float(axis.Min), float(axis.Max));
        if (!(interval > 0) || range / interval > kMaxAxisTicks) return ticks;
        used = interval;
    }
    const float stop = float(axis.Max + 0.0001);
    float v = float(axis.Min);
    // The <= lets 501 values through, which 500 steps need: 0 to 500 by 1 has a tick at both ends.
    while (v <= stop && int32_t(ticks.size()) <= kMaxAxisTicks) {
        ticks.push_back(v);
        const float next = float(v + interval);
        // At 1E8 neighbouring single values lie 8 apart, so adding 1 gives the same number again;
        // without this test the loop would fill up with equal ticks.
        if (!(next > v)) break;
        v = next;
    }
    return ticks;
}

// The number format of the labels: a "0.#" kind of format gains decimals until it shows
// the interval, so that neighbouring labels never read alike.
std::string LabelFormat(const std::string& format, double interval) {
    if (!(interval > 0)) return format;
    // The decimals come from the size of the interval: 0.005 gives 2.30, rounded up to 3, so "0.#"
    // becomes "0.###". The 1E-9 keeps an exact power such as 0.01 at 2 when the logarithm comes
    // out slightly high. Intervals of 1 or more need none.
    const int needed = std::min(9, int(std::ceil(-std::log10(interval) - 1E-9)));
    // "Standard" shows two decimals: a finer interval gets the decimals it needs.
    if (format == "Standard") return needed > 2 ? "0.00" + std::string(std::size_t(needed - 2), '#') : format;
    if (format.size() < 2 || format.compare(0, 2, "0.") != 0) return format;
    // A format with any other character, such as "0.0%", is returned unchanged, because digits
    // added after the percent sign would break it.
    if (format.find_first_not_of("0#", 2) != std::string::npos) return format;
    const int shown = int(format.size()) - 2;
    return needed > shown ? format + std::string(std::size_t(needed - shown), '#') : format;
}

// The mapping of one axis; an axis without width maps one unit either side of its value.
void SetMapping(const CGraphAxis& axis, double& scale, double& minimum, double& maximum) {
    minimum = axis.Min;
    maximum = axis.Max;
    // With Min and Max both 5 the range becomes 4 to 6 and the scale 500, so the value 5 lands at
    // 500, the middle of the plot, instead of dividing by zero.
    if (!(maximum != minimum) || !std::isfinite(maximum - minimum)) {
        minimum = axis.Min - 1;
        maximum = axis.Max + 1;
    }
    scale = 1000 / (maximum - minimum);
}

// The subtraction runs in double and is narrowed at the end, which keeps the offset from the axis
// minimum as exact as the inputs allow. For a range of 0 to 50 the scale is 20, so 25 maps to 500.
float MapX(float x) {
    return float((double(x) - Plot().PlotXMin) * Plot().PlotXScale);
}
float MapY(float y) {
    return float((double(y) - Plot().PlotYMin) * Plot().PlotYScale);
}

// The limits are narrowed to single precision like the points. A point stored as 0.1 in single is
// slightly above 0.1 in double and would otherwise fall outside a maximum of 0.1. A NaN coordinate
// fails the test and gets no marker.
bool InAxisRanges(float x, float y) {
    const PlotState& p = Plot();
    return float(p.PlotXMin) <= x && x <= float(p.PlotXMax) && float(p.PlotYMin) <= y &&
           y <= float(p.PlotYMax);
}

// Clips (x1, y1)-(x2, y2) to the band low .. high in y; false when nothing of it remains.
bool ClipToBand(float& x1, float& y1, float& x2, float& y2, float low, float high) {
    if (y1 >= low && y1 <= high && y2 >= low && y2 <= high) return true;
    if ((y1 > high && y2 > high) || (y1 < low && y2 < low)) return false;
    // The slope below divides by the run in x, so equal x values must leave before it. The two
    // tests above have already settled horizontal segments, so the slope is not zero when the clip
    // divides by it.
    if (float(x2 - x1) == 0) return false;
    const float m = (y2 - y1) / (x2 - x1);
    // An end beyond the band moves along the line to the edge it crossed.
    auto clip = [m, low, high](float& x, float& y) {
        if (y > high || y < low) {
            const float edge = y > high ? high : low;
            // For (0, 500)-(100, 1500) with high 1000 the slope is 10, and the second end moves to
            // x = (1000 + 1000 - 1500) / 10 = 50, y = 1000.
            x = (m * x + edge - y) / m;
            y = edge;
        }
    };
    clip(x1, y1);
    clip(x2, y2);
    return true;
}

// The grid of one axis as the screen shows it: thin dotted lines across the plot area at
// the ticks, in the colour given.
void GridLines(PlotTarget& target, const CGraphAxis& axis, const std::vector<float>& ticks, float scale,
               int32_t color) {
    // Style and width are put back at the end, since the tick marks and the frame drawn afterwards
    // use the target's current values. The colour is passed with the line, so ForeColor is not
    // touched.
    const int32_t style = target.DrawStyle, width = target.DrawWidth;
    target.DrawStyle = kStyleDot;
    target.DrawWidth = 1;
    for (float v : ticks) {
        const float pos = float(float(double(v) - axis.Min) * scale);
        if (axis.AxisType == 1)
            target.Line(pos, 0, pos, 1000, color);
        else
            target.Line(0, pos, 1000, pos, color);
    }
    target.DrawStyle = style;
    target.DrawWidth = width;
}

std::string XLabelText(double value, const std::string& format) {
    if (GraphKind == 3 || GraphKind == 4 || GraphKind == 8) return FormatTimeValue(float(value), false);
    return FormatGraphNumber(value, format);
}

// The ticks of an axis with their labels, and its grid in gridColor when the axis shows one:
// under the labels, or over them with gridOverLabels.
void AxisTicks(PlotTarget& target, const CGraphAxis& axis, int32_t gridColor, bool gridOverLabels) {
    // Forgets the last label of the previous axis, which could otherwise suppress the first labels
    // of this one.
    Plot().XLabelRight = -1E300;
    double interval = 0;
    const std::vector<float> ticks = TickValues(axis, interval);
    // Takes the interval really used, not axis.Interval, because TickValues may have replaced it
    // by a coarser one.
    const std::string format = LabelFormat(axis.NumberFormat, interval);
    // Positions come from the axis itself, since the shared mapping is set only after the ticks
    // are drawn. A range of zero makes this infinite, but then there are no ticks to place.
    const float s = float(1000 / (axis.Max - axis.Min));
    auto position = [&axis, s](float v) { return float(float(double(v) - axis.Min) * s); };
    if (axis.ShowGrid && !gridOverLabels) GridLines(target, axis, ticks, s, gridColor);
    for (float v : ticks) {
        if (axis.AxisType == 1)
            DrawXTickLabel(target, position(v), v, format);
        else
            DrawYTickLabel(target, position(v), v, format);
    }
    if (axis.ShowGrid && gridOverLabels) GridLines(target, axis, ticks, s, gridColor);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Screen

void DrawAxes(PlotTarget& target, bool boxed, const std::string& title, CGraphAxis& xAxis,
              CGraphAxis& yAxis) {
    PlotState& p = Plot();
    p.XLabelRight = -1E300;
    // The text height is measured in twips first, to be compared with the surface height; the user
    // scale can only be worked out from that ratio.
    target.SetTwipsScale();
    const double h = std::fabs(target.TextHeight("["));
    // A picture lower than about five text lines keeps at least one line's room.
    double d = target.HeightTwips() - 4.5 * h;
    if (d < h) d = h;
    // Makes t one text line in plot units. With h = 200 and a height of 4900 twips, d is 4000 and
    // t is 50. The scale then spans 1225 units: 1000 for the plot, two lines above it and two and
    // a half below, and 200 twips are again 50 units.
    const float t = h > 0 ? float(1000 * h / d) : 0.0f;
    target.SetScale(-200, 1000 + 2 * double(t), 1650, -(1000 + 2 * double(t)) - 2.5 * double(t));
    p.XLabelGap = t / 4;
    p.YLabelGap = p.XLabelGap;

    target.CurrentY = target.ScaleTop();
    target.CurrentX = 450 - target.TextWidth(title) / 2;
    target.Print(title);
    target.CurrentX = 500 - target.TextWidth(xAxis.Title) / 2;
    target.CurrentY = -double(t) - p.XLabelGap;
    target.Print(xAxis.Title);
    target.CurrentX = 0;
    // Print places the top edge of a text, so one line height above 1000 rests the title on the
    // upper edge of the plot.
    target.CurrentY = 1000 + std::fabs(target.TextHeight(yAxis.Title));
    target.Print(yAxis.Title);

    // For both axes the order is scaling, ticks, mapping: the later two read the range that
    // SetAxisScale leaves in the axis.
    SetAxisScale(xAxis);
    DrawAxisTicks(target, xAxis);
    SetMapping(xAxis, p.PlotXScale, p.PlotXMin, p.PlotXMax);
    SetAxisScale(yAxis);
    DrawAxisTicks(target, yAxis);
    SetMapping(yAxis, p.PlotYScale, p.PlotYMin, p.PlotYMax);

    if (boxed) {
        target.Box(0, 0, 1000, 1000, target.ForeColor);
    } else {
        target.Line(0, 0, 0, 1000);
        target.Line(0, 0, 1000, 0);
    }
}

void DrawAxisTicks(PlotTarget& target, const CGraphAxis& axis) {
    // A negative interval passes this test but yields no ticks in TickValues.
    if (axis.Max - axis.Min < 1E-10 || axis.Interval == 0) return;
    AxisTicks(target, axis, PaletteColor(6), false);
}

void DrawXTickLabel(PlotTarget& target, double position, double value, const std::string& format) {
    const double gap = Plot().XLabelGap;
    // The tick is drawn before the overlap test, so a left-out label keeps its mark.
    target.Line(position, gap, position, 0);
    const std::string text = XLabelText(value, format);
    const double width = target.TextWidth(text);
    const double left = position - width / 2;
    // The new label must start at least one blank after the last one written: with that ending at
    // 120 and a blank of 10, it needs a left edge of 130 or more. This relies on ticks arriving
    // from left to right.
    if (left < Plot().XLabelRight + target.TextWidth(" ")) return;
    Plot().XLabelRight = left + width;
    target.CurrentY = -gap;
    target.CurrentX = left;
    target.Print(text);
}

void DrawYTickLabel(PlotTarget& target, double position, double value, const std::string& format) {
    const double gap = Plot().YLabelGap;
    target.Line(0, position, gap, position);
    const std::string text = FormatGraphNumber(value, format);
    // Half a line above the position centres the text on the tick, as y grows upwards and the text
    // hangs down from its top edge. The x position then sets its right edge one gap left of the
    // axis.
    target.CurrentY = position + std::fabs(target.TextHeight(text)) / 2;
    target.CurrentX = -gap - target.TextWidth(text);
    target.Print(text);
}

void PlotSeries(PlotTarget& target, std::span<const float> x, std::span<const float> y, int32_t style,
                int32_t width, int32_t color, const std::string& marker) {
    // Points beyond the shorter of the two spans are ignored.
    const std::size_t count = std::min(x.size(), y.size());
    if (color >= 15 || color < 0 || count == 0) return;
    const int32_t savedStyle = target.DrawStyle, savedWidth = target.DrawWidth, savedFore = target.ForeColor;
    if (style != kStyleNone && count != 1) {
        target.DrawStyle = style;
        target.DrawWidth = width;
        target.ForeColor = PaletteColor(color);
        float px = MapX(x[0]), py = MapY(y[0]);
        for (std::size_t i = 1; i < count; ++i) {
            const float qx = MapX(x[i]), qy = MapY(y[i]);
            PlotSegment(target, px, py, qx, qy);
            // The start point moves on even when PlotSegment left the piece out, so the next
            // segment never bridges a gap.
            px = qx;
            py = qy;
        }
        target.DrawStyle = savedStyle;
    }
    // After lines have been drawn ForeColor still holds the series colour here, so markers match
    // their line; it is restored only at the end.
    if (!marker.empty())
        for (std::size_t i = 0; i < count; ++i)
            if (InAxisRanges(x[i], y[i])) PlotLabel(target, MapX(x[i]), MapY(y[i]), marker);
    target.DrawWidth = savedWidth;
    target.ForeColor = savedFore;
}

void PlotSegment(PlotTarget& target, float x1, float y1, float x2, float y2) {
    // Assumes x runs from left to right. A segment crossing a side edge is dropped whole, not cut.
    // The extra 0.1 keeps a last point that rounding pushed just past 1000, and the negation also
    // drops NaN.
    if (!(x1 >= 0 && x2 <= 1000.1f)) return;
    if (!ClipToBand(x1, y1, x2, y2, 0, 1000)) return;
    target.Line(x1, y1, x2, y2);
}

void PlotLabel(PlotTarget& target, float x, float y, const std::string& text) {
    target.CurrentY = y + std::fabs(target.TextHeight(text)) / 2;
    target.CurrentX = x - target.TextWidth(text) / 2;
    target.Print(text);
}

// ---------------------------------------------------------------------------------------
// Printer

void SetPrintArea(double left, double right, double top, double bottom) {
    // The margins are fractions of the page and stay until the next call; PrintAxes reads them, so
    // set them first.
    PlotState& p = Plot();
    p.PrintMarginLeft = left;
    p.PrintMarginRight = right;
    p.PrintMarginTop = top;
    p.PrintMarginBottom = bottom;
}

void PrintAxes(PlotTarget& printer, bool boxed, const std::string& title, CGraphAxis& xAxis,
               CGraphAxis& yAxis) {
    PlotState& p = Plot();
    // Shared by the steps below: it stays 0 if measuring the text fails, and the titles then sit
    // closer to the plot.
    double t = 0;
    PrintStep([&] {
        printer.SetTwipsScale();
        const double hf = 1 - p.PrintMarginLeft - p.PrintMarginRight;
        const double vf = 1 - p.PrintMarginTop - p.PrintMarginBottom;
        // w and v are the whole page in plot units, chosen so that the part inside the margins is
        // 1650 wide and 1400 high. With left and right margins of 0.1, w is 2062.5 and the scale
        // starts at -406.25, which puts -200 at the left margin.
        const double w = 1650 / hf, v = 1400 / vf;
        if (!(hf > 0) || !(vf > 0)) return;
        printer.SetScale(-200 - w * p.PrintMarginLeft, v * p.PrintMarginTop + 1200,
                         w * (p.PrintMarginLeft + p.PrintMarginRight) + 1650,
                         -1400 - v * (p.PrintMarginTop + p.PrintMarginBottom));
    });
    PrintStep([&] {
        // Measured after the scale is set, hence in plot units. On paper the scale follows from
        // the margins and the line height from the scale, the reverse of DrawAxes.
        t = std::fabs(printer.TextHeight("["));
        p.XLabelGap = t / 2;
        p.YLabelGap = p.XLabelGap;
    });
    PrintStep([&] {
        std::string trimmed = title;
        // For a title of blanks alone the first erase empties the string; the second then gets
        // npos + 1, which wraps to 0, and is harmless.
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        printer.CurrentX = 450 - printer.TextWidth(trimmed) / 2;
        printer.CurrentY = 3 * t + 1000;
        printer.Print(title);
    });
    PrintStep([&] {
        printer.CurrentX = 500 - printer.TextWidth(xAxis.Title) / 2;
        // The tick labels start half a line below the axis and are one line high, so starting two
        // lines down leaves half a line free.
        printer.CurrentY = -t - 2 * p.XLabelGap;
        printer.Print(xAxis.Title);
    });
    PrintStep([&] {
        printer.CurrentX = 0;
        printer.CurrentY = 1000 + p.XLabelGap + t;
        printer.Print(yAxis.Title);
    });
    // Scaling, ticks and mapping are separate steps so that a failure while printing ticks still
    // leaves the mapping set for the series that follow.
    PrintStep([&] { SetAxisScale(xAxis); });
    PrintStep([&] { PrintAxisTicks(printer, xAxis); });
    PrintStep([&] { SetMapping(xAxis, p.PlotXScale, p.PlotXMin, p.PlotXMax); });
    PrintStep([&] { SetAxisScale(yAxis); });
    PrintStep([&] { PrintAxisTicks(printer, yAxis); });
    PrintStep([&] { SetMapping(yAxis, p.PlotYScale, p.PlotYMin, p.PlotYMax); });
    PrintStep([&] {
        if (boxed) {
            printer.Box(0, 0, 1000, 1000, PaletteColor(0));
        } else {
            printer.Line(0, 0, 0, 1000);
            printer.Line(0, 0, 1000, 0);
        }
    });
}

void PrintAxisTicks(PlotTarget& printer, const CGraphAxis& axis) {
    // Zero or negative ranges need no test here, as TickValues returns no ticks for them.
    if (axis.Interval == 0) return;
    // On paper as on the screen: light dotted lines, never heavy black ones.
    AxisTicks(printer, axis, Plot().PrintGridColor, true);
}

void PrintSeries(PlotTarget& printer, std::span<const float> x, std::span<const float> y, int32_t style,
                 int32_t color, const std::string& marker) {
    const std::size_t count = std::min(x.size(), y.size());
    if (color >= 15 || color < 0 || count == 0 || style < 0 || style > kStyleInsideSolid) return;
    const int32_t savedStyle = printer.DrawStyle, savedWidth = printer.DrawWidth,
                  savedFore = printer.ForeColor;
    if (style != kStyleNone && count != 1) {
        printer.DrawStyle = style;
        printer.DrawWidth = 4;
        printer.ForeColor = PaletteColor(color);
        float px = MapX(x[0]), py = MapY(y[0]);
        for (std::size_t i = 1; i < count; ++i) {
            const float qx = MapX(x[i]), qy = MapY(y[i]);
            // The sides are tested here because PrintSegment clips only vertically. As on the
            // screen, x must ascend, and a segment reaching past a side is left out whole.
            if (px >= 0 && qx <= 1000) PrintSegment(printer, px, py, qx, qy, 0, 1000);
            px = qx;
            py = qy;
        }
        printer.DrawStyle = savedStyle;
    }
    if (!marker.empty()) {
        printer.DrawWidth = 2;
        for (std::size_t i = 0; i < count; ++i)
            if (InAxisRanges(x[i], y[i])) PrintLabel(printer, MapX(x[i]), MapY(y[i]), marker);
    }
    printer.DrawWidth = savedWidth;
    printer.ForeColor = savedFore;
}

void PrintSegment(PlotTarget& printer, float x1, float y1, float x2, float y2, float low, float high) {
    // The band comes from the caller, unlike PlotSegment with its fixed 0 to 1000.
    if (!ClipToBand(x1, y1, x2, y2, low, high)) return;
    printer.Line(x1, y1, x2, y2);
}

void PrintLabel(PlotTarget& printer, float x, float y, const std::string& text) {
    PlotLabel(printer, x, y, text);
}

}  // namespace pelmo
