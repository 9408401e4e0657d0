#pragma once
// The filter row of the result table window without the window: which rows of the current
// table satisfy one condition (a column, a comparison and a value), the failing rows being
// removed from the table. Successive filters work on the rows the earlier ones left.
#include <cstdint>
#include <string>

#include "tables/result_table.h"

namespace pelmo {

// The operators in the order of the operator list: "<", "<=", "=", ">=", ">", "<>".
inline constexpr int32_t kFilterOperatorCount = 6;
const char* FilterOperatorText(int32_t op);

// Whether the cell passes: a comparison of numbers, or of upper-case names by character
// code (so that "N10" < "N2").
bool FilterNumberPasses(float cell, float value, int32_t op);
bool FilterTextPasses(const std::string& cellUpper, const std::string& valueUpper, int32_t op);
// The start-node and end-node columns of the link tables compare names; every other column
// compares numbers.
bool FilterComparesText(int32_t column, int32_t tableKind);

// The velocity column of the link tables, and the velocity's code among the quantities of
// the single-parameter table: a pump's cells there hold its power.
inline constexpr int32_t kVelocityColumn = 8;
inline constexpr int32_t kVelocityParameter = 23;

// Keeps the rows whose cell in `column` passes; for the node table at a time step and a
// column that reservoirs and tanks leave empty, the reservoir and tank rows go first, and
// for the velocity column of the pipe table at a time step the pump rows. A cell or a value
// that is not a number counts as 0; a power is its number without " kW". Returns the rows
// left.
int32_t FilterRows(ResultTable& table, int32_t column, int32_t op, const std::string& value,
                   int32_t tableKind);
// The single-parameter table of quantity `code`: a row stays when any of its columns passes
// the number test; pumps are left out of the velocity (code 23).
int32_t FilterParameterRows(ResultTable& table, int32_t op, const std::string& value, int32_t code = 0);

// Why a value is refused for a column of numbers: it is not a number ("" when it is one).
std::string FilterValueRefusal(const std::string& value, const std::string& heading);

// "(Number of items found is n)".
std::string ItemsFoundText(int32_t rows);

}  // namespace pelmo
