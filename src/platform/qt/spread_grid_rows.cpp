// The spreadsheet grid's rows and columns inserted and deleted (the counts kept, the formats
// moving with them), and the windows' action codes.
#include <map>
#include <utility>

#include "platform/qt/spread_grid.h"

namespace pelmo {

// Shifts rows and columns while their counts stay fixed, so an insertion loses the last one and a
// deletion adds an empty one at the end. Each method first changes the Qt table, then rebuilds the
// cell formats under their new keys; the column methods also shift the column formats. Action maps
// number codes to these methods, the active cell and the clipboard.
void SpreadGrid::InsertRow(int32_t row) {
    const int32_t rows = rowCount();
    if (row < 1 || row > rows) return;
    insertRow(row - 1);
    // The table has one row more for the moment, so the old last row has the 0-based index rows.
    removeRow(rows);  // the count stays: the last row is pushed out
    std::map<std::pair<int32_t, int32_t>, CellFormat> moved;
    for (auto& [key, format] : cellFormats_) {
        // With 5 rows and an insertion at 3, formats of row 2 stay, 3 and 4 become 4 and 5, and
        // row 5's are dropped. The new row has none of its own and shows its columns' formats.
        if (key.first < row)
            moved.emplace(key, format);
        else if (key.first + 1 <= rows)
            moved.emplace(std::make_pair(key.first + 1, key.second), format);
    }
    cellFormats_ = std::move(moved);
}

void SpreadGrid::DeleteRow(int32_t row) {
    const int32_t rows = rowCount();
    if (row < 1 || row > rows) return;
    removeRow(row - 1);
    // One row fewer is left now, so this index appends.
    insertRow(rows - 1);  // the count stays: an empty row comes at the end
    std::map<std::pair<int32_t, int32_t>, CellFormat> moved;
    for (auto& [key, format] : cellFormats_) {
        // The deleted row's own formats match neither branch and are dropped.
        if (key.first < row)
            moved.emplace(key, format);
        else if (key.first > row)
            moved.emplace(std::make_pair(key.first - 1, key.second), format);
    }
    cellFormats_ = std::move(moved);
}

void SpreadGrid::InsertCol(int32_t col) {
    const int32_t cols = columnCount();
    if (col < 1 || col > cols) return;
    insertColumn(col - 1);
    removeColumn(cols);
    // Entry 0 is no grid column, so column col sits at index col. The new column starts with a
    // default format, not its neighbour's.
    colFormats_.insert(colFormats_.begin() + col, CellFormat{});
    // Cuts off the pushed-out column's format; ForBlock indexes up to the column count and needs
    // exactly this size.
    colFormats_.resize(size_t(cols) + 1);
    std::map<std::pair<int32_t, int32_t>, CellFormat> moved;
    for (auto& [key, format] : cellFormats_) {
        if (key.second < col)
            moved.emplace(key, format);
        else if (key.second + 1 <= cols)
            moved.emplace(std::make_pair(key.first, key.second + 1), format);
    }
    cellFormats_ = std::move(moved);
}

void SpreadGrid::DeleteCol(int32_t col) {
    const int32_t cols = columnCount();
    if (col < 1 || col > cols) return;
    removeColumn(col - 1);
    insertColumn(cols - 1);
    colFormats_.erase(colFormats_.begin() + col);
    // Adds a default format for the empty column at the end.
    colFormats_.resize(size_t(cols) + 1);
    std::map<std::pair<int32_t, int32_t>, CellFormat> moved;
    for (auto& [key, format] : cellFormats_) {
        if (key.second < col)
            moved.emplace(key, format);
        else if (key.second > col)
            moved.emplace(std::make_pair(key.first, key.second - 1), format);
    }
    cellFormats_ = std::move(moved);
}

// KEEP-UNUSED: tests reach the grid's edit actions by their code with it.
void SpreadGrid::Action(int32_t code, int32_t col, int32_t row) {
    switch (code) {
        case 0:
            SetActiveCell(col, row);
            break;
        case 4:
            DeleteCol(col);
            break;
        case 5:
            DeleteRow(row);
            break;
        case 6:
            InsertCol(col);
            break;
        case 7:
            InsertRow(row);
            break;
        case 22:
            ClipboardCopy();
            break;
        case 24:
            ClipboardPaste();
            break;
        case 25:
            ClipboardCut();
            break;
        default:
            break;
    }
}

}  // namespace pelmo
