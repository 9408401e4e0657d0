// The bundled sample is a newcomer's first calculation: run by the real qorsim with the
// sample's own engine settings (QORSIM.INI), it must show a sound network -- no warning,
// every step balanced, the taps between 20 and 60 m, the pump on its curve, the tower
// cycling between its levels -- and its results file must say it had no warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "calc/results_readers.h"
#include "model/name_index.h"
#include "results_engine_util.h"
#include "results_test_util.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// Quantities of a results record: node demand entered, pressure and head; link flow and
// status (2 shut, 3 open).
constexpr int32_t kDemand = 6, kPressure = 12, kHead = 13, kFlow = 2, kStatus = 6;

using SampleRunTest = ResultsTest;

TEST_F(SampleRunTest, TheSampleRunsCleanOverItsDayWithItsOwnSettings) {
    ASSERT_TRUE(fs::exists(EngineProgram())) << EngineProgram();
    const fs::path dir = CopySample("sample-run");
    ASSERT_TRUE(fs::exists(dir / "QORSIM.INI"));
    ASSERT_EQ(RunEngine(dir / "TOWN.PRO"), 0) << ReadFileBytes(dir / "$");

    // The report: no "***" line, and every solve balanced.
    const std::string report = ReadFileBytes(dir / "$");
    EXPECT_EQ(report.find("***"), std::string::npos) << report;
    int balanced = 0;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("not balanced"), std::string::npos) << line;
        if (line.find("  balanced after ") != std::string::npos) ++balanced;
    }
    EXPECT_GE(balanced, 25) << report;  // at least the hours 0 .. 24
    EXPECT_NE(report.find("Run completed"), std::string::npos);

    AppObject().Files().SetPath(dir.string());
    AppObject().Files().OUTfile = "TOWN.OUT";
    ASSERT_EQ(ReadSimulationFiles("TOWN.OUT"), kResultsRead);
    EXPECT_FALSE(AppObject().Warnflag);  // what decides whether the report opens by itself
    const int32_t last = LastResultStep(SimulationDuration, TimeStepLength);
    ASSERT_EQ(last, 24);

    const int32_t pump = FindLinkIndex("PUMP1"), tower = FindNodeIndex("TOWER");
    ASSERT_GT(pump, 0);
    ASSERT_GT(tower, 0);
    VArray<float> demand(1, NodeCount), pressure(1, NodeCount), head(1, NodeCount), flow(1, LinkCount),
        status(1, LinkCount);
    int32_t pumping = 0, junctions = 0;
    for (int32_t k = 0; k <= last; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        ReadNodeStepValues(kDemand, k, demand);
        ReadNodeStepValues(kPressure, k, pressure);
        ReadNodeStepValues(kHead, k, head);
        ReadLinkStepValues(kFlow, k, flow);
        ReadLinkStepValues(kStatus, k, status);
        for (int32_t n = 1; n <= JunctionCount; ++n) {
            if (demand(n) <= 0) continue;
            ++junctions;
            EXPECT_GE(pressure(n), 20) << NodeNames(n);
            EXPECT_LE(pressure(n), 60) << NodeNames(n);
        }
        // The river pump, when it runs, delivers within its curve's flows (0 .. 150 m3/h).
        if (status(pump) == 3) {
            ++pumping;
            EXPECT_GT(flow(pump), 0);
            EXPECT_LE(flow(pump), 150);
        }
        // The tower stays clear of its levels (45.5 and 51 m +MSL): never empty, never full.
        EXPECT_GT(head(tower), 45.5f + 0.1f);
        EXPECT_LT(head(tower), 51.0f - 0.1f);
    }
    EXPECT_EQ(junctions, 27 * (last + 1));  // every junction has demand at every hour
    // The tower's controls stop the pump and start it again within the day.
    EXPECT_GT(pumping, 0);
    EXPECT_LT(pumping, last + 1);
}

}  // namespace
}  // namespace pelmo::test
