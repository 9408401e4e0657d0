/*
 * Prints a graph on paper, one page per copy in a single document. PrintGraphCopies opens and
 * closes the document and has PrintGraphPage fill each page: the margins are set first, then come
 * the axes, the titles, the series, the extra points and the legend. The steps share the page's
 * scale and drawing state, the margins kept in the graph and GraphKind. The legend comes last
 * because it puts a scale of its own on the page.
 */
#include "graphs/graph_printing.h"

#include <cmath>
#include <exception>

#include "calc/results_stream.h"
#include "calc/run_line.h"
#include "graphs/graph_drawing.h"
#include "graphs/graph_text.h"
#include "graphs/plot_funcs.h"
#include "model/app_objects.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
// Draws in whatever style and width the target has at that moment, so callers set the solid style
// first; otherwise the frame would take the line style of the last legend sample.
void PrintBox(PlotTarget& p, double x1, double y1, double x2, double y2, int32_t color) {
    p.Line(x1, y1, x1, y2, color);
    p.Line(x1, y2, x2, y2, color);
    p.Line(x2, y2, x2, y1, color);
    p.Line(x2, y1, x1, y1, color);
}

// Needs the margins that PrintGraphPage stores in the graph, as fractions of the page, and leaves
// the page in the legend's scale.
void PrintGraphLegend(const GraphData& g, PlotTarget& p, bool colour) {
    const double l = g.PrintLeft, r = g.PrintRight, t = g.PrintTop, b = g.PrintBottom;
    p.SetTwipsScale();
    const double wf = 1 - l - r, hf = 1 - t - b;
    // Margins that use up the whole page leave no room to scale to, and would make the divisions
    // below run to infinity or turn negative. The negated test also catches NaN.
    if (!(wf > 0) || !(hf > 0)) return;
    const double w = 1775 / wf, h = 1400 / hf;
    // Gives the area inside the margins x from -200 to 1575 and y from 1200 at its top to -200 at
    // its foot. With top and bottom margins of 0.15, h is 1400 / 0.7 = 2000, so the page runs from
    // y 1500 down to -500.
    p.SetScale(-200 - w * l, h * t + 1200, w * (l + r) + 1775, -1400 - h * (t + b));
    const double th = std::fabs(p.TextHeight("["));
    const int32_t kind = g.GraphSort;
    if (kind == kGraphCurve) return;
    const double sw = p.ScaleWidth();
    const int32_t headerId = kind == kGraphNodeSeries ? 1087 : kind == kGraphDemand ? 1103 : 1902;
    p.PrintAt(sw - 765, 1000 - 0.5 * th, Str(headerId));
    const std::string minText = Str(97);
    // The min column moves left when the max values would run into it.
    const double minRight = MinColumnRight(g, p, sw - 465, sw - 385);
    p.CurrentX = minRight - p.TextWidth(minText);
    p.CurrentY = 1000 - 0.5 * th;
    p.Print(minText);
    p.PrintRightAligned(sw - 385, 1000 - 0.5 * th, Str(143));
    p.DrawStyle = kStyleSolid;
    p.DrawWidth = 2;

    // The sample line of row i, in the series' colour or, in black and white, its style.
    auto sample = [&](int32_t i) {
        const SeriesLook look = SeriesLookOf(i, colour);
        // The line lies one text height below the row's y: with th = 20, row 1 stands at 960 and
        // its sample at 940. The width goes back to 2 afterwards, but the style stays that of the
        // series.
        const double x = sw - 765, y = 1000 - (2 * i + 1) * th;
        p.DrawWidth = 4;
        p.DrawStyle = look.style;
        p.Line(x, y, x + 100, y, colour ? PaletteColor(look.colour) : PaletteColor(0));
        p.DrawWidth = 2;
    };
    const LegendRowPlaces at{sw - 765, minRight, sw - 385, th, false};

    if (kind == kGraphNodeSeries || kind == kGraphLinkSeries) {
        // A series without a kept name gets no row, so the names set the number of rows when they
        // are fewer.
        const int32_t series = std::min<int32_t>(g.SeriesCount, int32_t(g.ItemNames.size()));
        if (series < 1) return;
        // Rows down to the foot of the plot area (y -200 in this scale).
        const int32_t fit = th > 0 ? int32_t(std::floor((1200 - th) / (2 * th))) : kAllLegendRows;
        // With th = 50, fit is floor(1150 / 100) = 11: row 11 ends at 1000 - 23 * 50 = -150, while
        // a twelfth would end at -250, below the plot area.
        WriteLegendRows(g, p, kind, at, fit, sample);
        // Must be read straight after the rows, while CurrentY still tells where the writing
        // stopped; the foot of the frame is placed from it.
        const double bottom = p.CurrentY;
        // The frame closes a legend of every series (a single tank's level lines have none).
        p.DrawStyle = kStyleSolid;
        if (series == g.SeriesCount) PrintBox(p, sw - 800, 1000, sw - 350, bottom - 50, PaletteColor(0));
    } else if (kind == kGraphDemand) {
        const double supplied = WriteLegendRows(g, p, kind, at, kAllLegendRows, sample);
        // NaN means that no row was written, and a frame drawn from it would have no valid foot.
        if (g.SeriesCount == 2 && !std::isnan(supplied)) {
            p.DrawStyle = kStyleSolid;
            PrintBox(p, sw - 800, 1000, sw - 350, supplied - 50, PaletteColor(0));
        }
    }
}

namespace {
std::string TrimmedBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The header, then the title lines, centred above the plot area, the last line where the
// header alone stands (three lines above the plot), the others above it.
void PrintTitleLines(PlotTarget& page, const GraphPrintOptions& o) {
    // Blank lines are dropped before the heights are worked out, so they leave no gap between the
    // others.
    std::vector<std::string> lines;
    if (!TrimmedBlanks(o.header).empty()) lines.push_back(TrimmedBlanks(o.header));
    for (const std::string& line : o.titles)
        if (!TrimmedBlanks(line).empty()) lines.push_back(TrimmedBlanks(line));
    const double t = std::fabs(page.TextHeight("["));
    // Each text is centred on x 450. Three lines stand 5, 4 and 3 text heights above y 1000: with
    // t = 30 at 1150, 1120 and 1090.
    for (std::size_t i = 0; i < lines.size(); ++i)
        page.PrintAt(450 - page.TextWidth(lines[i]) / 2, (3 + double(lines.size() - 1 - i)) * t + 1000,
                     lines[i]);
}
}  // namespace

// The caption comes first, then the line about the run, which is added only while Status is 2 and
// a results file is named. Without either the list is empty.
std::vector<std::string> GraphPrintTitles(const GraphData& g) {
    std::vector<std::string> titles;
    if (!g.Caption.empty()) titles.push_back(g.Caption);
    if (AppObject().Status == 2 && !ResultsFilePath().empty()) titles.push_back(ResultsRunLine());
    return titles;
}

// Changes the graph it prints: the axis limits and print margins written here stay in g, and only
// GraphKind is put back at the end.
void PrintGraphPage(GraphData& g, PlotTarget& page, const GraphPrintOptions& o) {
    const int32_t savedKind = GraphKind;
    GraphKind = g.GraphSort;
    PrintStep([&] {
        g.Xaxis.Min = g.XMin;
        g.Xaxis.Max = g.XMax;
    });
    // A fixed y range is left alone. An automatic one starts from the series and is widened by the
    // extra points: series from 2 to 8 with points from 1 to 9 give an axis from 1 to 9.
    PrintStep([&] {
        if (!g.Yaxis.AutomaticScale) return;
        g.Yaxis.Min = g.YMin;
        g.Yaxis.Max = g.YMax;
        if (g.DataFileLoaded) {
            if (g.DataYMin < float(g.Yaxis.Min)) g.Yaxis.Min = g.DataYMin;
            if (g.DataYMax > float(g.Yaxis.Max)) g.Yaxis.Max = g.DataYMax;
        }
    });
    page.Font = PlotFont{"Arial", 10, false};
    // The margins are used from index 1: left, right, top, bottom. They are also stored in the
    // graph because PrintGraphLegend builds its scale from them.
    PrintStep([&] {
        SetPrintArea(o.margins[1], o.margins[2], o.margins[3], o.margins[4]);
        g.PrintLeft = o.margins[1];
        g.PrintRight = o.margins[2];
        g.PrintTop = o.margins[3];
        g.PrintBottom = o.margins[4];
    });
    Plot().PrintGridColor = PaletteColor(o.colour ? 6 : 8);
    PrintStep([&] { PrintAxes(page, true, "", g.Xaxis, g.Yaxis); });
    PrintStep([&] { PrintTitleLines(page, o); });
    // All series share one row of x values. Each is cut to the shorter of its x and y rows, so the
    // spans do not reach past the end of either vector.
    PrintStep([&] {
        const std::vector<float> x = g.XPoints();
        if (g.GraphSort == kGraphCurve) {
            const std::vector<float> y = g.YPoints();
            const std::size_t n = std::min(x.size(), y.size());
            PrintSeries(page, std::span<const float>(x.data(), n), std::span<const float>(y.data(), n),
                        kStyleSolid, 1, "");
            return;
        }
        for (int32_t s = 1; s <= g.SeriesCount; ++s) {
            const std::vector<float> y = g.SeriesRow(s);
            const std::size_t n = std::min(x.size(), y.size());
            const SeriesLook look = SeriesLookOf(s, o.colour);
            PrintSeries(page, std::span<const float>(x.data(), n), std::span<const float>(y.data(), n),
                        look.style, look.colour, "");
        }
    });
    PrintStep([&] {
        DrawDataFilePoints(g, page, [&page](std::span<const float> x, std::span<const float> y) {
            PrintSeries(page, x, y, kStyleNone, 4, "x");
        });
    });
    PrintStep([&] { PrintGraphLegend(g, page, o.colour); });
    GraphKind = savedKind;
}

// Returns false only if the document could not be begun. A number of copies below 1 prints one.
bool PrintGraphCopies(GraphData& g, GraphPrinter& printer, const GraphPrintOptions& o) {
    const int32_t copies = std::max(1, o.copies);
    Ui().SetMousePointer(vbHourglass);
    printer.Repaint();
    // One document with a page per copy: a PDF file is asked for once and holds them all.
    PlotTarget* page = printer.BeginDoc();
    if (!page) {
        Ui().SetMousePointer(vbDefault);
        return false;
    }
    // The first copy uses the page from BeginDoc, so three copies ask for two new pages. If a new
    // page fails, the loop ends, but the document is still closed with the pages printed so far
    // and the result is true.
    for (int32_t copy = 1; copy <= copies; ++copy) {
        if (copy > 1) {
            printer.Repaint();
            if (!(page = printer.NewPage())) break;
        }
        PrintGraphPage(g, *page, o);
    }
    printer.EndDoc();
    Ui().SetMousePointer(vbDefault);
    return true;
}

}  // namespace pelmo
