#pragma once
// The pattern editor's tables without a window: what each of its five grids shows of the
// model's pattern arrays, the checks and stores of OK, and the points and time labels of
// the hour-pattern chart. A grid is handed over as rows of cell texts in the user's
// regional number form: rows[r - 1][c - 1] is the cell in column c of row r.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/model_state.h"

namespace pelmo {

enum : int32_t {
    kHourPatterns = 1,
    kDayPatterns = 2,
    kCorrectionPatterns = 3,
    kLeakagePatterns = 4,
    kGrowthPatterns = 5
};

using GridRows = std::vector<std::vector<std::string>>;

// The pattern numbers the grids of kinds 1 .. 4 take (1 .. 999): no more rows than that.
inline constexpr int32_t kMaxPatternRows = 999;

// The outcome of a store: refused with the cell the user must correct, or stored.
struct GridRefusal {
    bool failed = false;
    int32_t col = 0, row = 0;
};

// Kinds 1 .. 4: the column count of the grid (the hour grid with `hourSteps` step columns).
int32_t PatternGridColumns(int32_t kind, int32_t hourSteps);
// Kinds 1 .. 5: the number of data rows the fill writes (slots, or the arrays' upper bound).
int32_t PatternGridRowCount(int32_t kind);
// Kinds 1 .. 4: one row per defined pattern in slot or number order, `columns` cells each:
// number, values (empty beyond the pattern's length), comment. Stored -99 day, correction
// and leakage values become 0 and comments are cleaned in the arrays themselves.
GridRows PatternGridRows(int32_t kind, int32_t columns);

// The longest pattern time step, in its unit: the patterns file keeps a whole number (a Long).
inline constexpr int32_t kMaxPatternTimeStep = 2147483647;

// The decimals a value cell of the grids of kinds 1 .. 4 shows.
inline constexpr int32_t kPatternGridDecimals = 4;

// Checks the grid of kinds 1 .. 4 (rows up to the last one holding data) and, when it is
// accepted, rebuilds the kind's arrays from it. An hour or day pattern is as long as its row,
// up to its last cell holding a value (zeros count; an empty cell before it is 0; a day
// factor of 0 is kept as -99, as the patterns file's reader keeps it); a value
// cell the grid shows rounded from the pattern's own value (within half its last decimal)
// keeps that value. A cell that is no number is refused with why. A refusal has shown its
// message and stored nothing. `origins`, when given, holds for each row the number of the
// pattern it showed when the grid was filled (0: a row added since): the comments kept with a
// pattern follow it to its number now, and one gone is told so at the next save. Without it a
// pattern is known by its number.
GridRefusal StorePatternRows(int32_t kind, const GridRows& rows, int32_t columns,
                             const std::vector<int32_t>& origins = {});
// The checks of StorePatternRows alone: a refusal has shown its message; nothing is stored.
GridRefusal CheckPatternRows(int32_t kind, const GridRows& rows, int32_t columns);

// The name of the grid of a kind (its tab's caption; the concentration patterns' for 0) and
// the refusals of a missing or repeated pattern number, naming the grid and the row.
std::string PatternGridName(int32_t kind);
std::string PatternNumberMissingText(const std::string& grid, int32_t row);
std::string PatternNumberTwiceText(const std::string& grid, int32_t row, int32_t number, int32_t other);

// Growth patterns: the number of grid rows for an upper bound of GrowthRates.
int32_t GrowthRowsFor(int32_t upperBound);
// Moves a record's years and percentages as read from the file to the grid's last columns,
// each year with its percentage; percentages given before the first year stay in the first
// columns. A record the editor stored comes back where it was typed when the file keeps its
// columns apart (a record aligned already stays as it is).
void RightAlignGrowth(GrowthRecord& record);
// Right-aligns every record and gives rows 1 .. upper bound, 12 cells each (column 6 empty).
GridRows GrowthGridRows();
// Checks and stores the growth grid (rows 1 .. GrowthPatternRows, or fewer given);
// `gridRowCount` is the editor's count of growth rows, raised by values beyond it.
GridRefusal StoreGrowthRows(const GridRows& rows, int32_t& gridRowCount);
// The checks of StoreGrowthRows alone: a refusal has shown its message; nothing is stored.
GridRefusal CheckGrowthRows(const GridRows& rows);

// The chart of an hour-grid row (number, step cells..., comment): one point per step
// column, the pattern repeated after its last filled cell; fewer than two step columns
// give a flat line at 0. A cell that is no number is replaced by "1" in `row`.
std::vector<std::pair<double, double>> PatternChartPoints(std::vector<std::string>& row, int32_t stepColumns,
                                                          double step);
// The time unit (1 s .. 4 days, 0 unchanged) and label format of the chart's X axis for
// n points of `step` units named by `unitWord` (a unit word of the interface language).
std::pair<int32_t, std::string> ChartTimeAxis(const std::string& unitWord, double step, int32_t n);

// The heading of hour-step column c: (c - 2) steps as hours and minutes.
std::string HourStepHeading(int32_t col, double step, const std::string& unitWord);

}  // namespace pelmo
