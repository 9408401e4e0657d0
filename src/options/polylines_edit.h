#pragma once
// The polylines editor without its window. The editor works on ContourLines itself and keeps
// a deep copy taken when it opens, which Cancel puts back. Polylines are numbered 1 .. n
// (element 0 is spare), their points 1 .. m; the grid's row r is point r of the polyline it
// shows, so every row command changes the grid and the points alike.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/con_file.h"
#include "model/model_state.h"

namespace pelmo {

// The copy the editor takes when it opens.
extern VArray<ContourLine> ContourLinesBackup;

// destination := a deep copy of source, bounds 0 .. n; element 0 of the lines and of their
// points is not copied.
void CopyPolylineArray(const VArray<ContourLine>& source, VArray<ContourLine>& destination);
// The number of polylines (0 for an empty array); ContourLineCount follows it.
int32_t PolylineCount();

// Polyline n + 1: its number as label, visible, black, no points. Gives its number.
int32_t AddPolylineEntry();
// Removes polyline `line`; the later ones move down one number. Gives the polyline that is
// current afterwards: the same number, or the new last one when `line` was the last; 0
// when none is left.
int32_t DeletePolylineEntry(int32_t line);

// Row commands on polyline `line`: a point inserted before point `row` (the points from
// there move one place later), a point (0, 0) added at the end, point `row` removed.
void InsertPolylinePoint(int32_t line, int32_t row);
void AppendPolylinePoint(int32_t line);
void DeletePolylinePoint(int32_t line, int32_t row);

// A grid row as the window reads it: each cell's number, none when the cell is empty.
struct PolylineGridRow {
    std::optional<double> x, y;
};
// The grid shows coordinates with two decimals; a cell within half a hundredth of its
// point's value was not changed, and the point keeps its full value.
inline constexpr int32_t kPolylineGridDecimals = 2;
// The coordinates a typed cell may hold (the row of the table of limits the grid's cells
// carry): the polylines file's, so that no point typed is written as a break.
inline constexpr double kPolylineCoordinateLimit = kConLargestX;
// Stores the rows into polyline `line`: rows with both cells empty are dropped (their
// numbers given back, highest first, so that the window deletes them in that order), an
// empty cell of a kept row stores 0. Points are kept as singles, as the polylines file
// gives them back.
std::vector<int32_t> StorePolylineRows(int32_t line, const std::vector<PolylineGridRow>& rows);

// The first row holding one coordinate but not the other (a blank is no coordinate: it is
// not taken as 0), as the user is told it, naming the polyline, the row and the empty cell;
// `row` and `col` (1 X, 2 Y) get that cell. "" when every row holds both or neither.
std::string PolylineRowsRefusal(int32_t line, const std::vector<PolylineGridRow>& rows, int32_t& row,
                                int32_t& col);

// The points digitised on the map (points 1 .. n of `points`, element 0 spare) become the
// points of polyline `line`, as singles; nothing for a line that does not exist.
void SetPolylinePoints(int32_t line, const std::vector<std::pair<double, double>>& points);

// Sets Visible of every polyline.
void SetAllPolylinesVisible(bool visible);

}  // namespace pelmo
