#pragma once
// Printing a graph: one page per copy, in one document, with the frame, axes, the header text as title,
// every series, the extra data set and a framed legend, in colour or in black with line
// styles. The horizontal axis is reset to the prepared range before every copy, and the
// automatic vertical range to the range of the series (never absolute values); both stay so
// afterwards.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphs/graph_data.h"
#include "graphs/plot_target.h"

namespace pelmo {

struct GraphPrintOptions {
    std::string header;
    // Lines under the header (GraphPrintTitles: what the graph shows and which run).
    std::vector<std::string> titles;
    // Left, right, top, bottom (1 .. 4) as fractions of the printable page.
    std::array<float, 5> margins{};
    bool colour = true;
    int32_t copies = 1;
};

// Where the pages go: the copies are the pages of one document.
class GraphPrinter {
public:
    virtual ~GraphPrinter() = default;
    // Starts a document and gives its page; nullptr when it cannot start.
    virtual PlotTarget* BeginDoc() = 0;
    // The next page of the document; nullptr when the printer does not take it.
    virtual PlotTarget* NewPage() = 0;
    // Ends the document and sends it to the printer.
    virtual void EndDoc() = 0;
    // The window draws its graph again before each copy.
    virtual void Repaint() {}
};

// The lines a printed graph carries under its header: its caption, and while results are
// open the run it shows (the results file and when it was written, ResultsRunLine).
std::vector<std::string> GraphPrintTitles(const GraphData& graph);

// Prints options.copies pages (at least one) as one document; false when it could not start.
bool PrintGraphCopies(GraphData& graph, GraphPrinter& printer, const GraphPrintOptions& options);
// One page: the header and the title lines above the plot, axes with their grid (light
// dotted lines as on the screen; grey on a black-and-white page), series, extra data set and
// legend on `page`.
void PrintGraphPage(GraphData& graph, PlotTarget& page, const GraphPrintOptions& options);
// The legend on paper, in its own scale from the margins kept in the graph (PrintLeft ..).
void PrintGraphLegend(const GraphData& graph, PlotTarget& page, bool colour);
// The four sides of a rectangle as separate lines: (x1,y1)-(x1,y2), (x1,y2)-(x2,y2),
// (x2,y2)-(x2,y1), (x2,y1)-(x1,y1).
void PrintBox(PlotTarget& page, double x1, double y1, double x2, double y2, int32_t color);

}  // namespace pelmo
