// The filter row's conditions on the tables: numbers and names, the six operators, the
// reservoirs and tanks of the node table, the single-parameter table and successive filters.
#include <gtest/gtest.h>

#include "tables/table_filter.h"
#include "tables_test_util.h"

namespace pelmo::test {
namespace {

using TableFilterTest = TablesTest;

std::string Labels(const ResultTable& t) {
    std::string text;
    for (const std::string& label : t.rowLabels) text += (text.empty() ? "" : ",") + label;
    return text;
}

TEST(TableFilterPredicates, NumbersAndNames) {
    struct Case {
        float cell, value;
        std::array<bool, 6> passes;  // <, <=, =, >=, >, <>
    } numbers[] = {
        {1, 2, {true, true, false, false, false, true}},
        {2, 2, {false, true, true, true, false, false}},
        {3, 2, {false, false, false, true, true, true}},
        {-0.5f, 0, {true, true, false, false, false, true}},
    };
    for (const Case& c : numbers)
        for (int32_t op = 0; op < 6; ++op)
            EXPECT_EQ(FilterNumberPasses(c.cell, c.value, op), c.passes[std::size_t(op)])
                << c.cell << " " << FilterOperatorText(op) << " " << c.value;
    // Names by character code: "N10" comes before "N2".
    EXPECT_TRUE(FilterTextPasses("N10", "N2", 0));
    EXPECT_FALSE(FilterTextPasses("N3", "N2", 0));
    EXPECT_TRUE(FilterTextPasses("N2", "N2", 2));
    EXPECT_TRUE(FilterTextPasses("\xC4", "Z", 4));  // a Windows-1252 letter above the ASCII ones
    EXPECT_TRUE(FilterComparesText(1, kPipesAtTime));
    EXPECT_TRUE(FilterComparesText(2, kLinkForPeriod));
    EXPECT_FALSE(FilterComparesText(3, kPipesAtTime));
    EXPECT_FALSE(FilterComparesText(1, kNodesAtTime));
    EXPECT_FALSE(FilterComparesText(1, kNodeForPeriod));
}

// Each case filters a fresh table: nodes at step 1 (column c holds 100 + c + n / 100; the
// tank T1 leaves columns 1-6, 8 and 11 empty) or links at step 2.
TEST_F(TableFilterTest, RowsThatFailTheConditionGo) {
    struct Case {
        int32_t kind, column, op;
        std::string value, left;
    } cases[] = {
        {kNodesAtTime, 7, 0, "107.02", "J1"},
        {kNodesAtTime, 7, 1, "107.02", "J1,J2"},
        {kNodesAtTime, 7, 2, "107.02", "J2"},
        {kNodesAtTime, 7, 3, "107.02", "J2,Tank T1"},
        {kNodesAtTime, 7, 4, "107.02", "Tank T1"},
        {kNodesAtTime, 7, 5, "107.02", "J1,Tank T1"},
        // The tank is no answer to a demand question, though its empty cell counts as 0.
        {kNodesAtTime, 6, 0, "1000", "J1,J2"},
        {kNodesAtTime, 6, 5, "0", "J1,J2"},
        {kNodesAtTime, 9, 0, "1000", "J1,J2,Tank T1"},
        // A value that is no number counts as 0 (the window refuses it before).
        {kNodesAtTime, 7, 4, "abc", "J1,J2,Tank T1"},
        // Names in upper case, compared by character code.
        {kPipesAtTime, 1, 2, "j1", "P1,CP1,PRV V1"},
        {kPipesAtTime, 2, 0, "J2", "CV1,Pump PU1,Hydrant H1"},
        {kPipesAtTime, 1, 5, "J2", "P1,CP1,Pump PU1,PRV V1"},
        // Empty cells count as 0: "<>" 0 drops the pump's and hydrant's empty diameters.
        {kPipesAtTime, 3, 5, "0", "P1,CV1,CP1,PRV V1"},
        {kPipesAtTime, 3, 2, "0", "Pump PU1,Hydrant H1"},
        // A number column of the link table compares the shown number ("n=0.85" is none).
        {kPipesAtTime, 5, 4, "0.2", "CP1,Hydrant H1,PRV V1"},
    };
    for (bool comma : {false, true}) {
        ScopedRegional regional(comma ? CommaSymbols() : PointSymbols());
        for (const Case& c : cases) {
            std::string value = c.value;
            if (comma)
                for (char& ch : value)
                    if (ch == '.') ch = ',';
            SCOPED_TRACE(std::to_string(c.column) + " " + FilterOperatorText(c.op) + " " + value);
            CountingResults results;
            ResultTable t;
            if (c.kind == kNodesAtTime)
                FillNodesAtTime(t, TableBuild{results, 0, 2, 1}, kDefaultNodeColumns);
            else
                FillPipesAtTime(t, TableBuild{results, 0, 2, 2}, kDefaultLinkColumns);
            const int32_t left = FilterRows(t, c.column, c.op, value, c.kind);
            EXPECT_EQ(Labels(t), c.left);
            EXPECT_EQ(left, t.Rows());
            // Every column kept its cells with its rows.
            for (int32_t r = 1; r <= t.Rows(); ++r) {
                if (c.kind == kNodesAtTime && t.rowLabels[std::size_t(r - 1)] == "J2") {
                    EXPECT_EQ(t.Text(13, r), comma ? "113,02" : "113.02");
                }
            }
        }
    }
}

TEST_F(TableFilterTest, SuccessiveFiltersWorkOnTheRowsLeft) {
    CountingResults results;
    ResultTable t;
    FillNodesAtTime(t, TableBuild{results, 0, 2, 1}, kDefaultNodeColumns);
    // First J1 goes; the tank now stands within the first two rows, and a demand question
    // still leaves it out.
    EXPECT_EQ(FilterRows(t, 7, 4, "107.015", kNodesAtTime), 2);
    EXPECT_EQ(Labels(t), "J2,Tank T1");
    EXPECT_EQ(FilterRows(t, 6, 0, "1000", kNodesAtTime), 1);
    EXPECT_EQ(Labels(t), "J2");
    EXPECT_EQ(FilterRows(t, 7, 0, "0", kNodesAtTime), 0);
    EXPECT_EQ(t.Rows(), 0);
}

TEST_F(TableFilterTest, TheSingleParameterTableKeepsAnElementWhenAnyColumnPasses) {
    CountingResults results;
    ResultTable t;
    FillParameterForPeriod(t, TableBuild{results, 0, 2, 1}, 13);  // 13.0n, 113.0n, 213.0n
    EXPECT_EQ(FilterParameterRows(t, 4, "213.015"), 2);
    EXPECT_EQ(Labels(t), "J2,T1");
    // The statistics columns count too: the average of T1 is 113.03.
    EXPECT_EQ(FilterParameterRows(t, 2, "113.03"), 1);
    EXPECT_EQ(Labels(t), "T1");
    EXPECT_EQ(FilterParameterRows(t, 0, "0"), 0);
    EXPECT_EQ(ItemsFoundText(0), "(Number of items found is 0)");
}

TEST_F(TableFilterTest, AValueThatIsNoNumberIsRefusedWithItsReason) {
    ScopedRegional regional(CommaSymbols());
    EXPECT_EQ(FilterValueRefusal("12,5", "Head +GL kPa"), "");
    EXPECT_EQ(FilterValueRefusal("-3", "Head +GL kPa"), "");
    EXPECT_EQ(FilterValueRefusal("12.5", "Head +GL kPa"), "");  // pasted with a point: 12,5
    EXPECT_EQ(FilterValueRefusal("12,5,3", "Head +GL kPa"),
              "\"12,5,3\" is not read as a number: type it without digit grouping and with one decimal mark "
              "(\",\", or a point or comma). The column \"Head +GL kPa\" holds numbers: enter a number to "
              "compare with.");
    EXPECT_EQ(
        FilterValueRefusal("J1", "Flow rate m3/hr"),
        "\"J1\" is not a number. The column \"Flow rate m3/hr\" holds numbers: enter a number to compare "
        "with.");
    // Beyond a Double or a Single: refused with the reason, never an exception.
    EXPECT_EQ(
        FilterValueRefusal("1e400", "Flow rate m3/hr"),
        "\"1e400\" is too large a number. The column \"Flow rate m3/hr\" holds numbers: enter a number to "
        "compare with.");
    EXPECT_EQ(FilterValueRefusal(std::string(39, '9'), "Flow rate m3/hr").rfind("\"999", 0), 0u);
}

}  // namespace
}  // namespace pelmo::test
