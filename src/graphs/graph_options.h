#pragma once
// The graph options dialog without its window: the texts its boxes show for a graph, the
// checks of its OK, writing the choices back into the graph, and the extra data set read
// from a text file of x, y pairs.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// a scale box holding text that is not a number (or is beyond a Single); a tick interval
// of 0 or less (the axis would lose its ticks and labels); a fixed range (automatic box cleared) whose
// maximum is not above its minimum. Two empty limit boxes are no refusal: the axis then scales itself.
std::optional<OptionRefusal> CheckGraphOptionFields(const GraphOptionFields& fields);

// Writes the choices into the graph in the dialog's order: the data file (read anew when
// named, the extra set dropped when the box is empty), the gradient, the titles, then each
// axis: a range whose maximum is above its minimum with the automatic box cleared is fixed
// (with the typed interval, or the rounded one when the box is empty); otherwise the axis
// scales itself and keeps its stored limits.
void ApplyGraphOptions(GraphData& graph, const GraphOptionFields& fields);

// The extra data set's lines: each line a point, x then y. A line holding a tab is split at
// its tabs (a copy of a table: cells may hold regional numbers), any other at blanks and
// commas; ";" starts a comment. x is a number (times numberFactor) or a time "h:mm" or
// "h:mm:ss" as the tables write it (its hours times hourFactor); y a number. Numbers are
// written with a decimal point, or in the regional form. Empty and comment lines are passed
// over; any other line that is not a point is refused with its number and the word.
inline constexpr int32_t kMaxDataSetPoints = 32767;
enum class DataSetFault { kNotANumber, kOneNumber, kTooLarge };
struct DataSetRefusal {
    int32_t line = 0;
    std::string word;
    DataSetFault fault = DataSetFault::kNotANumber;
};
struct DataSetParse {
    std::vector<std::pair<float, float>> points;
    std::vector<DataSetRefusal> refused;
    bool tooMany = false;  // lines after kMaxDataSetPoints points were not read
};
DataSetParse ParseDataSet(const std::vector<std::string>& lines, float numberFactor, float hourFactor);
// The message of the refused lines (the first eight named) and how many points were read;
// "" when every line was read.
std::string DataSetRefusalText(const DataSetParse& parse, const std::string& fileName);

// Reads graph.DataFileName into the extra data set (ParseDataSet; plain x values times 60 for
// results in minutes, times in hours converted to the results' unit). A file that cannot be
// read: "Cannot read data from" and the name, and the set is not drawn. Refused lines are
// told, naming the file and each line; the points read are drawn.
void ReadDataFile(GraphData& graph);

}  // namespace pelmo
