#include "tables/table_filter.h"

#include <vector>

#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "resources/string_table.h"
#include "tables/result_tables.h"

namespace pelmo {

namespace {

template <class T>
bool Compare(const T& cell, const T& value, int32_t op) {
    switch (op) {
        case 0:
            return cell < value;
        case 1:
            return cell <= value;
        case 2:
            return cell == value;
        case 3:
            return cell >= value;
        case 4:
            return value < cell;
        case 5:
            return !(cell == value);
        default:
            return false;
    }
}

// A number the table shows (its regional text), 0 for a cell that holds none.
float ShownNumber(const std::string& text) {
    double value = 0;
    float single = 0;
    return ReadSplitWord(text, value) && NarrowToSingle(value, single) ? single : 0.0f;
}

// The value typed to compare with, read as every number from a user is (FilterValueRefusal
// has refused any other).
float WantedNumber(const std::string& value) {
    double v = 0;
    float single = 0;
    return ReadTypedNumber(value, v) && NarrowToSingle(v, single) ? single : 0.0f;
}

// The number a cell shows: a pump's power is shown with " kW" after its number.
float CellNumber(const ResultTable& table, int32_t column, int32_t row) {
    std::string text = table.Text(column, row);
    const TableColumn& col = table.Column(column);
    if (!col.styles.empty() || col.style == CellStyle::Kilowatt)
        if (col.StyleAt(row - 1) == CellStyle::Kilowatt) text = text.substr(0, text.rfind(' '));
    return ShownNumber(text);
}

// Whether the row stands for a pump of the network.
bool PumpRow(const ResultTable& table, int32_t index) {
    if (table.elementKind != 2 || std::size_t(index) >= table.rowElements.size()) return false;
    const int32_t link = table.rowElements[std::size_t(index)];
    return LinkKinds.InRange(link) && link <= LinkCount && LinkKinds(link) == kLinkPump;
}

}  // namespace

const char* FilterOperatorText(int32_t op) {
    static constexpr const char* texts[kFilterOperatorCount] = {"<", "<=", "=", ">=", ">", "<>"};
    return op >= 0 && op < kFilterOperatorCount ? texts[op] : "";
}

bool FilterNumberPasses(float cell, float value, int32_t op) {
    return Compare(cell, value, op);
}

bool FilterTextPasses(const std::string& cellUpper, const std::string& valueUpper, int32_t op) {
    // std::string compares its bytes as unsigned characters: the character codes.
    return Compare(cellUpper, valueUpper, op);
}

bool FilterComparesText(int32_t column, int32_t tableKind) {
    return column < 3 && (tableKind == kPipesAtTime || tableKind == kLinkForPeriod);
}

int32_t FilterRows(ResultTable& table, int32_t column, int32_t op, const std::string& value,
                   int32_t tableKind) {
    const int32_t rows = table.Rows();
    if (column < 1 || column > table.Cols()) return rows;
    std::vector<uint8_t> keep(std::size_t(rows), 1);
    // Reservoirs and tanks leave these columns empty: they are no answer to a demand, a
    // percentage or a threshold, wherever earlier filters left them.
    const bool withoutTanks = tableKind == kNodesAtTime && (column <= 6 || column == 8 || column == 11);
    if (withoutTanks && table.elementKind == 1)
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t node = table.rowElements[std::size_t(r)];
            if (NodeKinds.InRange(node) && NodeKinds(node) == kNodeTank) keep[std::size_t(r)] = 0;
        }
    // A pump's cell in the velocity column holds its power: no answer to a velocity.
    if (tableKind == kPipesAtTime && column == kVelocityColumn)
        for (int32_t r = 0; r < rows; ++r)
            if (PumpRow(table, r)) keep[std::size_t(r)] = 0;
    if (FilterComparesText(column, tableKind)) {
        const std::string wanted = UCase(value);
        for (int32_t r = 0; r < rows; ++r)
            if (keep[std::size_t(r)] && !FilterTextPasses(UCase(table.Text(column, r + 1)), wanted, op))
                keep[std::size_t(r)] = 0;
    } else {
        const float wanted = WantedNumber(value);
        for (int32_t r = 0; r < rows; ++r)
            if (keep[std::size_t(r)] && !FilterNumberPasses(CellNumber(table, column, r + 1), wanted, op))
                keep[std::size_t(r)] = 0;
    }
    table.KeepRows(keep);
    return table.Rows();
}

int32_t FilterParameterRows(ResultTable& table, int32_t op, const std::string& value, int32_t code) {
    const int32_t rows = table.Rows();
    const float wanted = WantedNumber(value);
    std::vector<uint8_t> keep(std::size_t(rows), 0);
    // The velocity of every link over the period holds a pump's power: pumps are left out.
    const bool withoutPumps = code == kVelocityParameter;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 1; c <= table.Cols() && !(withoutPumps && PumpRow(table, r)); ++c)
            if (FilterNumberPasses(ShownNumber(table.Text(c, r + 1)), wanted, op)) {
                keep[std::size_t(r)] = 1;
                break;
            }
    table.KeepRows(keep);
    return table.Rows();
}

std::string FilterValueRefusal(const std::string& value, const std::string& heading) {
    double v = 0;
    float single = 0;
    std::string why;
    if (ReadTypedNumber(value, v, &why)) {
        if (NarrowToSingle(v, single)) return {};
        why = Str(2062);
        why.replace(why.find("%1"), 2, QuotedText(TrimBlanks(value)));
    }
    std::string column = Str(2751);
    if (const std::size_t at = column.find("%2"); at != std::string::npos) column.replace(at, 2, heading);
    return why + " " + column;
}

std::string ItemsFoundText(int32_t rows) {
    return "(" + Str(1757) + " " + std::to_string(rows) + ")";
}

}  // namespace pelmo
