// The generated summary of a calculation: its lines, their values and number patterns.
#include <gtest/gtest.h>

#include <string>

#include "model/model_test_util.h"
#include "resources/string_table.h"
#include "tables/summary_report.h"

namespace pelmo::test {
namespace {

// The pipe count is derived, not stored: linkCount covers pumps and valves too, so 10 - 2 - 1
// gives the 7 pipes in the expected report. Changing any of the three counts changes that line.
// Fields left unset keep their defaults, and the quality line then reads "None".
SummaryReportValues Example() {
    SummaryReportValues v;
    v.projectFile = "TOWN.PRO";
    v.resultsFile = "TOWN.OUT";
    v.coordinatesFile = "TOWN.XY";
    v.linkCount = 10;
    v.pumpCount = 2;
    v.valveCount = 1;
    v.nodeCount = 8;
    v.tankCount = 2;
    v.headLossFormula = 1;
    v.hydraulicTimeStep = 1;
    v.timeUnitName = "hr";
    v.hydraulicAccuracy = 0.01f;
    v.maxIterations = 40;
    v.density = 1;
    v.viscosity = 1.31e-6f;
    v.diffusivity = 1.21e-9f;
    v.simulationDuration = 24;
    return v;
}

TEST(SummaryReportTest, TheWholeReport) {
    // The language is global state that other tests change, so each test sets it before building
    // any text.
    LanguageOffset = 3000;
    const std::string expected =
        "\r\n   Enter data file ..............TOWN.PRO"
        "\r\n   Hydraulic file ...............TOWN.OUT"
        "\r\n   Map file .....................TOWN.XY"
        "\r\n   Number of pipes ..............7"
        "\r\n   Number of nodes ..............8"
        "\r\n   Number of tanks ..............2"
        "\r\n   Number of pumps ..............2"
        "\r\n   Number of valves .............1"
        "\r\n   Head loss formula ............Darcy-Weisbach (iterative)"
        "\r\n   Hydraulic time step ....... ..1.00 hr"
        "\r\n   Hydraulic accuracy ...........0.010000"
        "\r\n   Number of iterations .........40"
        "\r\n   Quality analysis .............None"
        "\r\n   Mass .........................1.00"
        "\r\n   Viscosity ....................1.31e-06 m2/sec"
        "\r\n   Diffusion coefficient ........1.21e-09 m2/sec"
        "\r\n   Total duration ...............24.00 hr"
        "\r\n" +
        std::string(132, ' ');
    // Comparing the whole text also fixes the order of the lines and the 132 blanks after the last
    // line end.
    EXPECT_EQ(BuildSummaryReportText(Example()), expected);
}

TEST(SummaryReportTest, VariantLines) {
    LanguageOffset = 3000;
    // The line ends on both sides make this match whole lines only: a value of 1000 would not pass
    // for 100.
    auto has = [](const SummaryReportValues& v, const std::string& line) {
        return BuildSummaryReportText(v).find("\r\n" + line + "\r\n") != std::string::npos;
    };
    SummaryReportValues v = Example();
    v.qualflag = 2;
    // Shown in minutes: 90 / 60 gives 1.50.
    v.minimumTravelTime = 90;
    v.maxSegmentsPerPipe = 100;
    EXPECT_TRUE(has(v, "   Quality analysis .............Age"));
    EXPECT_TRUE(has(v, "   Minimum Age ..................1.50 min"));
    EXPECT_TRUE(has(v, "   Maximum number of segments per pipe .........100"));
    // A steady state has no quality times.
    v.simulationDuration = 0;
    // Only the duration has changed since the line was found above. The bare label is searched, so
    // the line would be noticed with any value.
    EXPECT_EQ(BuildSummaryReportText(v).find("Minimum Age"), std::string::npos);
    EXPECT_TRUE(has(v, "   Total duration ...............0.00 hr"));
    v.qualflag = 3;
    v.traceNodeName = "J1";
    EXPECT_TRUE(has(v, "   Quality analysis .............Source for nodeJ1"));
    v.qualflag = 1;
    v.chemicalName = "CHLORINE";
    EXPECT_TRUE(has(v, "   Quality analysis .............CHLORINE"));
    for (int32_t formula : {3, 7}) {
        v.headLossFormula = formula;
        EXPECT_TRUE(has(v, "   Head loss formula ............Chezy-Manning"));
    }
    // Comes after the checks that expect a decimal point, because numbers formatted from here on
    // take a comma; the exponent keeps its form.
    ScopedRegional comma({",", ".", ",", "."});
    EXPECT_TRUE(has(Example(), "   Viscosity ....................1,31e-06 m2/sec"));
    EXPECT_TRUE(has(Example(), "   Hydraulic time step ....... ..1,00 hr"));
}

}  // namespace
}  // namespace pelmo::test
