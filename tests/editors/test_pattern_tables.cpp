#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "editors/grid_refusals.h"
#include "editors/pattern_tables.h"
#include "model/conversions.h"
#include "model/model_test_util.h"
#include "platform/recording_ui.h"
#include "platform/shown_text.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo::test {
namespace {

class PatternTables : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        LanguageOffset = 3000;
        TimeUnitSecond = "sec";
        TimeUnitMinute = "min";
        TimeUnitHour = "hour";
        TimeUnitDay = "day";
    }
    ScopedRecordingUi ui;
};

TEST_F(PatternTables, HourPatternsGoToSlotsOfTheirNumbersAsLongAsTheirRows) {
    // Five step columns: number, 5 steps, comment.
    const GridRows rows = {{"12", "1", "0.5", "", "0", "0", " peak "}, {"3", "2", "", "", "", "", ""}};
    GridRefusal r = StorePatternRows(kHourPatterns, rows, 7);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(HourPatternCount, 12);
    EXPECT_EQ(HourPatternLengths.UBound(), 12);
    // Up to the last cell holding a value, its zeros included: a shorter pattern would repeat
    // sooner.
    EXPECT_EQ(HourPatternLengths(12), 5);
    EXPECT_EQ(HourPatternLengths(3), 1);
    for (int32_t s : {1, 2, 4, 11}) EXPECT_EQ(HourPatternLengths(s), 0) << s;
    EXPECT_EQ(HourPatternNumbers(12), 12);
    EXPECT_FLOAT_EQ(HourPatternValues(12, 2), 0.5f);
    EXPECT_FLOAT_EQ(HourPatternValues(12, 3), 0);  // the empty cell within the pattern
    EXPECT_EQ(HourPatternComments(12).Trimmed(), "peak");
    EXPECT_TRUE(ProjectModified);
    // Reopened, the grid lists the patterns in number order, each as long as it was stored.
    GridRows shown = PatternGridRows(kHourPatterns, 7);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0][0], "3");
    EXPECT_EQ(shown[0][2], "");
    EXPECT_EQ(shown[1][0], "12");
    EXPECT_EQ(shown[1][2], "0.5");
    EXPECT_EQ(shown[1][5], "0");
}

TEST_F(PatternTables, DayPatternKeepsEveryFactorOfItsRow) {
    const GridRows rows = {{"4", "1", "1", "1", "1", "1", "0", "0", ""}};
    ASSERT_FALSE(StorePatternRows(kDayPatterns, rows, 9).failed);
    EXPECT_EQ(DayPatternNumbers(4), 7);
    EXPECT_FLOAT_EQ(DayPatternValues(7, 4), -99);  // a factor of 0, kept as the reader keeps it
    EXPECT_EQ(DayPatternValues.UBound(2), 4);
}

// The patterns as read stay as read when OK stores the rows the grid holds as filled: the
// length of each (pattern 2 of 23 multipliers, the last 18 of them zero) and every value,
// also one of more decimals than the grid shows (0.45955 and 0.46875 lie half-way at its
// fourth); a value changed in the grid is stored as typed, not snapped to the one it held.
TEST_F(PatternTables, OkOnTheGridAsFilledKeepsEveryPatternAsRead) {
    const int32_t steps = 24;
    HourPatternCount = 2;
    HourPatternNumbers.ReDim(1, 12);
    HourPatternLengths.ReDim(1, 12);
    HourPatternComments.ReDim(1, 12);
    HourPatternValues.ReDim(0, 12, 0, steps);
    HourPatternNumbers(1) = 1;
    HourPatternLengths(1) = 24;
    for (int32_t k = 1; k <= 24; ++k) HourPatternValues(1, k) = 0.123456f * float(k);
    HourPatternValues(1, 5) = 0.45955f;
    HourPatternValues(1, 6) = 0.46875f;
    HourPatternValues(1, 7) = 1.00000012f;  // needs 9 digits to read back as itself
    HourPatternNumbers(2) = 2;
    HourPatternLengths(2) = 23;
    for (int32_t k = 1; k <= 5; ++k) HourPatternValues(2, k) = 2;
    std::vector<float> before;
    for (int32_t k = 1; k <= 24; ++k) before.push_back(HourPatternValues(1, k));
    GridRows rows = PatternGridRows(kHourPatterns, steps + 2);
    rows[0][3] = "0.5";        // one cell of pattern 1 changed
    rows[0][8] = "0.98765";  // typed near the 0.987648 it held, and shown alike
    ASSERT_FALSE(StorePatternRows(kHourPatterns, rows, steps + 2).failed);
    EXPECT_EQ(HourPatternLengths(1), 24);
    EXPECT_EQ(HourPatternLengths(2), 23);
    for (int32_t k = 1; k <= 24; ++k) {
        const float expected = k == 3 ? 0.5f : k == 8 ? 0.98765f : before[std::size_t(k - 1)];
        EXPECT_EQ(HourPatternValues(1, k), expected) << k;
    }
    EXPECT_EQ(HourPatternValues(2, 5), 2);
    EXPECT_EQ(HourPatternValues(2, 23), 0);
}

// A value cell is read as every window reads a number typed or pasted, under either decimal
// symbol; a cell that is no number, or none a Single holds, is refused with why, nothing
// stored.
TEST_F(PatternTables, ValueCellsAreReadAsTypedAndOneThatIsNoNumberIsRefusedWithWhy) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        for (const char* typed : {"1.5", "1,5"}) {
            ResetModelState();
            ASSERT_FALSE(StorePatternRows(kHourPatterns, {{"1", typed, ""}}, 3).failed);
            EXPECT_FLOAT_EQ(HourPatternValues(1, 1), 1.5f) << typed << " under " << symbols.decimal;
        }
        for (const std::string& typed :
             {std::string("fluoride"), std::string(39, '9'), std::string("1,234.5")}) {
            ResetModelState();
            ui.messages.clear();
            const GridRefusal r = StorePatternRows(kCorrectionPatterns, {{"3", typed, ""}}, 3);
            EXPECT_TRUE(r.failed) << typed;
            EXPECT_EQ(r.col, 2);
            EXPECT_EQ(r.row, 1);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].prompt.rfind("\"" + typed + "\" does not fit this cell. ", 0), 0u)
                << ui.messages[0].prompt;
            EXPECT_EQ(CorrectionDefined.UBound(), 0);
            EXPECT_FALSE(ProjectModified);
        }
    }
}

TEST_F(PatternTables, EmptyGridStoresNothing) {
    HourPatternCount = 3;
    GridRows rows;
    ASSERT_FALSE(StorePatternRows(kHourPatterns, rows, 4).failed);
    EXPECT_EQ(HourPatternCount, 0);
    EXPECT_EQ(HourPatternLengths.UBound(), 0);
    ASSERT_FALSE(StorePatternRows(kCorrectionPatterns, rows, 3).failed);
    EXPECT_EQ(CorrectionFactors.UBound(), 0);
}

TEST_F(PatternTables, RefusalsNameTheCellAndStoreNothing) {
    const std::string missing = " please enter the pattern number (a whole number from 1 to 32767).";
    struct Case {
        GridRows rows;
        std::string message;
        int32_t row;
    } cases[] = {
        // values without a number
        {{{"1", "2", ""}, {"", "3", ""}, {"4", "1", ""}}, "Correction multipliers, row 2:" + missing, 2},
        // an empty row between filled ones
        {{{"1", "2", ""}, {"", "", ""}, {"4", "1", ""}}, "Correction multipliers, row 2:" + missing, 2},
        {{{"0", "2", ""}}, "Correction multipliers, row 1:" + missing, 1},
        // the upper row of the pair
        {{{"5", "2", ""}, {"7", "1", ""}, {"5", "1", ""}},
         "Correction multipliers, row 1: pattern number 5 is also in row 3.",
         1},
    };
    for (auto& c : cases) {
        ResetModelState();
        CorrectionFactors.ReDim(0, 9);
        CorrectionDefined.ReDim(0, 9);
        CorrectionDefined(9) = 1;
        ui.messages.clear();
        GridRefusal r = StorePatternRows(kCorrectionPatterns, c.rows, 3);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.col, 1);
        EXPECT_EQ(r.row, c.row);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].prompt, c.message);
        EXPECT_EQ(CorrectionDefined.UBound(), 9);  // untouched
        EXPECT_FALSE(ProjectModified);
    }
}

TEST_F(PatternTables, FillShowsMinus99AsZeroAndSlotOrder) {
    HourPatternCount = 2;
    HourPatternNumbers.ReDim(1, 12);
    HourPatternLengths.ReDim(1, 12);
    HourPatternComments.ReDim(1, 12);
    HourPatternValues.ReDim(0, 12, 0, 3);
    HourPatternNumbers(1) = 5;
    HourPatternLengths(1) = 3;
    HourPatternNumbers(2) = 2;
    HourPatternLengths(2) = 1;
    GridRows hours = PatternGridRows(kHourPatterns, 5);
    ASSERT_EQ(hours.size(), 2u);
    EXPECT_EQ(hours[0][0], "5");
    EXPECT_EQ(hours[1][0], "2");
    EXPECT_EQ(hours[1][2], "");

    DayPatternNumbers.ReDim(0, 2);
    DayPatternValues.ReDim(0, 7, 0, 2);
    DayPatternComments.ReDim(0, 2);
    DayPatternNumbers(2) = 5;
    DayPatternValues(3, 2) = -99;
    GridRows days = PatternGridRows(kDayPatterns, 9);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0][3], "0");
    EXPECT_EQ(days[0][5], "0");
    EXPECT_EQ(days[0][6], "");  // day 6 of a 5-day pattern
    // Shown, not stored: a window opened and cancelled leaves the factor as the reader keeps it.
    EXPECT_EQ(DayPatternValues(3, 2), -99);
}

TEST_F(PatternTables, NumberedRowsWithoutValuesAreRefusedForEveryKind) {
    struct Case {
        int32_t kind, columns;
        GridRows rows;
        bool refused;
    } cases[] = {
        {kHourPatterns, 4, {{"1", "1", "2", ""}, {"5", "", "", "only a comment"}}, true},
        {kHourPatterns, 4, {{"5", "0", "0", ""}}, false},
        {kDayPatterns, 9, {{"2", "", "", "", "", "", "", "", "x"}}, true},
        {kCorrectionPatterns, 3, {{"4", "", "note"}}, true},
        {kLeakagePatterns, 3, {{"4", "0", ""}}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ResetModelState();
        ui.messages.clear();
        const GridRefusal r = StorePatternRows(c.kind, c.rows, c.columns);
        EXPECT_EQ(r.failed, c.refused);
        if (!c.refused) continue;
        EXPECT_EQ(r.col, 2);
        EXPECT_EQ(r.row, int32_t(c.rows.size()));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].prompt, "Pattern " + c.rows.back()[0] + " holds no values.");
    }
    // A pattern of zeros keeps all of them.
    EXPECT_EQ(HourPatternLengths.UBound(), 0);
    ASSERT_FALSE(StorePatternRows(kHourPatterns, {{"5", "0", "0", ""}}, 4).failed);
    EXPECT_EQ(HourPatternLengths(5), 2);
}

TEST_F(PatternTables, GridRefusalTextsSayWhy) {
    EXPECT_EQ(CellRefusalReason(GridCellKind::kWholeNumber, 0, 999, 0),
              "Enter a whole number from 0 to 999.");
    EXPECT_EQ(CellRefusalReason(GridCellKind::kNumber, -1000, 1000.5, 0),
              "Enter a number from -1000 to 1000.5.");
    EXPECT_EQ(CellRefusalReason(GridCellKind::kText, 0, 0, 40), "Enter no more than 40 characters.");
    PasteRefusal r;
    r.rowsRefused = 21;
    r.rowLimit = 99;
    EXPECT_EQ(PasteRefusalText(r), "Rows not pasted: 21 (the table holds no more than 99 rows).");
    r.cellsRefused = 2;
    r.firstRow = 4;
    r.firstCol = 3;
    r.firstText = "x";
    r.reason = NoColumnReason();
    EXPECT_EQ(
        PasteRefusalText(r),
        "Rows not pasted: 21 (the table holds no more than 99 rows).\r\n"
        "Pasted cells not taken: 2. The first, \"x\" in row 4, column 3: The table has no column there.");
    // A reason that quotes the cell already is not preceded by a second quote of it.
    r.rowsRefused = 0;
    r.firstText = std::string(300, '9');
    r.reason = QuotedText(r.firstText) + " is too large a number.";
    EXPECT_EQ(PasteRefusalText(r), "Pasted cells not taken: 2. The first, in row 4, column 3: \"" +
                                       std::string(80, '9') + "\x85\" is too large a number.");
}

TEST_F(PatternTables, GrowthRowsFollowTheDigitsOfTheUpperBound) {
    for (auto [upper, rows] : {std::pair{0, 99}, {40, 99}, {99, 99}, {100, 999}, {150, 999}, {1000, 9999}})
        EXPECT_EQ(GrowthRowsFor(upper), rows) << upper;
}

TEST_F(PatternTables, GrowthRecordsAreRightAligned) {
    struct Case {
        std::array<int32_t, 5> years;
        std::array<float, 5> pct;
        std::array<int32_t, 5> years2;
        std::array<float, 5> pct2;
    } cases[] = {
        {{1990, 2000, 0, 0, 0}, {2, 3, 0, 0, 0}, {0, 0, 0, 1990, 2000}, {0, 0, 0, 2, 3}},
        {{1990, 2000, 2010, 2020, 0}, {1, 2, 3, 4, 0}, {0, 1990, 2000, 2010, 2020}, {0, 1, 2, 3, 4}},
        {{1990, 2000, 2010, 0, 0}, {1, 2, 3, 0, 0}, {0, 0, 1990, 2000, 2010}, {0, 0, 1, 2, 3}},
        {{1990, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {0, 0, 0, 1990, 0}, {0, 0, 0, 2, 0}},
        {{1990, 2000, 2010, 0, 0}, {1, 2, 0, 0, 0}, {0, 0, 1990, 2000, 2010}, {0, 0, 1, 2, 0}},
        // A percentage given before the first year stays at the left, as read from the file
        // and as typed.
        {{0, 2000, 2010, 0, 0}, {2, 0, 0, 0, 0}, {0, 0, 0, 2000, 2010}, {2, 0, 0, 0, 0}},
        {{0, 0, 0, 2000, 2010}, {2, 0, 0, 0, 0}, {0, 0, 0, 2000, 2010}, {2, 0, 0, 0, 0}},
        {{0, 2000, 0, 0, 0}, {1, 2, 0, 0, 0}, {0, 0, 0, 2000, 0}, {1, 0, 0, 2, 0}},
    };
    for (auto& c : cases) {
        GrowthRecord g;
        for (int32_t i = 1; i <= 5; ++i) g.Years(i) = c.years[i - 1], g.Percentages(i) = c.pct[i - 1];
        RightAlignGrowth(g);
        // Opening the editor again leaves an aligned record where it is.
        RightAlignGrowth(g);
        for (int32_t i = 1; i <= 5; ++i) {
            EXPECT_EQ(g.Years(i), c.years2[i - 1]) << c.years[0] << " " << i;
            EXPECT_FLOAT_EQ(g.Percentages(i), c.pct2[i - 1]) << c.years[0] << " " << i;
        }
    }
}

// Every arrangement of years (rising) and percentages a grid row can hold, written as the
// patterns file writes it (the columns holding a year or a percentage, in order) and read
// back: each year keeps its percentage, and the alignment is where a second one leaves it.
TEST_F(PatternTables, GrowthAlignmentKeepsEachYearWithItsPercentage) {
    for (int32_t mask = 1; mask < 1 << 10; ++mask) {
        GrowthRecord typed;
        for (int32_t i = 1; i <= 5; ++i) {
            typed.Years(i) = mask >> (i - 1) & 1 ? 1990 + 10 * i : 0;
            typed.Percentages(i) = mask >> (i + 4) & 1 ? float(i) : 0;
        }
        GrowthRecord read;
        int32_t k = 0;
        for (int32_t i = 1; i <= 5; ++i)
            if (typed.Years(i) != 0 || typed.Percentages(i) != 0) {
                ++k;
                read.Years(k) = typed.Years(i);
                read.Percentages(k) = typed.Percentages(i);
            }
        RightAlignGrowth(read);
        std::vector<std::pair<int32_t, float>> before, after;
        for (int32_t i = 1; i <= 5; ++i) {
            if (typed.Years(i) != 0) before.emplace_back(typed.Years(i), typed.Percentages(i));
            if (read.Years(i) != 0) after.emplace_back(read.Years(i), read.Percentages(i));
        }
        EXPECT_EQ(after, before) << mask;
        GrowthRecord again = read;
        RightAlignGrowth(again);
        for (int32_t i = 1; i <= 5; ++i) {
            EXPECT_EQ(again.Years(i), read.Years(i)) << mask;
            EXPECT_EQ(again.Percentages(i), read.Percentages(i)) << mask;
        }
    }
}

TEST_F(PatternTables, GrowthYearCheck) {
    struct Case {
        std::vector<std::string> years;
        bool refused;
        int32_t col;
    } cases[] = {
        {{"1990", "2000", "0", "0", "0"}, false, 0}, {{"0", "0", "0", "1990", "2000"}, false, 0},
        {{"1990", "0", "1980", "0", "0"}, false, 0}, {{"2000", "1990", "0", "0", "0"}, true, 2},
        {{"1990", "1990", "", "", ""}, true, 2},
    };
    for (auto& c : cases) {
        ResetModelState();
        GridRows rows = {{"", "", "", "", "", "", "", "", "", "", "", ""}};
        for (int32_t i = 0; i < 5; ++i) rows[0][std::size_t(i)] = c.years[std::size_t(i)];
        int32_t count = 0;
        GridRefusal r = StoreGrowthRows(rows, count);
        EXPECT_EQ(r.failed, c.refused) << c.years[0] << c.years[1];
        if (c.refused) {
            EXPECT_EQ(r.col, c.col);
        }
    }
}

TEST_F(PatternTables, GrowthRowBeyondTheRecordsRaisesTheirBound) {
    GrowthRates.ReDim(0, 120);
    int32_t count = 120;
    GridRows rows(150, std::vector<std::string>(12));
    rows[149] = {"", "", "", "1990", "2000", "No.150", "", "", "", "2", "3", "new town"};
    ASSERT_FALSE(StoreGrowthRows(rows, count).failed);
    EXPECT_EQ(count, 150);
    EXPECT_EQ(GrowthRates.UBound(), 150);
    EXPECT_EQ(GrowthRates(150).Years(5), 2000);
    EXPECT_FLOAT_EQ(GrowthRates(150).Percentages(4), 2);
    EXPECT_EQ(GrowthRates(150).Comment.Trimmed(), "new town");
    EXPECT_EQ(GrowthRates(130).Years(4), 0);
}

TEST_F(PatternTables, ChartRepeatsThePatternAndFlattensEmptyCells) {
    auto ys = [](std::vector<std::string> row, int32_t steps) {
        std::vector<double> out;
        for (auto [x, y] : PatternChartPoints(row, steps, 2.0)) out.push_back(y);
        return out;
    };
    EXPECT_EQ(ys({"1", "1", "", "3", ""}, 3), (std::vector<double>{1, 0, 3}));
    EXPECT_EQ(ys({"1", "1", "2", "", "", ""}, 4), (std::vector<double>{1, 2, 1, 2}));
    EXPECT_EQ(ys({"1", "5", ""}, 1), (std::vector<double>{0, 0}));
    std::vector<std::string> row = {"1", "1", "x", ""};
    auto points = PatternChartPoints(row, 2, 15);
    EXPECT_EQ(row[2], "1");
    EXPECT_EQ(points[1].first, 15);
}

TEST_F(PatternTables, ChartTimeAxisFormat) {
    EXPECT_EQ(ChartTimeAxis("MIN", 15, 96), (std::pair<int32_t, std::string>{2, "%H:%M"}));
    EXPECT_EQ(ChartTimeAxis("min", 15, 97), (std::pair<int32_t, std::string>{2, "%H:%M (dag %d)"}));
    EXPECT_EQ(ChartTimeAxis("sec", 30, 2), (std::pair<int32_t, std::string>{1, "%H:%M:%S"}));
    EXPECT_EQ(ChartTimeAxis("sec", 30, 3), (std::pair<int32_t, std::string>{1, "%H:%M"}));
    EXPECT_EQ(ChartTimeAxis("", 1, 25), (std::pair<int32_t, std::string>{3, "%H:%M (dag %d)"}));
    EXPECT_EQ(ChartTimeAxis("hour", 1, 24), (std::pair<int32_t, std::string>{3, "%H:%M"}));
}

}  // namespace
}  // namespace pelmo::test
