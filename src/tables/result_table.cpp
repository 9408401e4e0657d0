/*
 * Turns numbers into regional text and serves a results table cell by cell. Text resolves a cell's
 * position and style, then passes numeric cells to FormatCell, which relies on FixedText and
 * AtMostText. Row 0 holds the headings and column 0 the row labels, so data cell (1, 1) lies at
 * index 0 of the underlying lists.
 */
#include "tables/result_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/regional.h"

namespace pelmo {

namespace {

// Indexed by the number of decimals, so its length must match the 0 to 6 clamp in FixedText.
constexpr double kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

}  // namespace

std::string FixedText(double value, int32_t decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    const std::string& point = Regional().decimal;
    const double scaled = value * kPowers[decimals];
    std::string text;
    // Below this bound a double still holds every whole number exactly, and the value fits
    // uint64_t. Larger values go through snprintf.
    if (std::fabs(scaled) < 9e15) {
        // Whole hundredths (or tenths ...) rounded half away from zero: exact for the Singles
        // of the results file.
        const double rounded = std::round(scaled);
        const bool negative = rounded < 0;
        const uint64_t whole = uint64_t(negative ? -rounded : rounded);
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
        std::string d(digits, end);
        // Pads with zeros so that at least one digit stands before the point: 0.05 with 2 decimals
        // gives "5", then "005", then "0.05".
        if (int32_t(d.size()) <= decimals) d.insert(0, std::size_t(decimals + 1 - int32_t(d.size())), '0');
        if (negative && whole != 0) text = "-";
        text.append(d, 0, d.size() - std::size_t(decimals));
        if (decimals > 0) {
            text += point;
            text.append(d, d.size() - std::size_t(decimals), std::string::npos);
        }
        return text;
    }
    // The largest double has 309 digits before the point, so sign, point and 6 decimals still fit.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", int(decimals), value);
    text = buffer;
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, point);
    return text;
}

// Trims the zeros FixedText leaves at the end: with 2 decimals 12.5 goes from "12.50" to "12.5",
// and 3 from "3.00" to "3". Text without a decimal point, such as "100" or "NaN", is returned
// whole.
std::string AtMostText(double value, int32_t decimals) {
    std::string text = FixedText(value, decimals);
    const std::string& point = Regional().decimal;
    const std::size_t at = point.empty() ? std::string::npos : text.rfind(point);
    if (at == std::string::npos || decimals <= 0) return text;
    std::size_t end = text.size();
    while (end > at + point.size() && text[end - 1] == '0') --end;
    if (end == at + point.size()) end = at;
    text.resize(end);
    if (text == "-0") text = "0";
    return text;
}

// Counts other than 1 and 3 get two decimals.
CellStyle FixedStyle(int32_t decimals) {
    switch (decimals) {
        case 1:
            return CellStyle::Fixed1;
        case 3:
            return CellStyle::Fixed3;
        default:
            return CellStyle::Fixed2;
    }
}

// Negative sizes count as 0. The switch wording (offText, onText, speedPrefix) survives a reset.
void ResultTable::Reset(int32_t rows, int32_t cols) {
    if (rows < 0) rows = 0;
    if (cols < 0) cols = 0;
    corner.clear();
    headingWidth = 12;
    rowLabels.assign(std::size_t(rows), std::string());
    rowElements.assign(std::size_t(rows), 0);
    columns.assign(std::size_t(cols), TableColumn());
    caption.clear();
    elementKind = 0;
}

// Positions outside the table give empty text, as does a cell whose column list is too short to
// reach its row.
std::string ResultTable::Text(int32_t col, int32_t row) const {
    if (row < 0 || row > Rows() || col < 0 || col > Cols()) return {};
    if (row == 0) return col == 0 ? corner : Column(col).Heading();
    if (col == 0) return rowLabels[std::size_t(row - 1)];
    const TableColumn& c = Column(col);
    const std::size_t i = std::size_t(row - 1);
    const CellStyle style = c.StyleAt(int32_t(i));
    if (style == CellStyle::Empty) return {};
    if (style == CellStyle::Text) return i < c.texts.size() ? c.texts[i] : std::string();
    if (i >= c.values.size()) return {};
    return FormatCell(style, c.values[i]);
}

std::string ResultTable::FormatCell(CellStyle style, float v) const {
    switch (style) {
        case CellStyle::Empty:
        case CellStyle::Text:
            return {};
        case CellStyle::Fixed1:
            return FixedText(v, 1);
        case CellStyle::Fixed3:
            return FixedText(v, 3);
        case CellStyle::Fixed2Blank:
            return FixedText(v, 2) + " ";
        case CellStyle::AtMost1:
            return AtMostText(v, 1);
        case CellStyle::Kilowatt:
            return FixedText(v, 2) + " kW";
        case CellStyle::Switch:
            // Compared exactly: a relative speed is 0 off, 1 on, any other value a factor.
            if (v == 0.0f) return offText;
            if (v == 1.0f) return onText;
            return speedPrefix + FixedText(v, 2);
        default:
            return FixedText(v, 2);
    }
}

// Headings and row labels are excluded by the bounds; an Empty cell does count.
bool ResultTable::NumberCell(int32_t col, int32_t row) const {
    if (row < 1 || row > Rows() || col < 1 || col > Cols()) return false;
    const CellStyle style = Column(col).StyleAt(row - 1);
    return style != CellStyle::Text && style != CellStyle::Switch;
}

// Column 0, the row labels, cannot be deleted. Later columns move down by one number.
void ResultTable::DeleteColumn(int32_t col) {
    if (col < 1 || col > Cols()) return;
    columns.erase(columns.begin() + (col - 1));
}

// Keeps the rows whose flag is nonzero, in their order; rows beyond the end of keep are dropped.
// With keep 1, 0, 1 the third row moves to second place and two remain.
void ResultTable::KeepRows(const std::vector<uint8_t>& keep) {
    const std::size_t rows = rowLabels.size();
    auto compact = [&](auto& v) {
        // A list that does not have one entry per row, such as an unfilled one, is left as it is.
        if (v.size() != rows) return;
        std::size_t to = 0;
        for (std::size_t from = 0; from < rows; ++from)
            if (from < keep.size() && keep[from]) {
                // Skipping equal positions avoids moving a string onto itself.
                if (to != from) v[to] = std::move(v[from]);
                ++to;
            }
        v.resize(to);
    };
    for (TableColumn& c : columns) {
        compact(c.values);
        compact(c.styles);
        compact(c.texts);
    }
    compact(rowElements);
    compact(rowLabels);
}

}  // namespace pelmo
