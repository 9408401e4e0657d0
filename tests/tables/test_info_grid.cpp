// The information window's grid: titles, values and colours of a node and a pipe, with a
// project only and with a results file (values at the current step, two decimals, the
// percentage, the status texts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/results_test_util.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "tables/info_grid.h"

namespace pelmo::test {
namespace {

using Rows = std::vector<std::string>;
using F = ResultsFixture;

Rows Values(const InfoGrid& g) {
    return Rows(g.values.begin(), g.values.end());
}
Rows Titles(const InfoGrid& g) {
    return Rows(g.titles.begin(), g.titles.end());
}

class InfoGridTest : public ResultsTest {};

TEST_F(InfoGridTest, AProjectShowsTheInputRowsAndLeavesTheResultRowsEmpty) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        SetNetwork({"J1", "J2"}, {"R1"}, {{"P1", kLinkPipe, "J1", "J2"}, {"PU", kLinkPump, "R1", "J1"}});
        AppObject().Status = 1;
        NodeX(1) = 1234.5;
        NodeY(1) = -0.25;
        NodeZ(1) = 12.125;
        LinkDiameters(1) = 150.5f;
        LinkLengths(1) = 1000;
        LinkRoughness(1) = 0.1f;
        LinkLocalLosses(1) = 0;
        LinkStatus(1) = kStatusClosed;
        LinkStatus(2) = kStatusOpen;
        const InfoGrid node = InfoGridOf(1, false);
        EXPECT_EQ(Titles(node), (Rows{"Node Name", "Type", "X coordinate", "Y coordinate", "Ground Level",
                                      "Demand Entered", "Calculated Cons.", "% Supplied", "Critical Pressure",
                                      "Head +GL", "Head +MSL", "", ""}));
        EXPECT_EQ(Values(node), (Rows{"J1", "Node", "1234" + d + "5", "-0" + d + "25", "12" + d + "125", "",
                                      "", "", "", "", "", "", ""}));
        EXPECT_EQ(node.inputRows, 5);
        EXPECT_EQ(InfoGridOf(3, false).values[1], "Reservoir");
        const InfoGrid pipe = InfoGridOf(1, true);
        EXPECT_EQ(Titles(pipe), (Rows{"Pipe name", "Type", "Start node", "End node", "Diameter", "Length",
                                      "Wall roughness", "Local losses", "Status", "Flow rate", "Velocity",
                                      "Head loss", "Hydraulic gradient"}));
        EXPECT_EQ(Values(pipe), (Rows{"P1", "Pipe", "J1", "J2", "150" + d + "5", "1000", "0" + d + "1", "0",
                                      "Closed", "", "", "", ""}));
        EXPECT_EQ(pipe.inputRows, 8);
        const InfoGrid pump = InfoGridOf(2, true);
        EXPECT_EQ(pump.values[1], "Pump");
        EXPECT_EQ(pump.values[8], "Open");
        // Any status but closed reads open.
        LinkStatus(2) = 0;
        EXPECT_EQ(InfoGridOf(2, true).values[8], "Open");
    }
}

TEST_F(InfoGridTest, ResultsAtTheCurrentStepWithTwoDecimals) {
    F f;
    // Step 1 of node 1: percentage supplied 95, ground level 12.345, the rest coded.
    f.nodeValue = [](int k, int q, int n) {
        if (k == 1 && n == 1 && q == 8) return 95.0f;
        if (k == 1 && n == 1 && q == 10) return 12.345f;
        return F::NodeCode(k, q, n) / 100;
    };
    f.linkValue = [](int k, int q, int l) { return F::LinkCode(k, q, l) / 100; };
    ASSERT_EQ(Read(f), kResultsRead);
    AppObject().Status = 2;
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        CurrentStep = 1;
        const InfoGrid node = InfoGridOf(1, false);
        // 1 0600 + 1 -> 106.01 (quantity 6 of node 1 at step 1, divided by 100). A run
        // without a water quality has no quality row.
        EXPECT_EQ(Values(node),
                  (Rows{"J1", "Node", "0", "0", "12" + d + "35", "106" + d + "01", "107" + d + "01",
                        "95" + d + "00%", "111" + d + "01", "112" + d + "01", "113" + d + "01", "", ""}));
        const InfoGrid link = InfoGridOf(2, true);
        EXPECT_EQ(link.values[0], "PU1");
        EXPECT_EQ(link.values[1], "Pump");
        EXPECT_EQ((Rows{link.values[9], link.values[10], link.values[11], link.values[12]}),
                  (Rows{"102" + d + "52", "103" + d + "52", "104" + d + "52", "105" + d + "52"}));
        // Another step, other values: the grid shows the step it was made at.
        CurrentStep = 2;
        EXPECT_EQ(InfoGridOf(2, false).values[5], "206" + d + "02");
    }
    // A results file that is gone: the reader's error reaches the caller.
    std::filesystem::remove(dir_ / "TINY.OUT");
    EXPECT_THROW(InfoGridOf(1, false), std::exception);
}

// The quality row names the quality the run computes, as the tables' quality column does,
// with the unit of the results; without a quality the row is empty, as the tables have no
// such column.
TEST_F(InfoGridTest, TheQualityRowNamesTheQualityOfTheRunWithItsUnit) {
    const struct {
        int32_t qualflag;
        const char* chemical;
        const char* unit;
        const char* title;
    } cases[] = {
        {1, "CHLORINE", "mg/l", "CHLORINE (mg/l)"},
        {1, "", "mg/l", "Conc. (mg/l)"},
        {2, "", "hrs", "Age (hrs)"},
        {3, "", "%", "Trace J2 (%)"},
        {0, "", "mg/l", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        F f;
        f.qualflag = c.qualflag;
        f.traceNode = c.qualflag == 3 ? 2 : 0;
        f.chemical = c.chemical;
        f.qualityUnit = c.unit;
        ASSERT_EQ(Read(f), kResultsRead);
        AppObject().Status = 2;
        CurrentStep = 1;
        const InfoGrid node = InfoGridOf(1, false);
        EXPECT_EQ(node.titles[kQualityRow - 1], c.title);
        // The value of quantity 14 of node 1 at step 1, under its name only.
        EXPECT_EQ(node.values[kQualityRow - 1], *c.title ? "11401.00" : "");
        EXPECT_EQ(InfoHeaders(false).titles[kQualityRow - 1], c.title);
    }
}

}  // namespace
}  // namespace pelmo::test
