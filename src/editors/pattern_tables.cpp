// The pattern editor's grids without a window: their rows made from the pattern arrays, and
// OK's checks and stores of them.
#include "editors/pattern_tables.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "calc/results_times.h"
#include "editors/grid_refusals.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/value_limits.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// A value as the grid holds it: read back, the same Single.
std::string General(float value) {
    return RegionalSingleText(value);
}

std::string Cell(const GridRows& rows, int32_t col, int32_t row) {
    if (row < 1 || row > int32_t(rows.size())) return {};
    const auto& cells = rows[std::size_t(row - 1)];
    return col >= 1 && col <= int32_t(cells.size()) ? cells[std::size_t(col - 1)] : std::string();
}

// Whether pattern n (or slot n) of a kind is defined, as the fill lists it.
bool Defined(int32_t kind, int32_t n) {
    switch (kind) {
        case kHourPatterns:
            return HourPatternLengths.InRange(n) && HourPatternLengths(n) >= 1;
        case kDayPatterns:
            return DayPatternNumbers.InRange(n) && DayPatternNumbers(n) >= 1;
        case kCorrectionPatterns:
            return CorrectionDefined.InRange(n) && CorrectionDefined(n) >= 1 && CorrectionFactors.InRange(n);
        default:
            return LeakageDefined.InRange(n) && LeakageDefined(n) >= 1 && LeakageRates.InRange(n);
    }
}

// The section of the patterns file that holds the kind's patterns.
const char* PatternHead(int32_t kind) {
    return kind == kHourPatterns         ? "[PATTERNS]"
           : kind == kDayPatterns        ? "[DAYFACTORS]"
           : kind == kCorrectionPatterns ? "[CORRECTION]"
                                         : "[LEAKAGE]";
}

int32_t LastIndex(int32_t kind) {
    switch (kind) {
        case kHourPatterns:
            return HourPatternLengths.UBound();
        case kDayPatterns:
            return DayPatternNumbers.UBound();
        case kCorrectionPatterns:
            return CorrectionDefined.UBound();
        default:
            return LeakageDefined.UBound();
    }
}

Fixed80& CommentOf(int32_t kind, int32_t n) {
    switch (kind) {
        case kHourPatterns:
            return HourPatternComments(n);
        case kDayPatterns:
            return DayPatternComments(n);
        case kCorrectionPatterns:
            return CorrectionFactors(n).Comment;
        default:
            return LeakageRates(n).Comment;
    }
}

// A value cell's number as the Single the pattern arrays keep, read as every window reads a
// number typed or pasted; an empty cell is 0. False, with why, for text that is no number
// or one beyond a Single.
bool CellSingle(const std::string& text, float& value, std::string& why) {
    if (TrimBlanks(text).empty()) {
        value = 0;
        return true;
    }
    return ReadTypedSingle(text, value, &why);
}

GridRefusal Refuse(const std::string& message, int32_t col, int32_t row) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(message, vbExclamation, AppObject().Name);
    return {true, col, row};
}
GridRefusal Refuse(int32_t stringId, int32_t col, int32_t row) {
    return Refuse(Str(stringId), col, row);
}

// The value columns of a kind's row: every step column, the seven days of a day pattern.
int32_t LastValueColumn(int32_t kind, int32_t columns) {
    return kind == kDayPatterns ? std::min(columns - 1, 8) : columns - 1;
}

}  // namespace

int32_t PatternGridColumns(int32_t kind, int32_t hourSteps) {
    switch (kind) {
        case kHourPatterns:
            return hourSteps + 2;
        case kDayPatterns:
            return 9;
        default:
            return 3;
    }
}

int32_t PatternGridRowCount(int32_t kind) {
    switch (kind) {
        case kHourPatterns:
            return HourPatternCount;
        case kDayPatterns:
            return DayPatternValues.UBound(2);
        case kCorrectionPatterns:
            return CorrectionFactors.UBound();
        case kLeakagePatterns:
            return LeakageRates.UBound();
        default:
            return GrowthRates.UBound();
    }
}

GridRows PatternGridRows(int32_t kind, int32_t columns) {
    GridRows rows;
    for (int32_t n = 1; n <= LastIndex(kind); ++n) {
        if (!Defined(kind, n)) continue;
        std::vector<std::string> cells(static_cast<std::size_t>(columns));
        cells[0] = std::to_string(kind == kHourPatterns ? HourPatternNumbers(n) : n);
        for (int32_t c = 2; c <= columns - 1; ++c) {
            std::string& text = cells[std::size_t(c - 1)];
            if (kind == kHourPatterns) {
                if (c <= HourPatternLengths(n) + 1 && c - 1 <= HourPatternValues.UBound(2))
                    text = General(HourPatternValues(n, c - 1));
            } else if (kind == kDayPatterns) {
                // A factor of 0 is kept as -99: shown as 0, the model left as the reader made it.
                if (c - 1 <= DayPatternNumbers(n) && n <= DayPatternValues.UBound(2)) {
                    const float v = DayPatternValues(c - 1, n);
                    text = General(v == -99.0f ? 0.0f : v);
                }
            } else {
                const float v = (kind == kCorrectionPatterns ? CorrectionFactors(n) : LeakageRates(n)).Value;
                text = General(v == -99.0f ? 0.0f : v);
            }
        }
        if (columns >= 2) {
            Fixed80& comment = CommentOf(kind, n);
            comment = CleanString(comment.str(), false);
            cells[std::size_t(columns - 1)] = comment.Trimmed();
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

namespace {

// The rows' pattern numbers: each a whole number from 1 to 32767, none twice; `highest` the
// largest.
GridRefusal ReadPatternNumbers(int32_t kind, const GridRows& rows, std::vector<int32_t>& numbers,
                               int32_t& highest) {
    const int32_t dataRows = int32_t(rows.size());
    for (int32_t r = 1; r <= dataRows; ++r) {
        double value = 0;
        std::string text = TrimBlanks(Cell(rows, 1, r));
        // A number that is no whole pattern number would address slot 0 or none at all.
        if (text.empty() || !ReadTypedNumber(text, value) || value < 0.5 || value > 32767)
            return Refuse(PatternNumberMissingText(PatternGridName(kind), r), 1, r);
        numbers[std::size_t(r)] = RoundHalfEven(value);
        highest = std::max(highest, numbers[std::size_t(r)]);
    }
    for (int32_t i = 1; i <= dataRows; ++i)
        for (int32_t j = i + 1; j <= dataRows; ++j)
            if (numbers[std::size_t(i)] == numbers[std::size_t(j)])
                return Refuse(PatternNumberTwiceText(PatternGridName(kind), i, numbers[std::size_t(i)], j), 1,
                              i);
    return {};
}

// Each pattern as long as its row: up to its last cell that holds a value, trailing zeros
// included (a shorter pattern repeats sooner and gives other demands). The cells are what the
// grid holds, never what it shows rounded.
GridRefusal ReadPatternValues(int32_t kind, const GridRows& rows, int32_t columns,
                              const std::vector<int32_t>& numbers, std::vector<std::vector<float>>& values) {
    const int32_t dataRows = int32_t(rows.size());
    for (int32_t r = 1; r <= dataRows; ++r) {
        int32_t length = 0;
        for (int32_t c = 2; c <= LastValueColumn(kind, columns); ++c)
            if (!TrimBlanks(Cell(rows, c, r)).empty()) length = c - 1;
        // A numbered row without a single value would store a pattern of no length, which
        // the patterns file leaves out: the pattern would be gone after OK.
        if (length == 0 && columns > 2) {
            std::string text = Str(2548);
            if (const std::size_t at = text.find("%Number"); at != std::string::npos)
                text.replace(at, 7, std::to_string(numbers[std::size_t(r)]));
            return Refuse(text, 2, r);
        }
        for (int32_t step = 1; step <= length; ++step) {
            const std::string text = Cell(rows, step + 1, r);
            float v = 0;
            std::string why;
            if (!CellSingle(text, v, why))
                return Refuse(TypedRefusalText(TrimBlanks(text), why), step + 1, r);
            values[std::size_t(r)].push_back(v);
        }
    }
    return {};
}

// The kind's tables emptied and sized for patterns numbered up to `highest`, of `steps`
// steps for hour patterns.
void SizePatternTables(int32_t kind, int32_t highest, int32_t steps) {
    switch (kind) {
        case kHourPatterns:
            HourPatternLengths.ReDim(0, highest);
            HourPatternNumbers.ReDim(0, highest);
            HourPatternValues.ReDim(0, highest, 0, steps);
            HourPatternComments.ReDim(0, highest);
            HourPatternCommentSteps.ReDim(0, highest);
            HourPatternCount = highest;
            HourPatternMaxLength = steps;
            break;
        case kDayPatterns:
            DayPatternNumbers.ReDim(0, highest);
            DayPatternValues.ReDim(0, 7, 0, highest);
            DayPatternComments.ReDim(0, highest);
            break;
        case kCorrectionPatterns:
            CorrectionDefined.ReDim(0, highest);
            CorrectionFactors.ReDim(0, highest);
            break;
        default:
            LeakageDefined.ReDim(0, highest);
            LeakageRates.ReDim(0, highest);
    }
}

// Pattern n of the kind stored with its values `v`.
void StorePatternValues(int32_t kind, int32_t n, const std::vector<float>& v) {
    const int32_t length = int32_t(v.size());
    switch (kind) {
        case kHourPatterns:
            HourPatternNumbers(n) = n;
            HourPatternLengths(n) = length;
            for (int32_t step = 1; step <= length; ++step)
                HourPatternValues(n, step) = v[std::size_t(step - 1)];
            break;
        case kDayPatterns:
            DayPatternNumbers(n) = length;
            // A factor of 0 is kept as -99, as the patterns file's reader keeps it.
            for (int32_t day = 1; day <= length; ++day)
                DayPatternValues(day, n) = v[std::size_t(day - 1)] == 0 ? -99.0f : v[std::size_t(day - 1)];
            break;
        case kCorrectionPatterns:
            CorrectionDefined(n) = 1;
            CorrectionFactors(n).Value = length > 0 ? v[0] : 0;
            break;
        default:
            LeakageDefined(n) = 1;
            LeakageRates(n).Value = length > 0 ? v[0] : 0;
    }
}

}  // namespace

std::string PatternGridName(int32_t kind) {
    return kind >= kHourPatterns && kind <= kGrowthPatterns ? Str(2307 + kind) : Str(31);
}

std::string PatternNumberMissingText(const std::string& grid, int32_t row) {
    return StrFilled(2320, {grid, std::to_string(row)});
}

std::string PatternNumberTwiceText(const std::string& grid, int32_t row, int32_t number, int32_t other) {
    return StrFilled(2321, {grid, std::to_string(row), std::to_string(number), std::to_string(other)});
}

namespace {

// The rows' numbers and values, read and checked; a refusal has been told.
GridRefusal ReadPatternRows(int32_t kind, const GridRows& rows, int32_t columns,
                            std::vector<int32_t>& numbers, int32_t& highest,
                            std::vector<std::vector<float>>& values) {
    const int32_t dataRows = int32_t(rows.size());
    numbers.assign(std::size_t(dataRows) + 1, 0);
    values.assign(std::size_t(dataRows) + 1, {});
    highest = 0;
    if (GridRefusal refused = ReadPatternNumbers(kind, rows, numbers, highest); refused.failed)
        return refused;
    return ReadPatternValues(kind, rows, columns, numbers, values);
}

}  // namespace

GridRefusal CheckPatternRows(int32_t kind, const GridRows& rows, int32_t columns) {
    std::vector<int32_t> numbers;
    std::vector<std::vector<float>> values;
    int32_t highest = 0;
    return ReadPatternRows(kind, rows, columns, numbers, highest, values);
}

GridRefusal StorePatternRows(int32_t kind, const GridRows& rows, int32_t columns,
                             const std::vector<int32_t>& origins) {
    Ui().SetMousePointer(vbHourglass);
    const int32_t dataRows = int32_t(rows.size());
    std::vector<int32_t> numbers;
    std::vector<std::vector<float>> values;
    int32_t highest = 0;
    if (GridRefusal refused = ReadPatternRows(kind, rows, columns, numbers, highest, values); refused.failed)
        return refused;

    // Each row's pattern as it was: by its origin when the grid knows it, else by its number.
    auto originOf = [&](int32_t r) {
        return origins.empty()                    ? numbers[std::size_t(r)]
               : std::size_t(r) <= origins.size() ? origins[std::size_t(r - 1)]
                                                  : 0;
    };
    // The patterns before the store, and the step each hour pattern's comment followed.
    std::vector<std::pair<int32_t, int32_t>> became;
    std::unordered_map<int32_t, int32_t> stepOf;
    for (int32_t n = 1; n <= LastIndex(kind); ++n) {
        if (!Defined(kind, n)) continue;
        const int32_t number = kind == kHourPatterns ? HourPatternNumbers(n) : n;
        became.emplace_back(number, 0);
        if (kind == kHourPatterns && HourPatternCommentSteps.InRange(n) && HourPatternCommentSteps(n) > 0)
            stepOf[number] = HourPatternCommentSteps(n);
    }
    std::unordered_map<int32_t, int32_t> numberNow;  // by origin
    for (int32_t r = 1; r <= dataRows; ++r) numberNow.emplace(originOf(r), numbers[std::size_t(r)]);
    for (auto& [was, now] : became)
        if (const auto it = numberNow.find(was); it != numberNow.end()) now = it->second;

    SizePatternTables(kind, highest, std::max(0, columns - 2));
    for (int32_t r = 1; r <= dataRows; ++r) {
        const int32_t n = numbers[std::size_t(r)];
        StorePatternValues(kind, n, values[std::size_t(r)]);
        if (columns >= 2) CommentOf(kind, n) = CleanString(Cell(rows, columns, r), false);
        if (const auto step = stepOf.find(originOf(r)); kind == kHourPatterns && step != stepOf.end())
            HourPatternCommentSteps(n) = step->second < HourPatternLengths(n) ? step->second : 0;
    }
    // The comment lines kept after a pattern's lines follow it to its number now.
    NumbersStoredInKeptComments(PatternHead(kind), became);
    ProjectModified = true;
    Ui().SetMousePointer(vbDefault);
    SetStatusText(Str(1440), 0);
    return {};
}

int32_t GrowthRowsFor(int32_t upperBound) {
    int32_t digits = 2;
    if (upperBound >= 1) {
        digits = 0;
        for (int64_t u = upperBound; u > 0; u /= 10) ++digits;
    }
    int64_t rows = 1;
    for (int32_t i = 0; i < digits; ++i) rows *= 10;
    return int32_t(std::max<int64_t>(rows - 1, 99));
}

void RightAlignGrowth(GrowthRecord& g) {
    // The entries as the patterns file holds them: each column where a year or a percentage
    // is given, in order, a year with the percentage that applies from it on.
    std::pair<int32_t, float> entries[5];
    int32_t count = 0;
    for (int32_t i = 1; i <= 5; ++i)
        if (g.Years(i) != 0 || g.Percentages(i) != 0) entries[count++] = {g.Years(i), g.Percentages(i)};
    // Percentages before the first year (typed left of the years) stay at the left.
    int32_t leading = 0;
    while (leading < count && entries[leading].first == 0) ++leading;
    if (leading == count) return;  // no year: nothing to align on
    // The entries from the first year on end in the last column; a single one stands in the
    // fourth (its percentage under "% yr 4-5").
    const int32_t rest = count - leading;
    const int32_t first = std::max(leading + 1, rest == 1 ? 4 : 6 - rest);
    for (int32_t i = 1; i <= 5; ++i) g.Years(i) = 0, g.Percentages(i) = 0;
    for (int32_t e = 0; e < count; ++e) {
        const int32_t col = e < leading ? e + 1 : first + (e - leading);
        g.Years(col) = entries[e].first;
        g.Percentages(col) = entries[e].second;
    }
}

GridRows GrowthGridRows() {
    GridRows rows;
    for (int32_t n = 1; n <= GrowthRates.UBound(); ++n) {
        GrowthRecord& g = GrowthRates(n);
        RightAlignGrowth(g);
        std::vector<std::string> cells(12);
        for (int32_t c = 1; c <= 5; ++c) cells[std::size_t(c - 1)] = std::to_string(g.Years(c));
        for (int32_t c = 7; c <= 11; ++c) cells[std::size_t(c - 1)] = General(g.Percentages(c - 6));
        g.Comment = CleanString(g.Comment.str(), false);
        cells[11] = g.Comment.Trimmed();
        rows.push_back(std::move(cells));
    }
    return rows;
}

namespace {

using GrowthCells = std::vector<std::array<float, 12>>;

// Every cell of the growth grid read and checked, before anything is stored; a refusal has
// been told.
GridRefusal ReadGrowthCells(const GridRows& rows, GrowthCells& cells) {
    const int32_t count = int32_t(rows.size());
    cells.assign(std::size_t(count) + 1, {});
    for (int32_t r = 1; r <= count; ++r) {
        for (int32_t c = 1; c <= 11; ++c) {
            if (c == 6) continue;
            std::string why;
            const std::string text = Cell(rows, c, r);
            float& v = cells[std::size_t(r)][std::size_t(c)];
            if (!CellSingle(text, v, why)) return Refuse(TypedRefusalText(TrimBlanks(text), why), c, r);
            // Within the rows of the table of limits the patterns file's reader and the
            // calculation take, as stored: a year as its whole number (0: none).
            const ValueField field = c <= 5 ? ValueField::kGrowthYear : ValueField::kGrowthPercentage;
            const double stored = c <= 5 ? double(RoundHalfEven(v)) : double(v);
            if ((c > 5 || stored != 0) && !WithinRange(field, stored))
                return Refuse(TypedRefusalText(TrimBlanks(text), RangeRefusal(field, stored, text)), c, r);
        }
        const auto& y = cells[std::size_t(r)];
        for (int32_t c = 2; c <= 5; ++c)
            if (y[std::size_t(c)] != 0 && y[std::size_t(c)] <= y[std::size_t(c - 1)])
                return Refuse(1130, c, r);
        // A comment is kept with its pattern: a row of a comment alone would lose it.
        bool any = false;
        for (int32_t c = 1; c <= 11; ++c) any = any || (c != 6 && y[std::size_t(c)] != 0);
        if (!any && !TrimBlanks(Cell(rows, 12, r)).empty())
            return Refuse(StrFilled(2136, {std::to_string(r), ShownText(TrimBlanks(Cell(rows, 12, r)))}), 12,
                          r);
    }
    return {};
}

}  // namespace

GridRefusal CheckGrowthRows(const GridRows& rows) {
    GrowthCells cells;
    return ReadGrowthCells(rows, cells);
}

GridRefusal StoreGrowthRows(const GridRows& rows, int32_t& gridRowCount) {
    Ui().SetMousePointer(vbHourglass);
    const int32_t count = int32_t(rows.size());
    GrowthCells cells;
    if (GridRefusal refused = ReadGrowthCells(rows, cells); refused.failed) return refused;
    for (int32_t r = 1; r <= count; ++r) {
        for (int32_t c = 1; c <= 11; ++c) {
            if (c == 6) continue;
            const float v = cells[std::size_t(r)][std::size_t(c)];
            if (v == 0) {
                if (r > gridRowCount || r > GrowthRates.UBound()) continue;
                if (c <= 5)
                    GrowthRates(r).Years(c) = 0;
                else
                    GrowthRates(r).Percentages(c - 6) = 0;
                continue;
            }
            if (r > gridRowCount) gridRowCount = r;
            if (GrowthRates.UBound() < gridRowCount) GrowthRates.ReDimPreserve(gridRowCount);
            if (c <= 5)
                GrowthRates(r).Years(c) = RoundHalfEven(v);
            else
                GrowthRates(r).Percentages(c - 6) = v;
            GrowthRates(r).Comment = Cell(rows, 12, r);
        }
    }
    GrowthRates.ReDimPreserve(gridRowCount);
    ProjectModified = true;
    Ui().SetMousePointer(vbDefault);
    SetStatusText(Str(1440), 0);
    return {};
}

std::vector<std::pair<double, double>> PatternChartPoints(std::vector<std::string>& row, int32_t stepColumns,
                                                          double step) {
    std::vector<std::pair<double, double>> points;
    if (stepColumns < 2) return {{0.0, 0.0}, {step, 0.0}};
    if (int32_t(row.size()) < stepColumns + 1) row.resize(std::size_t(stepColumns) + 1);
    auto cell = [&row](int32_t col) -> std::string& { return row[std::size_t(col - 1)]; };
    int32_t last = 0;
    for (int32_t c = 2; c <= stepColumns + 1; ++c)
        if (!cell(c).empty()) last = c;
    int32_t k = 2;
    for (int32_t i = 1; i <= stepColumns; ++i) {
        double y = 0;
        if (!cell(k).empty()) {
            float v = 0;
            std::string why;
            if (!CellSingle(cell(k), v, why)) cell(k) = "1", v = 1;
            y = v;
        }
        points.emplace_back(step * (i - 1), y);
        k = k + 1 > last ? 2 : k + 1;
    }
    return points;
}

std::pair<int32_t, std::string> ChartTimeAxis(const std::string& unitWord, double step, int32_t n) {
    const std::string withDay = "%H:%M (dag %d)", clock = "%H:%M";
    const std::string unit = LCase(unitWord.empty() ? TimeUnitHour : unitWord);
    const double span = step * n;
    if (unit == LCase(TimeUnitDay)) return {4, withDay};
    if (unit == LCase(TimeUnitHour)) return {3, span > 24 ? withDay : clock};
    if (unit == LCase(TimeUnitMinute)) return {2, span / 60 > 24 ? withDay : clock};
    if (unit == LCase(TimeUnitSecond))
        return {1, span / 3600 > 24 ? withDay : span / 60 > 1 ? clock : "%H:%M:%S"};
    return {0, {}};
}

std::string HourStepHeading(int32_t col, double step, const std::string& unitWord) {
    return FormatTimeValue(float((col - 2) * step), false, unitWord);
}

}  // namespace pelmo
