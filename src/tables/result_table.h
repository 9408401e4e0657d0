#pragma once
// The content of a result table window's grid, without a window: a heading row, a heading
// column and data cells, counted as the windows count them (row 0 the headings, column 0 the
// row labels, data from row 1 and column 1).
//
// A column keeps its numbers as numbers and formats a cell only when its text is asked for
// (the view asks for the cells it shows, a copy or a print for the cells it takes), so that a
// table of tens of thousands of rows is filled by copying the blocks read from the results
// file. Text cells (node names) are kept as text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// How a cell shows its number.
enum class CellStyle : uint8_t {
    Empty,        // nothing
    Text,         // the column's text of the row
    Fixed1,       // "0.0": one decimal
    Fixed2,       // "0.#0": two decimals
    Fixed3,       // "0.000": three decimals
    Fixed2Blank,  // "0.#0 ": two decimals and a blank
    AtMost1,      // "0.#": at most one decimal
    Kilowatt,     // two decimals and " kW"
    Switch,       // 0 the table's off text, 1 its on text, else its speed prefix and two decimals
};

// A number with exactly `decimals` decimals (halves away from zero) and the regional decimal
// symbol; at least one integer digit, no grouping, no sign on a value that rounds to zero.
std::string FixedText(double value, int32_t decimals);
// The same with at most `decimals` decimals: trailing zeros and a bare decimal symbol go.
std::string AtMostText(double value, int32_t decimals);
// The style of "0." followed by `decimals` zeros (1 to 3; others give two decimals).
CellStyle FixedStyle(int32_t decimals);

struct TableColumn {
    // The heading: the entry and, when the heading carries one, a blank and its unit.
    std::string entry;
    std::string unit;
    bool withUnit = false;
    double width = 0;  // characters of the window's font
    bool hidden = false;
    int32_t backColor = -1;              // RGB with red in the low byte; -1 the grid's colour
    CellStyle style = CellStyle::Empty;  // every row's style while `styles` is empty
    std::vector<CellStyle> styles;       // per row, when the rows differ
    std::vector<float> values;           // per row (empty while nothing was read)
    std::vector<std::string> texts;      // per row, for text cells

    std::string Heading() const { return withUnit ? entry + " " + unit : entry; }
    CellStyle StyleAt(int32_t index) const { return styles.empty() ? style : styles[std::size_t(index)]; }
};

class ResultTable {
public:
    // Empties the table and gives it rows x cols data cells (all empty).
    void Reset(int32_t rows, int32_t cols);
    int32_t Rows() const { return int32_t(rowLabels.size()); }
    int32_t Cols() const { return int32_t(columns.size()); }

    // The text a cell shows; row 0 holds the headings, column 0 the row labels, (0, 0) the
    // corner. "" outside the table.
    std::string Text(int32_t col, int32_t row) const;
    // How a number shows in a cell of that style.
    std::string FormatCell(CellStyle style, float value) const;
    // True when the cell shows a number (or nothing) rather than text.
    bool NumberCell(int32_t col, int32_t row) const;
    TableColumn& Column(int32_t col) { return columns[std::size_t(col - 1)]; }
    const TableColumn& Column(int32_t col) const { return columns[std::size_t(col - 1)]; }

    // Removes data column col; the columns right of it move left.
    void DeleteColumn(int32_t col);
    // Keeps the rows whose entry is not 0, in their order.
    void KeepRows(const std::vector<uint8_t>& keep);

    std::string corner;
    double headingWidth = 12;  // characters
    std::vector<std::string> rowLabels;
    // What each row shows: the element number of an element row, the step of a step row.
    std::vector<int32_t> rowElements;
    std::vector<TableColumn> columns;
    // The texts of a switch cell.
    std::string onText = "ON", offText = "OFF", speedPrefix = "n=";
    // The window caption the builder gives the table ("" leaves the caption as it is).
    std::string caption;
    // 1 when the rows are nodes, 2 links, 0 steps.
    int32_t elementKind = 0;
};

}  // namespace pelmo
