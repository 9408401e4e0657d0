#pragma once
// The graph options dialog without its window: the texts its boxes show for a graph, the
// checks of its OK, writing the choices back into the graph, and the extra data set read
// from a text file of x, y pairs.
#include <cstdint>
#include <optional>
#include <string>

#include "graphs/graph_data.h"

namespace pelmo {

// The dialog's boxes as texts and check marks.
struct GraphOptionFields {
    std::string title, xTitle, yTitle;
    std::string minX, maxX, ticX, minY, maxY, ticY;
    bool xAuto = false, yAuto = false, gradient = false;
    std::string file;
};

// What the boxes show when the dialog opens: the caption and axis titles, each axis's
// limits formatted "Standard" (an interval of 0 shows an empty box), its automatic scale,
// the gradient choice and the data file.
GraphOptionFields GraphOptionFieldsOf(const GraphData& graph);

// The boxes the OK checks can point at.
enum class OptionBox { kFile, kMinX, kMaxX, kTicX, kMinY, kMaxY, kTicY };
struct OptionRefusal {
    OptionBox box;
    std::string message;
};
// The first reason OK cannot accept the boxes, or nothing: a data file that does not exist;
// a scale box holding text that is not a number (or is beyond a Single); a negative tick
// interval; a fixed range (automatic box cleared) whose maximum is not above its minimum.
// Two empty limit boxes are no refusal: the axis then scales itself.
std::optional<OptionRefusal> CheckGraphOptionFields(const GraphOptionFields& fields);

// Writes the choices into the graph in the dialog's order: the data file (read anew when
// named, the extra set dropped when the box is empty), the gradient, the titles, then each
// axis: a range whose maximum is above its minimum with the automatic box cleared is fixed
// (with the typed interval, or the rounded one when the box is empty); otherwise the axis
// scales itself and keeps its stored limits.
void ApplyGraphOptions(GraphData& graph, const GraphOptionFields& fields);

// Reads graph.DataFileName into the extra data set: every line with two words or more
// gives a point (x, y) in file order, x times 60 for results in minutes. A file that cannot
// be read, a value beyond a Single or more than 32767 points: "Cannot read data from" and
// the name, and the set is not drawn.
void ReadDataFile(GraphData& graph);

}  // namespace pelmo
